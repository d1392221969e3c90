/*
 * Reads named keyframe states from JSON, writes them back, and plays one state at a time onto the
 * transforms of an object and the parts below it. Play() picks the state, rewinds time_ and
 * resolves each track's path to a target; update() or fixedUpdate() then moves time_ through
 * advance(), and apply() samples the tracks at that time. targets_ runs parallel to the tracks of
 * the state in current_, so both have to change together. Sampling and length() rely on keys in
 * ascending time, which the reader enforces.
 */
#include "platform/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "platform/object.h"

namespace eng {
namespace {

// Seconds from a state's start.
constexpr JsonRange kKeyTime{0, kFloatRange.max};

// A key at or after `earliest`, the time of the key before it.
AnimationKey readKey(const JsonValue& v, float earliest) {
  // A channel the key leaves out stays empty, and sample() passes over it, so position, rotation
  // and scale can each have keys at different times within one list.
  AnimationKey key;
  v.object([&](JsonObject& o) {
    const JsonValue time = o.required("time");
    key.time = time.decimal(kKeyTime);
    // Equal times are accepted and make a jump: with two keys at 1 s, sample() blends towards the
    // first until just before 1 s and takes the second from 1 s on.
    if (key.time < earliest) time.refuse("goes backwards; list the keys in ascending time");
    for (auto [name, channel] :
         {std::pair{"position", &AnimationKey::position},
          std::pair{"rotation", &AnimationKey::rotation}, std::pair{"scale", &AnimationKey::scale}})
      if (auto given = o.optional(name)) {
        float f[3];
        given->decimals(f, 3, kFloatRange);
        key.*channel = glm::vec3(f[0], f[1], f[2]);
      }
  });
  return key;
}

// Hands each key the time of the one before it, or 0 for the first, so a list that is returned is
// sorted and has no negative times.
std::vector<AnimationKey> readKeys(const JsonValue& v) {
  std::vector<AnimationKey> keys;
  for (const JsonValue& item : v.items())
    keys.push_back(readKey(item, keys.empty() ? 0.f : keys.back().time));
  return keys;
}

// The object's own keys become a track with an empty path, placed first; each entry of "parts"
// adds a track under its path. Settings that are not given keep the defaults of AnimationState.
AnimationState readState(const JsonValue& v) {
  AnimationState s;
  v.object([&](JsonObject& o) {
    const JsonValue name = o.required("name");
    s.name = name.text();
    if (s.name.empty()) name.refuse("must not be empty");
    if (auto loop = o.optional("loop")) s.loop = loop->flag();
    if (auto ease = o.optional("ease"))
      s.ease =
          ease->oneOf({"linear", "smooth"}) == 0 ? AnimationEase::Linear : AnimationEase::Smooth;
    if (auto keys = o.optional("keys")) s.tracks.push_back({"", readKeys(*keys)});
    if (auto parts = o.optional("parts"))
      for (const auto& [path, keys] : parts->members()) {
        // The empty path is reserved for the object's own track. A part using it would be a second
        // track on the same object, and encodeState() would write both to "keys", the later
        // replacing the earlier.
        if (path.empty() || path == ".")
          keys.refuse("a part is a path below the animator; its own object's keys are \"keys\"");
        s.tracks.push_back({path, readKeys(keys)});
      }
  });
  return s;
}

// The value of one channel at `t`: held before its first key and after its last, interpolated
// between the two keys around t. Null when no key gives the channel.
std::optional<glm::vec3> sample(const std::vector<AnimationKey>& keys, AnimationEase ease,
                                std::optional<glm::vec3> AnimationKey::*ch, float t) {
  // Last key seen that gives this channel and is not after t; keys without the channel neither end
  // nor split an interpolation.
  const AnimationKey* before = nullptr;
  for (const AnimationKey& key : keys) {
    if (!(key.*ch)) continue;
    if (key.time > t) {
      if (!before) return key.*ch;
      // Here before->time <= t < key.time, so the divisor is above zero even when keys share a
      // time. With 0 at 1 s and 10 at 3 s, t = 1.5 gives u = 0.25 and the value 2.5; Smooth turns
      // u into 0.15625, giving 1.5625.
      float u = (t - before->time) / (key.time - before->time);
      if (ease == AnimationEase::Smooth) u = u * u * (3.f - 2.f * u);
      return *(before->*ch) + (*(key.*ch) - *(before->*ch)) * u;
    }
    before = &key;
  }
  return before ? before->*ch : std::nullopt;
}

}  // namespace

// The latest key time over all tracks, 0 when there are no keys. Looking at the last key of each
// track is enough because the keys are sorted.
float AnimationState::length() const {
  float end = 0.f;
  for (const AnimationTrack& track : tracks)
    if (!track.keys.empty()) end = std::max(end, track.keys.back().time);
  return end;
}

// Builds the list aside and moves it into `out` only after the whole value was read, so a failed
// read leaves the previous states as they were.
bool FieldCodec<std::vector<AnimationState>>::decode(const FieldValue& v,
                                                     std::vector<AnimationState>& out,
                                                     ResolveContext&, std::string& err) {
  std::vector<AnimationState> states;
  const bool read = readJsonValue(
      v,
      [&](const JsonValue& list) {
        for (const JsonValue& item : list.items()) states.push_back(readState(item));
      },
      err);
  if (read) out = std::move(states);
  return read;
}

namespace {

// The inverse of readState(): the track with the empty path goes to "keys", the others to "parts"
// by path. Channels a key does not give are left out rather than written as zero, since a zero
// would read back as a real key.
FieldValue encodeState(const AnimationState& state) {
  FieldValue out = {{"name", state.name},
                    {"loop", state.loop},
                    {"ease", state.ease == AnimationEase::Smooth ? "smooth" : "linear"}};
  for (const AnimationTrack& track : state.tracks) {
    FieldValue keys = FieldValue::array();
    for (const AnimationKey& key : track.keys) {
      FieldValue k = {{"time", key.time}};
      if (key.position) k["position"] = encodeField(*key.position);
      if (key.rotation) k["rotation"] = encodeField(*key.rotation);
      if (key.scale) k["scale"] = encodeField(*key.scale);
      keys.push_back(std::move(k));
    }
    if (track.path.empty())
      out["keys"] = std::move(keys);
    else
      out["parts"][track.path] = std::move(keys);
  }
  return out;
}

}  // namespace

FieldValue FieldCodec<std::vector<AnimationState>>::encode(
    const std::vector<AnimationState>& states) {
  FieldValue out = FieldValue::array();
  for (const AnimationState& state : states) out.push_back(encodeState(state));
  return out;
}

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("states", &Animator::states_)
      .field("defaultState", &Animator::defaultState_)
      .field("unscaledTime", &Animator::unscaledTime_)
      .field("physics", &Animator::physics_)
      .validate(&Animator::check)
      .op("Play", &Animator::Play);
}

