/// Autopilot: drives the player's car along the active level's reference route (LevelData) with
/// the same inputs a player has: the pedals and steering of the on-screen controls, and the scene's
/// gear button for drive, reverse and park. It steers by feedback on where the car really is,
/// with the car's own size, steering lock and brakes (AutopilotPath says how the route becomes a
/// track for the rear axle), brings the car to rest on the bay and shifts into park once the
/// finish pad reports it parked. It owns no state beyond its scene; a test may give it another
/// route. Main thread.
#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/gameplay/autopilot_path.h"
#include "game/gameplay/level_data.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class Engine;
class Scene;
}  // namespace eng
namespace vehiclekit {
class VehicleController;
}
namespace Managers {
class GameManager;
}

class Autopilot : public eng::Component {
 public:
  enum class Result { Driving, Completed, Failed, Stuck };
  static void reflect(eng::TypeBuilder<Autopilot>& t);
  static const char* resultName(Result r);

  /// Below this the car counts as at rest, with room under the half km/h a park needs.
  static constexpr float kRestKmh = 0.2f;

  /// Drives this route (world positions) instead of the level's; call before its first frame.
  void setRoute(std::vector<RouteStep> route) { route_ = std::move(route), ownRoute_ = true; }
  Result result() const { return result_; }
  /// Game seconds from the level's start to its ending (or to giving up).
  float seconds() const { return seconds_; }
  /// The route step being driven.
  std::size_t step() const { return index_; }
  /// The car's speed in km/h as P was pressed; -1 before.
  float parkSpeedKmh() const { return parkSpeedKmh_; }
  /// The ending has run to its panel (a completion has paid its reward), or the pilot gave up.
  bool settled() const;
  /// Coins "TotalScore" has grown by since the pilot started.
  int paid() const;

  float giveUpAfter = 240.f;  ///< game seconds

 protected:
  void start() override;
  void fixedUpdate() override;

 private:
  void finish(Result r);
  void advance();
  void drive(vehiclekit::VehicleController& car, int direction, float dt);
  void park(vehiclekit::VehicleController& car, Managers::GameManager& gm, float dt);
  bool shiftTo(vehiclekit::VehicleController& car, int direction);
  /// The track of the run of steps of `direction` that starts at index_, from the car's pose.
  AutopilotPath trackFromHere(const vehiclekit::VehicleController& car, int direction) const;
  std::size_t runEnd() const;

  eng::Ref<Managers::GameManager> gameManager_;
  eng::Ref<vehiclekit::VehicleController> car_;
  eng::Ref<LevelData> level_;
  std::vector<RouteStep> route_;
  bool ownRoute_ = false;
  std::size_t index_ = 0;
  std::optional<AutopilotPath> track_;
  std::size_t trackHint_ = 0;
  float rearAxle_ = 0.f, wheelbase_ = 2.5f;
  float fullBrake_ = 7.f;  ///< m/s^2 of the car's full brake
  float push_ = 0.f;       ///< throttle added while the car is held back
  float stepTime_ = 0.f, restTime_ = 0.f;
  float parkSpeedKmh_ = -1.f;
  int startScore_ = 0;
  Result result_ = Result::Driving;
  float seconds_ = 0.f;
};

/// Puts an Autopilot on a new object of the active scene (the gameplay scene, loaded).
Autopilot* startAutopilot(eng::Engine& engine);
