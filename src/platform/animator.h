/// Animator: plays one named state at a time: keyframes of the local position, rotation (Euler
/// degrees) and scale of its object and of named parts below it, looping or once. States are scene
/// data the animator owns. It writes the transforms in update, only while active and enabled; with
/// `physics` set it steps in the fixed steps instead, so colliders on its parts stand where the
/// physics step's own time puts them, whatever the frame rate.
#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/reflect.h"

namespace eng {

/// One keyframe. A channel left out of a key is not keyed there: each channel interpolates
/// between the keys that give it, and a channel no key gives keeps the object's own value.
struct AnimationKey {
  float time = 0.f;  ///< seconds from the state's start; keys are in ascending time
  std::optional<glm::vec3> position;
  std::optional<glm::vec3> rotation;  ///< Euler degrees, interpolated per angle (so 0 to 360 spins)
  std::optional<glm::vec3> scale;
};

enum class AnimationEase { Linear, Smooth };

/// The keys of one object: the animator's own (empty path) or a part at a path below it.
struct AnimationTrack {
  std::string path;
  std::vector<AnimationKey> keys;
};

struct AnimationState {
  std::string name;
  bool loop = false;                           ///< false: plays once and holds the last key
  AnimationEase ease = AnimationEase::Linear;  ///< Smooth eases in and out of every key
  std::vector<AnimationTrack> tracks;

  /// The time of the last key of any track; 0 for a state of one pose or none.
  float length() const;
};

class Animator : public Component {
 public:
  /// Switches to `stateName` and starts it from its beginning, also when it is already playing.
  /// An unknown name logs one "ANIM:" error and keeps the current state where it is. While the
  /// animator is disabled the state waits; it starts moving once enabled.
  void Play(std::string stateName);

  /// The state playing or held; empty before the first Play (or defaultState).
  const std::string& currentState() const { return current_; }
  /// Seconds into the current state (wrapped for a loop, clamped to the length once finished).
  float stateTime() const { return time_; }
  /// True while the current state still moves: a loop always, a once state until its end.
  bool isPlaying() const;

  const std::vector<AnimationState>& states() const { return states_; }
  const AnimationState* findState(std::string_view name) const;

  static void reflect(TypeBuilder<Animator>& t);

 protected:
  void start() override;
  void update() override;
  void fixedUpdate() override;

 private:
  static bool check(const Animator& a, std::string& error);
  void advance(float dt);
  void findTargets(const AnimationState& state);
  void apply(const AnimationState& state);

  std::vector<AnimationState> states_;
  std::string defaultState_;   ///< played at start unless Play chose a state before
  bool unscaledTime_ = false;  ///< true: runs on while the time scale is 0 (menus, pause)
  bool physics_ = false;       ///< true: advances by the fixed step in each fixed step
  std::string current_;
  float time_ = 0.f;
  bool posed_ = false;                    ///< the pose for time_ is on the transforms already
  std::vector<Ref<GameObject>> targets_;  ///< the current state's track objects, by track
};

/// Adds "Animator" to the registry.
void registerAnimationComponents(Registry& registry);

/// The states in scene data: a list of {"name", "loop", "ease": "linear" | "smooth", "keys":
/// [{"time", "position", "rotation", "scale"}], "parts": {"Child/Path": [keys]}}. Unknown keys,
/// times out of order or below 0 refuse it, naming the key path ("[0].keys[1].time").
template <>
struct FieldCodec<std::vector<AnimationState>> {
  static const char* kind() { return "list of animation states"; }
  static bool decode(const FieldValue& v, std::vector<AnimationState>& out, ResolveContext&,
                     std::string& err);
  static FieldValue encode(const std::vector<AnimationState>& states);
};

}  // namespace eng
