/// LevelData, the numbers of one level as its level file gives them: the start spot and heading,
/// the coins that completing it pays, the time-trial limit, the par of its medals and the reference
/// route.
/// It sits on the level's root object, and positions are in that object's frame, so the world
/// values follow wherever the scene puts the level. The loader writes it; nothing changes it.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/gameplay/medals.h"
#include "platform/component.h"
#include "platform/reflect.h"

/// One step of a level's reference route, in the level's frame (x, z on the ground).
struct RouteStep {
  enum class Kind { Drive, Reverse, Wait, Park };
  Kind kind = Kind::Drive;
  glm::vec3 at{0.f};  ///< Drive, Reverse: the waypoint
  float value = 0.f;  ///< Drive, Reverse: target speed, m/s; Wait: seconds
};

class LevelData : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<LevelData>& t);
  static bool validate(const LevelData& d, std::string& error);

  /// The start spot and heading in the world, from the level's own frame.
  glm::vec3 worldStart() const;
  float worldStartYaw() const;
  /// The route with its waypoints in the world.
  std::vector<RouteStep> worldRoute() const;
  /// Seconds of fixed steps since the level's first frame: the time the player has driven.
  float elapsed() const;
  medals::Par par() const { return {parTime, parOffset, parAngle, parTouches}; }

  std::string title;
  glm::vec3 startPosition{0.f};
  float startYaw = 0.f;
  int reward = 0;
  float timeLimit = 0.f;  ///< seconds; 0 when the level has no countdown
  // The par of the medals (medals::Par).
  float parTime = 0.f;
  float parOffset = 0.f;
  float parAngle = 0.f;
  int parTouches = 0;
  // The route, as three lists of equal length: kind names ("drive", "reverse", "wait",
  // "park"), waypoints and values.
  std::vector<std::string> routeKinds;
  std::vector<glm::vec3> routePoints;
  std::vector<float> routeValues;

 protected:
  void start() override;

 private:
  double startedAt_ = -1.0;
};
