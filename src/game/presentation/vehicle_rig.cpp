/*
 * Poses objects late in the frame. VehicleRig settles once, at start, which object it follows, so
 * a choice stored later does not move a running rig, whereas chosenCar reads the preference on
 * each call. MountEase works only on the local pose and shrinks what is left of it frame by frame.
 */
#include "game/presentation/vehicle_rig.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"

void VehicleRig::reflect(eng::TypeBuilder<VehicleRig>& t) {
  t.notSimulationState()
      .field("cars", &VehicleRig::cars)
      .field("anchor", &VehicleRig::anchor)
      .field("offset", &VehicleRig::offset)
      .field("yawOnly", &VehicleRig::yawOnly);
}

eng::GameObject* chosenCar(eng::Engine& engine,
                           const std::vector<eng::Ref<eng::GameObject>>& cars) {
  const int index = engine.prefs().getInt(game::keys::kPlayerCarSelected);
  if (index >= 0 && index < static_cast<int>(cars.size())) return cars[index].get();
  return cars.empty() ? nullptr : cars[0].get();
}

eng::GameObject* VehicleRig::chosenCar() const {
  // The leading :: reaches the free function; without it the name would find this member, which
  // takes no arguments.
  return ::chosenCar(engine(), cars);
}

void VehicleRig::start() {
  const int index = engine().prefs().getInt(game::keys::kPlayerCarSelected);
  if (index < 0 || index >= static_cast<int>(cars.size()))
    eng::Log::error("GAME: VehicleRig: \"" + gameObject().path() + "\": \"PlayerCarSelected\" is " +
                    std::to_string(index) + ", outside cars (" + std::to_string(cars.size()) +
                    " entries); following entry 0");
  eng::GameObject* car = chosenCar();
  eng::GameObject* spot = car && !anchor.empty() ? car->findChild(anchor) : nullptr;
  target_ = spot ? spot : car;
}

void VehicleRig::lateUpdate() {
  eng::GameObject* car = target_.get();
  if (!car) return;
  const eng::Transform& t = car->transform();
  glm::quat rotation = t.rotation();
  if (yawOnly) {
    // Flattening the forward vector drops pitch and roll. Yaw counts from +z towards +x, so a car
    // facing (1, 0, 0) gives 90 degrees; one facing straight up or down gives 0.
    glm::vec3 ahead = t.forward();
    ahead.y = 0.f;
    const float yaw = glm::length(ahead) > 1e-4f ? glm::degrees(std::atan2(ahead.x, ahead.z)) : 0.f;
    rotation = eng::Transform::fromEuler({0.f, yaw, 0.f});
  }
  transform().setPositionAndRotation(t.position() + rotation * offset, rotation);
}

void MountEase::reflect(eng::TypeBuilder<MountEase>& t) {
  t.notSimulationState().field("sharpness", &MountEase::sharpness);
}

void MountEase::lateUpdate() {
  eng::Transform& self = transform();
  const glm::vec3 p = self.localPosition();
  const glm::quat q = self.localRotation();
  const glm::quat identity{1.f, 0.f, 0.f, 0.f};
  // Exact comparison works because the landing step below writes exactly these values.
  if (p == glm::vec3(0.f) && q == identity) return;
  // Sharpness 8 at 1/60 s gives about 0.125, so an offset of 2 m shrinks to 1.75 m in that frame.
  const float k =
      sharpness > 0.f ? 1.f - std::exp(-sharpness * engine().time().unscaledDeltaTime()) : 1.f;
  // Close enough to be invisible: land exactly, so a settled camera costs nothing.
  if (k >= 1.f || (glm::length(p) < 1e-3f && std::abs(glm::dot(q, identity)) > 0.999999f)) {
    self.setLocalPosition(glm::vec3(0.f));
    self.setLocalRotation(identity);
    return;
  }
  self.setLocalPosition(p * (1.f - k));
  self.setLocalRotation(glm::slerp(q, identity, k));
}
