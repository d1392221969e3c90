#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle_controls.h"
#include "vehiclekit/dashboard_display.h"

namespace vehiclekit {
namespace {

// Degrees clockwise from straight up of `p` about `centre` (screen y grows upwards).
float clockwiseAngle(glm::vec2 centre, glm::vec2 p) {
  glm::vec2 d = p - centre;
  return glm::degrees(std::atan2(d.x, d.y));
}

float wrap180(float degrees) {
  degrees = std::fmod(degrees + 180.f, 360.f);
  if (degrees < 0.f) degrees += 360.f;
  return degrees - 180.f;
}

bool inSubtree(const eng::GameObject* root, const eng::GameObject* o) {
  for (; o; o = o->transform().parent())
    if (o == root) return true;
  return false;
}

void setShown(const eng::Ref<eng::GameObject>& object, bool shown) {
  if (eng::GameObject* o = object.get(); o && o->activeSelf() != shown) o->setActive(shown);
}

}  // namespace

void MobileButtons::reflect(eng::TypeBuilder<MobileButtons>& t) {
  t.field("throttleButton", &MobileButtons::throttleButton)
      .field("brakeButton", &MobileButtons::brakeButton)
      .field("leftButton", &MobileButtons::leftButton)
      .field("rightButton", &MobileButtons::rightButton)
      .field("handbrakeButton", &MobileButtons::handbrakeButton)
      .field("steeringWheel", &MobileButtons::steeringWheel)
      .field("wheelMarker", &MobileButtons::wheelMarker)
      .field("wheelMaxAngle", &MobileButtons::wheelMaxAngle)
      .field("wheelReturnSpeed", &MobileButtons::wheelReturnSpeed)
      .op("ChangeController", &MobileButtons::selectController)
      .op("ChangeCamera", &MobileButtons::ChangeCamera);
}

void MobileButtons::ChangeController(int index) {
  static constexpr const char* kLines[3] = {"control selected: Arrows",
                                            "control selected: Accelerometer",
                                            "control selected: Steering Wheel"};
  if (index < 0 || index > 2) return;
  VehicleSettings& settings = VehicleSettings::instance();
  settings.tiltSteering = index == 1;
  settings.wheelSteering = index == 2;
  eng::Log::info(kLines[index]);
}

void MobileButtons::attach(VehicleController* vehicle) {
  if (VehicleController* old = vehicle_.get(); old && old != vehicle) old->setInput(0, 0, 0, 0);
  vehicle_ = vehicle;
}

void MobileButtons::ChangeCamera() {
  if (auto* camera = engine().findObjectOfType<ChaseCamera>()) camera->nextView();
}

bool MobileButtons::held(const eng::Ref<eng::GameObject>& button, eng::GameObject* hit) const {
  eng::GameObject* b = button.get();
  return b && hit && b->activeInHierarchy() && inSubtree(b, hit);
}

void MobileButtons::showSchemes(bool tilt, bool wheel) {
  const bool arrows = !tilt && !wheel;
  setShown(leftButton, arrows);
  setShown(rightButton, arrows);
  setShown(steeringWheel, wheel);
}

// The wheel follows the pointer's turn about its centre for as long as the press that began on it
// lasts, so a thumb may slide off the rim without letting go; released, it winds back to centre.
float MobileButtons::steerWheel(eng::GameObject* hit, float dt) {
  const eng::Input& in = engine().input();
  eng::GameObject* wheel = steeringWheel.get();
  glm::ivec2 screen{engine().device().screenWidth(), engine().device().screenHeight()};
  if (!wheel || !wheel->activeInHierarchy() || !in.pointerHeld()) grabbingWheel_ = false;
  if (wheel && wheel->activeInHierarchy() && in.pointerHeld()) {
    glm::vec2 centre = eng::uiScreenRect(*wheel, screen).center();
    float pointerAngle = clockwiseAngle(centre, in.pointerPosition());
    if (in.pointerPressed() && inSubtree(wheel, hit)) {
      grabbingWheel_ = true;
    } else if (grabbingWheel_) {
      wheelAngle_ += wrap180(pointerAngle - grabPointerAngle_);
    }
    grabPointerAngle_ = pointerAngle;
  }
  if (!grabbingWheel_) {
    float back = wheelReturnSpeed * dt;
    wheelAngle_ =
        std::abs(wheelAngle_) <= back ? 0.f : wheelAngle_ - std::copysign(back, wheelAngle_);
  }
  const float limit = std::max(wheelMaxAngle, 1.f);
  wheelAngle_ = std::clamp(wheelAngle_, -limit, limit);
  return wheelAngle_ / limit;
}

void MobileButtons::placeMarker() {
  eng::GameObject* marker = wheelMarker.get();
  eng::GameObject* wheel = steeringWheel.get();
  if (!marker || !wheel) return;
  auto* markerRect = marker->getComponent<eng::RectTransform>();
  auto* wheelRect = wheel->getComponent<eng::RectTransform>();
  if (!markerRect || !wheelRect) return;
  // UI rects do not rotate, so the turn shows as a mark travelling round the rim.
  float radius = 0.4f * std::min(wheelRect->sizeDelta().x, wheelRect->sizeDelta().y);
  float a = glm::radians(wheelAngle_);
  markerRect->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  markerRect->setAnchoredPosition({radius * std::sin(a), radius * std::cos(a)});
}

void MobileButtons::update() {
  const VehicleSettings& settings = VehicleSettings::instance(engine());
  const bool wheelScheme = settings.wheelSteering;
  const bool tiltScheme = settings.tiltSteering && !wheelScheme;
  showSchemes(settings.tiltSteering, settings.wheelSteering);

  const eng::Input& in = engine().input();
  eng::GameObject* hit =
      in.pointerHeld() ? eng::uiHitTest(engine(), in.pointerPosition()) : nullptr;
  throttle_ = held(throttleButton, hit) ? 1.f : 0.f;
  brake_ = held(brakeButton, hit) ? 1.f : 0.f;
  handbrake_ = held(handbrakeButton, hit) ? 1.f : 0.f;

  const float dt = engine().time().deltaTime();
  const float wheelSteer = steerWheel(hit, dt);
  if (wheelScheme) {
    steer_ = wheelSteer;
  } else if (tiltScheme) {
    steer_ = std::clamp(in.acceleration().x * settings.tiltSensitivity, -1.f, 1.f);
  } else {
    steer_ = (held(rightButton, hit) ? 1.f : 0.f) - (held(leftButton, hit) ? 1.f : 0.f);
  }
  placeMarker();

  // The pedal buttons and the arrows are on or off, and the vehicle eases them; the wheel and tilt
  // steer as they stand.
  if (VehicleController* v = vehicle_.get())
    v->setInput(throttle_, brake_, handbrake_, steer_,
                {.pedals = true, .steer = !wheelScheme && !tiltScheme});
}

// Hidden controls (a pause panel over them, a finished level) must not leave a pedal held down.
void MobileButtons::onDisable() {
  throttle_ = brake_ = handbrake_ = steer_ = 0.f;
  grabbingWheel_ = false;
  if (VehicleController* v = vehicle_.get()) v->setInput(0, 0, 0, 0);
}

void registerVehicleUiComponents(eng::Registry& registry) {
  if (registry.find("MobileButtons")) return;  // the package registration and a test may both ask
  registry.add<MobileButtons>("MobileButtons");
  registry.add<DashboardDisplay>("DashboardDisplay");
}

}  // namespace vehiclekit
