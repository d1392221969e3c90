/// A player at the keyboard who knows the way, for the end-to-end tests. It takes the active
/// level's reference route as its plan and drives the level's car with the arrow keys, the space
/// bar (the handbrake) and P alone: the automatic's own gear changes (the brake held at rest turns
/// the car round), no gear buttons. Every press and release goes to `keys` by the key's name as the
/// window names it. It sees the car, the dashboard's gear and the bay as they were kDelay ago, and
/// allows for that as a player does, by where the car was heading; it holds every key at least
/// kMinHold. The final approach is made by where the bay lies from the car: the midpoint of the
/// wheels to the bay's centre. On the way in it presses P once while still rolling, as a hasty
/// player would; the P it means comes once the car is seen at rest on the bay. Main thread; one
/// driver per level run, made on the level's first frame.
#pragma once

#include <deque>
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/gameplay/autopilot_path.h"
#include "game/gameplay/level_data.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace test {

class KeyboardDriver {
 public:
  static constexpr double kDelay = 0.25;   ///< seconds between the world and what it sees
  static constexpr double kMinHold = 0.1;  ///< seconds every key stays down
  using Keys = std::function<void(const std::string& name, bool down)>;

  struct Press {
    std::string key;
    double down = 0, up = -1;  ///< game seconds; up -1 while held
  };

  KeyboardDriver(eng::Engine& engine, Keys keys);

  /// Looks, decides and presses or lets go of keys: once before each frame.
  void frame();

  /// Every key press so far, in order.
  const std::vector<Press>& presses() const { return presses_; }
  /// P pressed while the car was seen rolling over the bay; then P pressed seen at rest on it.
  bool pressedHastyPark() const { return hastyPark_; }
  bool pressedPark() const { return phase_ == Phase::Parked; }
  /// Why it gave up; empty while it drives.
  const std::string& stuck() const { return stuck_; }

 private:
  /// The world as it was at `time`.
  struct View {
    double time;
    glm::vec2 centre;  // the car's centre on the ground (x, z)
    float heading;     // atan2(x, z) of its forward axis
    std::string gear;  // the dashboard's gear text
  };
  /// What it makes of the delayed view: the car now, as it expects it to be.
  struct Guess {
    glm::vec2 centre;
    float heading;
    float speed;  // m/s along the body, + forwards
    bool still;   // seen standing
    std::string gear;
  };
  /// A run of route steps of one kind, or one wait or the park.
  struct Leg {
    RouteStep::Kind kind;
    std::size_t first, last;
    float seconds;
  };
  enum class Phase { Drive, Stop, Turn, Wait, Settle, Parked };

  void look();
  std::optional<Guess> guess() const;
  void startLeg(const Guess& g);
  void drive(const Guess& g);
  void stop(const Guess& g);
  void afterStop(const Guess& g);
  /// Steering keys towards `steer` (-1..1), with its own feel of how the keys ease it.
  void steerTowards(float steer);
  /// Metres left to the leg's stop along the direction of travel: the route's end, or for the
  /// final leg the bay's centre from the midpoint of the wheels.
  float toStop(const Guess& g, const AutopilotPath::Place& place) const;
  bool finalLeg() const;
  int direction() const;
  /// The key that drives in `direction` and the one that brakes.
  const char* gasKey() const { return direction() > 0 ? "up" : "down"; }
  const char* brakeKey() const { return direction() > 0 ? "down" : "up"; }
  void want(const std::string& key, bool down);
  void applyKeys();
  bool held(const std::string& key) const;
  double now() const;

  eng::Engine& engine_;
  Keys keys_;
  std::vector<RouteStep> route_;
  std::vector<Leg> legs_;
  std::size_t leg_ = 0;
  Phase phase_ = Phase::Drive;
  std::optional<AutopilotPath> track_;
  std::size_t hint_ = 0;
  std::deque<View> seen_;
  eng::GameObject* car_ = nullptr;
  glm::vec2 bay_{0.f};
  float rearAxle_ = 0, wheelMid_ = 0, wheelbase_ = 2.5f;
  float rampIn_ = 0.3f, rampOut_ = 0.2f;  // the steering's feel, from the car's tuning
  float creep_ = 1.6f;                    // m/s the car creeps at
  float steerFelt_ = 0;                   // how far the keys have eased the steering
  double phaseSince_ = 0, lastFrame_ = 0;
  bool hastyPark_ = false;
  std::string stuck_;
  std::vector<Press> presses_;
  std::vector<std::pair<std::string, bool>> wanted_;
};

}  // namespace test
