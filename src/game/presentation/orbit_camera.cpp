/*
 * Turns mouse axes into a limited yaw and pitch and eases the object's local rotation towards
 * them. Each lateUpdate reads the axes, steps the smoothed values, adds them to the angles, clamps
 * these and then blends the rotation. The static RotateIt switch gates all but the reading, for
 * all instances at once.
 */
#include "game/presentation/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace {

// One step of 0.5 towards the axis value, without snapping: a steady value between two steps
// makes the smoothed value alternate between them.
float stepTowards(float smoothed, float target) {
  // Exact comparison works because a value that starts at 0 and moves by 0.5 has no rounding
  // error: after release, 1.5 goes to 1, 0.5 and then rests at 0.
  if (smoothed == target) return smoothed;
  return smoothed < target ? smoothed + 0.5f : smoothed - 0.5f;
}

}  // namespace

void CustomCamOrbit::reflect(eng::TypeBuilder<CustomCamOrbit>& t) {
  t.notSimulationState()
      .field("defaultRotationReferance", &CustomCamOrbit::defaultRotationReferance)
      .field("xSpeed", &CustomCamOrbit::xSpeed)
      .field("ySpeed", &CustomCamOrbit::ySpeed)
      .field("yMinLimit", &CustomCamOrbit::yMinLimit)
      .field("yMaxLimit", &CustomCamOrbit::yMaxLimit)
      .field("xMinLimit", &CustomCamOrbit::xMinLimit)
      .field("xMaxLimit", &CustomCamOrbit::xMaxLimit)
      .op("resetRotation", &CustomCamOrbit::resetRotation)
      .op("rotateIt", &CustomCamOrbit::rotateIt);
}

float CustomCamOrbit::ClampAngle(float angle, float min, float max) {
  // One wrap handles a single turn too many: 370 becomes 10, while 730 becomes 370 and is then cut
  // to max.
  if (angle < -360.f) angle += 360.f;
  if (angle > 360.f) angle -= 360.f;
  return std::clamp(angle, min, max);
}

void CustomCamOrbit::start() {
  resetRotation();
  // Read after the reset, so the yaw starts from the rest rotation.
  x = transform().localEulerAngles().y;
  if (auto* body = getComponent<eng::Rigidbody>()) body->setFreezeRotation(true);
}

void CustomCamOrbit::resetRotation() {
  if (eng::GameObject* rest = defaultRotationReferance.get())
    transform().setLocalRotation(rest->transform().localRotation());
}

void CustomCamOrbit::rotateIt(bool on) {
  eng::Log::info("rotate It clicked");
  RotateIt = on;
}

void CustomCamOrbit::lateUpdate() {
  const eng::Input& input = engine().input();
  mouseX = input.axis("Mouse X");
  mouseY = input.axis("Mouse Y");
  if (!RotateIt) return;
  xAxis = stepTowards(xAxis, mouseX);
  yAxis = stepTowards(yAxis, mouseY);
  // The 0.02 is a fixed factor, not the frame time.
  x += xAxis * xSpeed * 0.02f;
  // Subtracted, so a positive Mouse Y lowers the pitch angle; at yAxis 0.5 and ySpeed 120 the step
  // is 1.2 degrees.
  y -= yAxis * ySpeed * 0.02f;
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  x = ClampAngle(x, xMinLimit, xMaxLimit);
  const glm::quat target = eng::Transform::fromEuler({y, x, 0.f});
  // A 0.02 s frame covers a tenth of the remaining turn; from 0.2 s on the clamp gives 1, which
  // lands on the target without overshooting.
  const float t = std::clamp(engine().time().deltaTime() * 5.f, 0.f, 1.f);
  transform().setLocalRotation(glm::slerp(transform().localRotation(), target, t));
}
