/*
 * Holds a level's figures and converts them from the level's frame to the world. The field table
 * fills the members and names validate() as their check, which worldRoute() relies on for matching
 * lists and known step names. start() notes the physics clock, and elapsed() measures from there.
 */
#include "game/gameplay/level_data.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"

namespace {

bool kindFromName(const std::string& name, RouteStep::Kind& kind) {
  static const std::pair<const char*, RouteStep::Kind> kinds[] = {
      {"drive", RouteStep::Kind::Drive},
      {"reverse", RouteStep::Kind::Reverse},
      {"wait", RouteStep::Kind::Wait},
      {"park", RouteStep::Kind::Park}};
  for (auto& [n, k] : kinds)
    if (name == n) return kind = k, true;
  return false;
}

}  // namespace

void LevelData::reflect(eng::TypeBuilder<LevelData>& t) {
  t.field("title", &LevelData::title)
      .field("startPosition", &LevelData::startPosition)
      .field("startYaw", &LevelData::startYaw)
      .field("reward", &LevelData::reward)
      .field("timeLimit", &LevelData::timeLimit)
      .field("parTime", &LevelData::parTime)
      .field("parOffset", &LevelData::parOffset)
      .field("parAngle", &LevelData::parAngle)
      .field("parTouches", &LevelData::parTouches)
      .field("routeKinds", &LevelData::routeKinds)
      .field("routePoints", &LevelData::routePoints)
      .field("routeValues", &LevelData::routeValues)
      .validate(&LevelData::validate);
}

bool LevelData::validate(const LevelData& d, std::string& error) {
  if (d.reward < 0) return error = "field reward: must not be negative", false;
  // Written as a negated comparison so that NaN, which fails every comparison, is refused as well.
  if (!(d.timeLimit >= 0.f)) return error = "field timeLimit: must not be negative", false;
  if (!(d.parTime >= 0.f && d.parOffset >= 0.f && d.parAngle >= 0.f) || d.parTouches < 0)
    return error = "field parTime: the par figures must not be negative", false;
  if (d.routePoints.size() != d.routeKinds.size() || d.routeValues.size() != d.routeKinds.size())
    return error =
               "field routeKinds: routeKinds, routePoints and routeValues must be as long as "
               "each other",
           false;
  RouteStep::Kind kind;
  for (const std::string& k : d.routeKinds)
    if (!kindFromName(k, kind))
      return error = "field routeKinds: \"" + k + "\" is not drive, reverse, wait or park", false;
  return true;
}

// On the fixed steps' clock: a level's time is its count of physics steps, however the frames fell.
void LevelData::start() {
  startedAt_ = engine().time().fixedTime();
}

float LevelData::elapsed() const {
  // The start mark is -1 until start() has run, and until then the elapsed time reads 0.
  return startedAt_ < 0.0 ? 0.f : static_cast<float>(engine().time().fixedTime() - startedAt_);
}

glm::vec3 LevelData::worldStart() const {
  return transform().transformPoint(startPosition);
}

float LevelData::worldStartYaw() const {
  // Turns a forward vector instead of adding angles, so a rotated parent counts too. With the
  // level turned by 30 and startYaw 90, ahead points to 120 degrees. The result lies within -180
  // to 180, so 270 comes back as -90.
  const glm::vec3 ahead = transform().transformDirection(
      eng::Transform::fromEuler({0.f, startYaw, 0.f}) * glm::vec3(0.f, 0.f, 1.f));
  return glm::degrees(std::atan2(ahead.x, ahead.z));
}

std::vector<RouteStep> LevelData::worldRoute() const {
  std::vector<RouteStep> route;
  // Stops at the shortest list, so lists of unequal length are never read past their end.
  for (std::size_t i = 0; i < routeKinds.size() && i < routePoints.size() && i < routeValues.size();
       ++i) {
    RouteStep step;
    // An unknown name would leave the step at Drive; validate() refuses such names.
    kindFromName(routeKinds[i], step.kind);
    step.at = transform().transformPoint(routePoints[i]);
    step.value = routeValues[i];
    route.push_back(step);
  }
  return route;
}
