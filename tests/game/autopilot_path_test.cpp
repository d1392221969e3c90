// The autopilot's track: where a car's rear axle must run for its centre to pass the waypoints,
// what the steering must ask for on it in either direction, and the speed plan along it.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "game/gameplay/autopilot_path.h"

namespace {

constexpr float kPi = 3.14159265f;

/// Sixty waypoints on a circle of `radius` about the origin, from angle `from` to `to` (radians of
/// atan2(x, z)), at `speed`.
std::vector<AutopilotPath::Waypoint> circle(float radius, float from, float to, float speed) {
  std::vector<AutopilotPath::Waypoint> w;
  const int n = 60;
  for (int i = 1; i <= n; ++i) {
    const float a = from + (to - from) * i / n;
    w.push_back({{radius * std::sin(a), radius * std::cos(a)}, speed, std::size_t(i)});
  }
  return w;
}

// A car whose rear axle lies `a` behind its centre turns about that axle, so on a bend the axle
// runs inside the centre's circle, and the curvature the steering asks for is the axle's.
TEST(AutopilotPath, OnABendTheRearAxleRunsInsideTheCentresCircle) {
  const float radius = 6.f;
  for (float a : {1.2f, 1.76f}) {
    SCOPED_TRACE(a);
    // Clockwise seen from above (a right turn), starting on the circle facing along it.
    // Three quarters of a turn: the axle, which starts on the centre's circle, has long settled
    // onto its own by the second half.
    const AutopilotPath path({0.f, radius}, kPi / 2, a, circle(radius, 0.f, 1.5f * kPi, 3.f), 1,
                             2.f);
    const float inside = std::sqrt(radius * radius - a * a);
    const auto& s = path.samples();
    for (std::size_t i = s.size() / 2; i < s.size() - 20; i += 20) {
      EXPECT_NEAR(glm::length(s[i].rear), inside, 0.03f) << i;
      EXPECT_NEAR(s[i].curvature, 1.f / inside, 0.03f / inside) << i;
    }
  }
}

// Backing round a bend, the steering goes the other way: a track that bends to the right as the
// car travels asks for a left lock. The car ends with its centre on the last waypoint, its rear
// axle beyond it and its nose towards where it came from.
TEST(AutopilotPath, InReverseTheLockIsTheOtherWayAndTheCarEndsFacingBack) {
  const float radius = 6.f, a = 1.5f;
  // Travelling clockwise, the body facing against the way it goes.
  const AutopilotPath path({0.f, radius}, -kPi / 2, a, circle(radius, 0.f, kPi / 2, 1.f), -1, 2.f);
  const auto& s = path.samples();
  for (std::size_t i = s.size() / 3; i < 2 * s.size() / 3; i += 20) EXPECT_LT(s[i].curvature, 0.f);
  const AutopilotPath::Sample& end = s.back();
  const glm::vec2 centreAtEnd{radius, 0.f};
  const glm::vec2 facing{std::sin(end.heading), std::cos(end.heading)};
  EXPECT_NEAR(glm::distance(end.rear + facing * a, centreAtEnd), 0.f, 0.01f);
  // The last leg goes towards -z; the body faces +z.
  EXPECT_GT(facing.y, 0.99f);
}

// The plan never asks for more speed than the car can shed before a slower waypoint and before
// the stop at the end.
TEST(AutopilotPath, TheSpeedPlanSlowsAheadOfASlowerWaypointAndStopsAtTheEnd) {
  const float decel = 2.f;
  const std::vector<AutopilotPath::Waypoint> w = {{{0.f, 30.f}, 8.f, 0}, {{0.f, 40.f}, 2.f, 1}};
  const AutopilotPath path({0.f, 0.f}, 0.f, 1.4f, w, 1, decel);
  for (const AutopilotPath::Sample& s : path.samples()) {
    const float toSlow = std::max(0.f, 30.f - 1.4f - s.rear.y);
    const float toEnd = 40.f - 1.4f - s.rear.y;
    EXPECT_LE(s.speed, std::sqrt(2.f * 2.f + 2.f * decel * toSlow) + 0.05f) << s.rear.y;
    EXPECT_LE(s.speed, std::sqrt(2.f * decel * std::max(0.f, toEnd)) + 0.05f) << s.rear.y;
    EXPECT_LE(s.speed, s.step == 0 ? 8.f : 2.f);
  }
  EXPECT_EQ(path.samples().back().speed, 0.f);
  EXPECT_FLOAT_EQ(path.ahead(5.f).speed, 8.f);
}

TEST(AutopilotPath, LocateMeasuresFromTheTrackInTheBodysFrame) {
  const std::vector<AutopilotPath::Waypoint> w = {{{0.f, 20.f}, 3.f, 0}};
  const struct {
    int direction;
    glm::vec2 rear;
    float heading, lateral, headingError, toEnd;
  } cases[] = {
      // Forwards along +z from z = -1.5: the body's right is +x.
      {1, {0.5f, 8.5f}, 0.1f, 0.5f, 0.1f, 10.f},
      {1, {-0.3f, 19.5f}, 0.f, -0.3f, 0.f, -1.f},
      // Backwards along +z: the body faces -z, its right is -x, and the end lies behind it.
      {-1, {0.5f, 9.f}, kPi, -0.5f, 0.f, 12.5f},
      {-1, {0.f, 22.f}, kPi - 0.2f, 0.f, -0.2f, -0.5f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.rear.y);
    const float start = k.direction > 0 ? 0.f : kPi;
    const AutopilotPath path({0.f, 0.f}, start, 1.5f, w, k.direction, 2.f);
    std::size_t hint = 0;
    const AutopilotPath::Place p = path.locate(k.rear, k.heading, hint);
    EXPECT_NEAR(p.lateral, k.lateral, 0.03f);
    EXPECT_NEAR(p.headingError, k.headingError, 0.01f);
    EXPECT_NEAR(p.toEnd, k.toEnd, 0.05f);
  }
}

}  // namespace
