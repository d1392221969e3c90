#include "platform/animator.h"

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

// The value of one channel at `t`: held before its first key and after its last, interpolated
// between the two keys around t. Null when no key gives the channel.
std::optional<glm::vec3> sample(const AnimationState& s, std::optional<glm::vec3> AnimationKey::*ch,
                                float t) {
  const AnimationKey* before = nullptr;
  for (const AnimationKey& key : s.keys) {
    if (!(key.*ch)) continue;
    if (key.time > t) {
      if (!before) return key.*ch;
      float u = (t - before->time) / (key.time - before->time);
      if (s.ease == AnimationEase::Smooth) u = u * u * (3.f - 2.f * u);
      return *(before->*ch) + (*(key.*ch) - *(before->*ch)) * u;
    }
    before = &key;
  }
  return before ? before->*ch : std::nullopt;
}

}  // namespace

bool FieldCodec<AnimationState>::decode(const FieldValue& v, AnimationState& out,
                                        ResolveContext& ctx, std::string& err) {
  if (!v.is_object()) return err = "expected an object {\"name\", \"loop\", \"keys\"}", false;
  for (auto& [k, value] : v.items())
    if (k != "name" && k != "loop" && k != "ease" && k != "keys")
      return err = "unknown key \"" + k + "\" (a state has name, loop, ease, keys)", false;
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
    if (!v["keys"].is_array()) return err = where + "keys: expected an array", false;
    for (std::size_t i = 0; i < v["keys"].size(); ++i) {
      AnimationKey key;
      if (!decodeKey(v["keys"][i], key, ctx, err))
        return err = where + "key " + std::to_string(i) + ": " + err, false;
      if (!s.keys.empty() && key.time < s.keys.back().time)
        return err = where + "key " + std::to_string(i) +
                     ": time goes backwards; list the keys in ascending time",
               false;
      s.keys.push_back(key);
    }
  }
  out = std::move(s);
  return true;
}

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("states", &Animator::states_)
      .field("defaultState", &Animator::defaultState_)
      .field("unscaledTime", &Animator::unscaledTime_)
      .validate(&Animator::check)
      .op("Play", &Animator::Play);
}

bool Animator::check(const Animator& a, std::string& error) {
  for (std::size_t i = 0; i < a.states_.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (a.states_[i].name == a.states_[j].name)
        return error = "field states: two states are called \"" + a.states_[i].name + "\"", false;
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
  const AnimationState* s = current_.empty() ? nullptr : findState(current_);
  if (!s) return;
  const Time& clock = engine().time();
  const float dt = unscaledTime_ ? clock.unscaledDeltaTime() : clock.deltaTime();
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
  Transform& tr = transform();
  if (auto p = sample(state, &AnimationKey::position, time_)) tr.setLocalPosition(*p);
  if (auto r = sample(state, &AnimationKey::rotation, time_))
    tr.setLocalRotation(Transform::fromEuler(*r));
  if (auto sc = sample(state, &AnimationKey::scale, time_)) tr.setLocalScale(*sc);
}

void registerAnimationComponents(Registry& registry) {
  registry.add<Animator>("Animator");
}

}  // namespace eng