// Stops at the first problem and describes it in `error`. Part paths are looked up below the live
// object, so its children must exist before this runs.
bool Animator::check(const Animator& a, std::string& error) {
  if (a.physics_ && a.unscaledTime_)
    return error =
               "field physics: an animator that moves with the fixed steps runs in scaled "
               "time; unscaledTime must stay false",
           false;
  // Names must be unique because findState() returns the first match; a second state of the same
  // name could never be played.
  for (std::size_t i = 0; i < a.states_.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (a.states_[i].name == a.states_[j].name)
        return error = "field states: two states are called \"" + a.states_[i].name + "\"", false;
  for (const AnimationState& s : a.states_)
    for (const AnimationTrack& track : s.tracks)
      if (!track.path.empty() && !a.gameObject().findChild(track.path))
        return error = "field states: state \"" + s.name + "\": no part \"" + track.path +
                       "\" below \"" + a.gameObject().path() + "\"",
               false;
  if (!a.defaultState_.empty() && !a.findState(a.defaultState_))
    return error = "field defaultState: no state is called \"" + a.defaultState_ + "\"", false;
  return true;
}

// The pointer leads into states_ and holds only until that list changes, which is why the current
// state is kept by name and looked up again on each use.
const AnimationState* Animator::findState(std::string_view name) const {
  for (const AnimationState& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

// An unknown name is logged and leaves the running state untouched. Playing the current state
// again restarts it from the beginning.
void Animator::Play(std::string stateName) {
  if (!findState(stateName)) {
    std::string names;
    for (const AnimationState& s : states_) names += (names.empty() ? "" : ", ") + s.name;
    Log::error("ANIM: Animator on \"" + gameObject().path() + "\" has no state \"" + stateName +
               "\" (its states: " + (names.empty() ? "none" : names) + "); " +
               (current_.empty() ? "nothing plays" : "\"" + current_ + "\" plays on"));
    return;
  }
  current_ = std::move(stateName);
  time_ = 0.f;
  // Makes the next advance() write a pose even if the clock stands still or the state has no
  // length; otherwise the old pose would stay.
  posed_ = false;
  findTargets(*findState(current_));
}

// Adds one entry per track, a null one for a part that is not found, so index i means the same
// track in both lists. Paths are resolved here once, not on every frame.
void Animator::findTargets(const AnimationState& state) {
  targets_.clear();
  for (const AnimationTrack& track : state.tracks)
    targets_.push_back(track.path.empty() ? &gameObject() : gameObject().findChild(track.path));
}

// A looping state plays for as long as it has any length. One without loop stops once advance()
// has clamped time_ to its length, where the comparison turns false.
bool Animator::isPlaying() const {
  const AnimationState* s = current_.empty() ? nullptr : findState(current_);
  if (!s) return false;
  return s->loop ? s->length() > 0.f : time_ < s->length();
}

// A state already chosen through Play() before this point wins over the default.
void Animator::start() {
  if (current_.empty() && !defaultState_.empty()) Play(defaultState_);
}

void Animator::update() {
  if (physics_) return;
  const Time& clock = engine().time();
  advance(unscaledTime_ ? clock.unscaledDeltaTime() : clock.deltaTime());
}

// The counterpart of update(): physics_ decides which of the two moves the clock, so time never
// advances twice.
void Animator::fixedUpdate() {
  if (physics_) advance(Time::kFixedDeltaTime);
}

void Animator::advance(float dt) {
  const AnimationState* s = current_.empty() ? nullptr : findState(current_);
  if (!s) return;
  // A held pose is written once; rewriting it would stamp the transform as moved every frame.
  if (posed_ && (dt <= 0.f || !isPlaying())) return;
  const float length = s->length();
  time_ += dt;
  // With length 2, a step of 0.3 from 1.9 wraps to 0.2 in a loop, and otherwise stops at 2. The
  // length test keeps fmod from dividing by zero, which would turn time_ into NaN; a loop without
  // length is held at 0 by the branch below.
  if (s->loop && length > 0.f)
    time_ = std::fmod(time_, length);
  else if (time_ > length)
    time_ = length;
  apply(*s);
  posed_ = true;
}

// Channels for which a track has no key are not written, so other code may drive them. targets_
// dates from the last Play(), hence the loop is bounded by both sizes.
void Animator::apply(const AnimationState& state) {
  for (std::size_t i = 0; i < state.tracks.size() && i < targets_.size(); ++i) {
    GameObject* target = targets_[i].get();  // a part destroyed since is skipped
    if (!target) continue;
    const AnimationTrack& track = state.tracks[i];
    Transform& tr = target->transform();
    if (auto p = sample(track.keys, state.ease, &AnimationKey::position, time_))
      tr.setLocalPosition(*p);
    // The three angles are blended as plain numbers before the conversion: halfway between 350 and
    // 10 is 180, while 350 to 370 passes through 360.
    if (auto r = sample(track.keys, state.ease, &AnimationKey::rotation, time_))
      tr.setLocalRotation(Transform::fromEuler(*r));
    if (auto sc = sample(track.keys, state.ease, &AnimationKey::scale, time_))
      tr.setLocalScale(*sc);
  }
}

void registerAnimationComponents(Registry& registry) {
  registry.add<Animator>("Animator");
}

}  // namespace eng
