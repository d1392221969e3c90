// ChaseCamera: picks its vehicle once at creation, then follows it in one of four views.

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/vehicle.h"

namespace vehiclekit {

void ChaseCamera::reflect(eng::TypeBuilder<ChaseCamera>& t) {
  t.notSimulationState()
      .field("cars", &ChaseCamera::cars)
      .field("distance", &ChaseCamera::distance)
      .field("height", &ChaseCamera::height)
      .field("lookHeight", &ChaseCamera::lookHeight)
      .field("followSharpness", &ChaseCamera::followSharpness)
      .field("fieldOfView", &ChaseCamera::fieldOfView)
      .op("nextView", &ChaseCamera::nextView);
}

// Takes the car whose index the hook supplies. Without a hook the target stays empty and start()
// searches the scene instead.
void ChaseCamera::awake() {
  camera_ = gameObject().getComponentInChildren<eng::Camera>(true);
  const VehicleHooks* hooks = vehicleHooks(engine());
  if (!hooks || !hooks->chaseCameraTargetIndex) return;
  const int index = hooks->chaseCameraTargetIndex();
  // The size is cast to int so that a negative index compares as negative; the range tests must
  // come before cars[index].
  if (index >= 0 && index < static_cast<int>(cars.size()) && cars[index]) {
    target_ = cars[index].get();
    return;
  }
  eng::Log::error("VEHICLE: " + gameObject().path() + ": chase camera target " +
                  std::to_string(index) + " is not in cars (" + std::to_string(cars.size()) +
                  " entries); following entry 0");
  // If entry 0 is empty too, the target stays null and start() searches.
  if (!cars.empty() && cars[0]) target_ = cars[0].get();
}

void ChaseCamera::start() {
  if (!target_) findTarget();
}

void ChaseCamera::findTarget() {
  // The player's vehicle first: controllable, not driven by the AI, not on show.
  VehicleController* any = nullptr;
  for (VehicleController* c : engine().findObjectsOfType<VehicleController>()) {
    // Remembers the first vehicle found as a fallback: with only AI cars in the scene, the first
    // of them is followed.
    if (!any) any = c;
    if (c->canControl() && !c->aiDriven() && !c->isMainMenu) {
      any = c;
      break;
    }
  }
  if (any) {
    target_ = &any->gameObject();
    // Makes the next lateUpdate jump to the new car instead of gliding across the scene.
    snapped_ = false;
  }
}

// The fixed spot is computed once per switch. For a car at the origin with forward +z and right +x
// it is (5, 2.5, 12). Without a car the camera stays where it is.
void ChaseCamera::setView(ChaseView v) {
  view_ = v;
  snapped_ = false;
  if (v == ChaseView::Fixed) {
    // The fixed view watches from a spot beside the road, ahead of where the car is now.
    if (eng::GameObject* car = target_.get()) {
      const eng::Transform& t = car->transform();
      fixedPoint_ = t.position() + t.forward() * 12.f + t.right() * 5.f + glm::vec3(0, 2.5f, 0);
    } else {
      fixedPoint_ = transform().position();
    }
  }
}

void ChaseCamera::nextView() {
  // The 4 must equal the number of views; from the last, (3 + 1) % 4 returns to the first.
  setView(static_cast<ChaseView>((static_cast<int>(view_) + 1) % 4));
}

void ChaseCamera::snap() {
  snapped_ = true;
}

void ChaseCamera::lateUpdate() {
  // Retried each frame while there is no target, so a car that appears after start() is still
  // picked up.
  if (!target_) findTarget();
  eng::GameObject* car = target_.get();
  if (!car) return;
  if (eng::Camera* cam = camera_.get()) cam->fieldOfView = fieldOfView;
  const eng::Transform& t = car->transform();
  const glm::vec3 pos = t.position();
  const float dt = engine().time().deltaTime();
  eng::Transform& self = transform();
  switch (view_) {
    case ChaseView::ThirdPerson: {
      // Behind the car along its heading, kept level so a pitching car does not tilt the view.
      glm::vec3 back = -t.forward();
      back.y = 0;
      // A car pointing straight up or down has almost no level heading, and normalising that would
      // divide by nearly zero.
      if (glm::length(back) < 1e-3f) back = {0, 0, -1};
      back = glm::normalize(back);
      const glm::vec3 wanted = pos + back * distance + glm::vec3(0, height, 0);
      // Exponential easing makes the pace independent of frame rate: at sharpness 5, one 0.02 s
      // step covers about 9.5% of the gap, as do two of 0.01 s together. A camera not yet snapped
      // covers it all.
      const float k = snapped_ ? 1.f - std::exp(-followSharpness * dt) : 1.f;
      self.setPosition(self.position() + (wanted - self.position()) * k);
      self.lookAt(pos + glm::vec3(0, lookHeight, 0));
      break;
    }
    case ChaseView::FirstPerson:
      // The offset is in the car's own space, so the camera pitches and rolls with it.
      self.setPositionAndRotation(t.transformPoint({-0.35f, 0.75f, 0.1f}), t.rotation());
      break;
    case ChaseView::Wheel:
      self.setPositionAndRotation(t.transformPoint({-1.25f, 0.1f, 0.6f}), t.rotation());
      break;
    case ChaseView::Fixed:
      self.setPosition(fixedPoint_);
      self.lookAt(pos + glm::vec3(0, 0.5f, 0));
      break;
  }
  // From the next frame on the third-person view eases, until a new target or view clears the
  // flag.
  snap();
}

}  // namespace vehiclekit
