/*
 * Works out clearances, beep timing and predicted paths from the car's box collider, wheels and
 * raycasts, keeping no state between calls. Gaps and ground heights both go through castPast,
 * which looks past the car's own rigidbody. predictTracks takes one motionOf snapshot, runs the
 * bumper corners through sweep in the car's frame, and only then places them in the world.
 */
#include "game/gameplay/parking_aids.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "game/shared/pref_keys.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/vehicle.h"

namespace parking_aids {
namespace {

// Any other stored number counts as no choice, so on() falls back to the level's default.
constexpr int kChosenOn = 1, kChosenOff = 2;

// The nearest hit along a ray that is not part of `own`: a ray from a bumper starts on the car's
// own box, and its other colliders (a hull, a bed) may lie in the way too.
std::optional<float> castPast(eng::Scene& scene, const eng::Rigidbody* own, glm::vec3 from,
                              glm::vec3 dir, float range) {
  // Restarting 1 cm beyond an own surface keeps the next ray from meeting the same spot. With an
  // own hit at 0.20 the ray restarts at 0.21, and a wall 0.79 further on is reported as 1.00.
  // After eight own hits the search gives up with nothing.
  constexpr float kStepPast = 0.01f;
  float travelled = 0.f;
  for (int tries = 0; tries < 8 && travelled < range; ++tries) {
    eng::RaycastHit hit;
    if (!eng::Physics::raycast(scene, from, dir, range - travelled, hit)) return std::nullopt;
    if (!own || hit.rigidbody != own) return travelled + hit.distance;
    const float past = hit.distance + kStepPast;
    from += dir * past;
    travelled += past;
  }
  return std::nullopt;
}

}  // namespace

bool on(const eng::PreferencesStore& prefs, int level) {
  switch (prefs.getInt(game::keys::kParkingAids)) {
    case kChosenOn:
      return true;
    case kChosenOff:
      return false;
    default:
      return level < kFirstLevelWithoutAids;
  }
}

void choose(eng::PreferencesStore& prefs, bool on) {
  prefs.setInt(game::keys::kParkingAids, on ? kChosenOn : kChosenOff);
}

std::optional<float> bumperGap(eng::Scene& scene, const vehiclekit::VehicleController& car,
                               Bumper end) {
  const eng::GameObject& object = car.gameObject();
  const auto* box = object.getComponent<eng::BoxCollider>();
  if (!box) return std::nullopt;
  const eng::Transform& t = object.transform();
  const float side = end == Bumper::Front ? 1.f : -1.f;
  const glm::vec3 half = box->size() * 0.5f, c = box->center();
  const glm::vec3 dir = glm::normalize(t.forward()) * side;
  // Bumper height: the lower half of the body, where walls, cars and posts all are.
  const float y = c.y - half.y * 0.5f;
  std::optional<float> nearest;
  // The outer rays start at 85% of the half width, just inside the box's corners; a ray that finds
  // nothing leaves the minimum alone.
  for (float across : {-0.85f, 0.f, 0.85f}) {
    const glm::vec3 from = t.transformPoint({c.x + across * half.x, y, c.z + side * half.z});
    if (auto gap = castPast(scene, car.rigidbody(), from, dir, kRange))
      nearest = std::min(nearest.value_or(*gap), *gap);
  }
  return nearest;
}

std::optional<float> beepInterval(std::optional<float> gap) {
  if (!gap || *gap > kBeepFrom) return std::nullopt;
  // A gap of 0.9 gives a = 0.6 / 1.2 = 0.5, so 0.45 s between beeps.
  const float a = std::clamp((*gap - kBeepSolid) / (kBeepFrom - kBeepSolid), 0.f, 1.f);
  return kBeepFastest + a * (kBeepSlowest - kBeepFastest);
}

Motion motionOf(const vehiclekit::VehicleController& car) {
  Motion m;
  float front = 0.f, rear = 0.f;
  int fronts = 0, rears = 0;
  for (const vehiclekit::VehicleWheel* w : car.wheels()) {
    if (!w) continue;
    if (w->steered())
      front += w->restPosition().z, ++fronts;
    else
      rear += w->restPosition().z, ++rears;
  }
  // Unless there are both steered and unsteered wheels, Motion's default axle and wheelbase stand.
  // The 0.5 floor keeps the divisor in sweep positive.
  if (fronts > 0 && rears > 0) {
    m.rearAxleZ = rear / rears;
    m.wheelbase = std::max(0.5f, front / fronts - m.rearAxleZ);
  }
  m.steer = glm::radians(car.steerAngleDeg());
  m.direction = car.gearSelector() == vehiclekit::GearSelector::Reverse ? -1 : 1;
  return m;
}

glm::vec3 sweep(const Motion& m, glm::vec3 point, float distance) {
  const float u = static_cast<float>(m.direction) * distance;
  // Curvature of the rear axle's arc: a wheelbase of 2.5 with tan(steer) = 0.5 gives k = 0.2, a 5
  // m radius. Rolling 1 m forward then turns the car 0.2 rad and moves the axle about 0.99 ahead
  // and 0.10 right.
  const float k = std::tan(m.steer) / m.wheelbase;
  const glm::vec3 axle{0.f, 0.f, m.rearAxleZ};
  // A yaw of +theta about +y turns +z towards +x: right steering turns right.
  const float theta = k * u;
  // Near-straight steering takes the straight-line limit, since dividing by a k close to zero
  // would break down.
  const glm::vec3 moved = std::fabs(k) < 1e-5f
                              ? glm::vec3(0.f, 0.f, u)
                              : glm::vec3((1.f - std::cos(theta)) / k, 0.f, std::sin(theta) / k);
  const glm::vec3 rel = point - axle;
  const float c = std::cos(theta), s = std::sin(theta);
  return axle + moved + glm::vec3(c * rel.x + s * rel.z, rel.y, -s * rel.x + c * rel.z);
}

Tracks predictTracks(const vehiclekit::VehicleController& car, float length, int points) {
  Tracks tracks;
  const eng::GameObject& object = car.gameObject();
  const auto* box = object.getComponent<eng::BoxCollider>();
  // Fewer than two points would leave the spacing below without a positive divisor.
  if (!box || points < 2) return tracks;
  const Motion m = motionOf(car);
  const glm::vec3 half = box->size() * 0.5f, c = box->center();
  const float bumperZ = c.z + static_cast<float>(m.direction) * half.z;
  const eng::Transform& t = object.transform();
  eng::Scene& scene = object.scene();
  // Each point is laid on what lies under it: the road, a bay's slab, a kerb.
  const auto onGround = [&](glm::vec3 local) {
    glm::vec3 p = t.transformPoint(local);
    constexpr float kAbove = 1.5f, kBelow = 3.f;
    // The ray starts 1.5 above the point, so a hit at 1.9 lowers it by 0.4. With no hit the point
    // keeps the height of the box's centre.
    if (auto down = castPast(scene, car.rigidbody(), p + glm::vec3(0.f, kAbove, 0.f),
                             {0.f, -1.f, 0.f}, kAbove + kBelow))
      p.y += kAbove - *down;
    return p;
  };
  for (int i = 0; i < points; ++i) {
    const float d = length * static_cast<float>(i) / static_cast<float>(points - 1);
    tracks.left.push_back(onGround(sweep(m, {c.x - half.x, c.y, bumperZ}, d)));
    tracks.right.push_back(onGround(sweep(m, {c.x + half.x, c.y, bumperZ}, d)));
  }
  return tracks;
}

}  // namespace parking_aids
