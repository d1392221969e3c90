/// Autopilot: drives the player's car along the active level's reference route (LevelData) with
/// the same inputs a player has: the pedals and steering of the on-screen controls, and the scene's
/// gear button for drive, reverse and park. It shifts into park once the finish pad reports the car
/// parked. It owns no state beyond its scene; a test may give it another route. Main thread.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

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

  /// Drives this route (world positions) instead of the level's; call before its first frame.
  void setRoute(std::vector<RouteStep> route) { route_ = std::move(route), ownRoute_ = true; }
  Result result() const { return result_; }
  /// Game seconds from the level's start to its ending (or to giving up).
  float seconds() const { return seconds_; }
  /// The route step being driven.
  std::size_t step() const { return index_; }

  float giveUpAfter = 240.f;  ///< game seconds

 protected:
  void start() override;
  void fixedUpdate() override;

 private:
  void finish(Result r);
  void advance();
  void drive(vehiclekit::VehicleController& car, const RouteStep& step);
  bool shiftTo(vehiclekit::VehicleController& car, int direction);
  /// Along the run of steps of one direction from index_: the point `ahead` metres on from the
  /// car's projection, and the distance left to the run's end.
  void lookAhead(glm::vec3 from, float ahead, glm::vec3& target, float& toEnd, bool& passed) const;
  std::size_t runEnd() const;

  eng::Ref<Managers::GameManager> gameManager_;
  eng::Ref<vehiclekit::VehicleController> car_;
  eng::Ref<LevelData> level_;
  std::vector<RouteStep> route_;
  bool ownRoute_ = false;
  std::size_t index_ = 0;
  glm::vec3 segmentStart_{0.f};
  float rearAxle_ = 0.f, wheelbase_ = 2.5f;
  float stepTime_ = 0.f;
  bool parkPressed_ = false;
  Result result_ = Result::Driving;
  float seconds_ = 0.f;
};

/// Puts an Autopilot on a new object of the active scene (the gameplay scene, loaded).
Autopilot* startAutopilot(eng::Engine& engine);
