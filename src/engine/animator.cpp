#include "platform/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"

namespace eng {
namespace {

bool finite3(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool decodeChannel(const FieldValue& key, const char* name, std::optional<glm::vec3>& out,
                   ResolveContext& ctx, std::string& err) {
  if (!key.contains(name)) return true;
  glm::vec3 v;
  if (!FieldCodec<glm::vec3>::decode(key[name], v, ctx, err) || !finite3(v))
    return err = std::string(name) + ": expected an array of 3 finite numbers", false;
  out = v;
  return true;
}

bool decodeKey(const FieldValue& v, AnimationKey& out, ResolveContext& ctx, std::string& err) {
  if (!v.is_object()) return err = "expected an object {\"time\", ...}", false;
  for (auto& [k, value] : v.items())
    if (k != "time" && k != "position" && k != "rotation" && k != "scale")
      return err = "unknown key \"" + k + "\" (a key has time, position, rotation, scale)", false;
  if (!v.contains("time") || !v["time"].is_number())
    return err = "every key needs a \"time\" in seconds", false;
  out.time = v["time"].get<float>();
  if (!std::isfinite(out.time) || out.time < 0.f)
    return err = "time must be a finite number of seconds, 0 or more", false;
  return decodeChannel(v, "position", out.position, ctx, err) &&
         decodeChannel(v, "rotation", out.rotation, ctx, err) &&
         decodeChannel(v, "scale", out.scale, ctx, err);
}

bool decodeKeys(const FieldValue& v, std::vector<AnimationKey>& out, ResolveContext& ctx,
                std::string& err) {
  if (!v.is_array()) return err = "expected an array of keys", false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    AnimationKey key;
    if (!decodeKey(v[i], key, ctx, err)) return err = "key " + std::to_string(i) + ": " + err, false;
    if (!out.empty() && key.time < out.back().time)
      return err = "key " + std::to_string(i) +
                   ": time goes backwards; list the keys in ascending time",
             false;
    out.push_back(key);
  }
  return true;
}

// The value of one channel at `t`: held before its first key and after its last, interpolated
// between the two keys around t. Null when no key gives the channel.
std::optional<glm::vec3> sample(const std::vector<AnimationKey>& keys, AnimationEase ease,
                                std::optional<glm::vec3> AnimationKey::*ch, float t) {
  const AnimationKey* before = nullptr;
  for (const AnimationKey& key : keys) {
    if (!(key.*ch)) continue;
    if (key.time > t) {
      if (!before) return key.*ch;
      float u = (t - before->time) / (key.time - before->time);
      if (ease == AnimationEase::Smooth) u = u * u * (3.f - 2.f * u);
      return *(before->*ch) + (*(key.*ch) - *(before->*ch)) * u;
    }
    before = &key;
  }
  return before ? before->*ch : std::nullopt;
}

}  // namespace

float AnimationState::length() const {
  float end = 0.f;
  for (const AnimationTrack& track : tracks)
    if (!track.keys.empty()) end = std::max(end, track.keys.back().time);
  return end;
}

bool FieldCodec<AnimationState>::decode(const FieldValue& v, AnimationState& out,
                                        ResolveContext& ctx, std::string& err) {
  if (!v.is_object()) return err = "expected an object {\"name\", \"loop\", \"keys\"}", false;
  for (auto& [k, value] : v.items())
    if (k != "name" && k != "loop" && k != "ease" && k != "keys" && k != "parts")
      return err = "unknown key \"" + k + "\" (a state has name, loop, ease, keys, parts)", false;
  AnimationState s;
  if (!v.contains("name") || !v["name"].is_string() || v["name"].get<std::string>().empty())
    return err = "every state needs a non-empty \"name\"", false;
  s.name = v["name"].get<std::string>();
  const std::string where = "state \"" + s.name + "\": ";
  if (v.contains("loop") && !FieldCodec<bool>::decode(v["loop"], s.loop, ctx, err))
    return err = where + "loop: " + err, false;
  if (v.contains("ease")) {
    const FieldValue& e = v["ease"];
    if (e == "linear")
      s.ease = AnimationEase::Linear;
    else if (e == "smooth")
      s.ease = AnimationEase::Smooth;
    else
      return err = where + "ease: expected \"linear\" or \"smooth\"", false;
  }
  if (v.contains("keys")) {
    s.tracks.push_back({"", {}});
    if (!decodeKeys(v["keys"], s.tracks.back().keys, ctx, err))
      return err = where + "keys: " + err, false;
  }
  if (v.contains("parts")) {
    if (!v["parts"].is_object())
      return err = where + "parts: expected an object of child paths to key lists", false;
    for (auto& [path, keys] : v["parts"].items()) {
      if (path.empty() || path == ".")
        return err = where + "parts: use \"keys\" for the animator's own object", false;
      s.tracks.push_back({path, {}});
      if (!decodeKeys(keys, s.tracks.back().keys, ctx, err))
        return err = where + "part \"" + path + "\": " + err, false;
    }
  }
  out = std::move(s);
  return true;
}

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("states", &Animator::states_)
      .field("defaultState", &Animator::defaultState_)
      .field("unscaledTime", &Animator::unscaledTime_)
      .field("physics", &Animator::physics_)
      .validate(&Animator::check)
      .op("Play", &Animator::Play);
}

bool Animator::check(const Animator& a, std::string& error) {
  if (a.physics_ && a.unscaledTime_)
    return error =
               "field physics: an animator that moves with the fixed steps runs in scaled "
               "time; unscaledTime must stay false",
           false;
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

const AnimationState* Animator::findState(std::string_view name) const {
  for (const AnimationState& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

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
  posed_ = false;
  findTargets(*findState(current_));
}

void Animator::findTargets(const AnimationState& state) {
  targets_.clear();
  for (const AnimationTrack& track : state.tracks)
    targets_.push_back(track.path.empty() ? &gameObject() : gameObject().findChild(track.path));
}

bool Animator::isPlaying() const {
  const AnimationState* s = current_.empty() ? nullptr : findState(current_);
  if (!s) return false;
  return s->loop ? s->length() > 0.f : time_ < s->length();
}

void Animator::start() {
  if (current_.empty() && !defaultState_.empty()) Play(defaultState_);
}

void Animator::update() {
  if (physics_) return;
  const Time& clock = engine().time();
  advance(unscaledTime_ ? clock.unscaledDeltaTime() : clock.deltaTime());
}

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
  if (s->loop && length > 0.f)
    time_ = std::fmod(time_, length);
  else if (time_ > length)
    time_ = length;
  apply(*s);
  posed_ = true;
}

void Animator::apply(const AnimationState& state) {
  for (std::size_t i = 0; i < state.tracks.size() && i < targets_.size(); ++i) {
    GameObject* target = targets_[i].get();  // a part destroyed since is skipped
    if (!target) continue;
    const AnimationTrack& track = state.tracks[i];
    Transform& tr = target->transform();
    if (auto p = sample(track.keys, state.ease, &AnimationKey::position, time_))
      tr.setLocalPosition(*p);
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
