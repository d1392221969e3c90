#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle_controls.h"
#include "vehiclekit/dashboard_display.h"
#include "vehiclekit/dial_scale.h"

namespace vehiclekit {
namespace {

// Degrees clockwise from straight up of `p` about `centre` (screen y grows upwards).
float clockwiseAngle(glm::vec2 centre, glm::vec2 p) {
  // x and y are swapped from the usual atan2 order, which puts zero at the top and counts
  // clockwise: a point straight to the right gives 90.
  glm::vec2 d = p - centre;
  return glm::degrees(std::atan2(d.x, d.y));
}

float wrap180(float degrees) {
  // Gives -180 up to but not including 180. A pointer going from 170 to -170 differs by -340,
  // which becomes 20, the short way round.
  degrees = std::fmod(degrees + 180.f, 360.f);
  if (degrees < 0.f) degrees += 360.f;
  return degrees - 180.f;
}

// The root counts as part of its own subtree; a null object gives false.
bool inSubtree(const eng::GameObject* root, const eng::GameObject* o) {
  for (; o; o = o->transform().parent())
    if (o == root) return true;
  return false;
}

// The sideways tilt's steer: its angle from the calibrated centre, less the dead zone, as the
// sideways share of gravity that a device at that angle would feel, times the sensitivity.
float tiltSteer(glm::vec3 acceleration, float sensitivity, const TouchAssists& assists) {
  const double angle = glm::degrees(std::asin(std::clamp(double(acceleration.x), -1.0, 1.0)));
  double off = std::clamp(angle - double(assists.tiltCentre), -90.0, 90.0);
  const double dead = assists.tiltDeadZone;
  off = std::abs(off) <= dead ? 0.0 : off - std::copysign(dead, off);
  return std::clamp(static_cast<float>(std::sin(glm::radians(off)) * sensitivity), -1.f, 1.f);
}

void setShown(const eng::Ref<eng::GameObject>& object, bool shown) {
  // setActive() is called on a real change only, as update() comes here every frame.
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
  // Other indices leave the settings as they were. Index 0 clears both flags, which means arrows.
  if (index < 0 || index > 2) return;
  VehicleSettings& settings = VehicleSettings::instance();
  settings.tiltSteering = index == 1;
  settings.wheelSteering = index == 2;
  eng::Log::info(kLines[index]);
}

void MobileButtons::attach(VehicleController* vehicle) {
  // The vehicle being left gets zero input, or it would drive on with the last pedals it was sent.
  // Attaching the same one again leaves its input alone.
  if (VehicleController* old = vehicle_.get(); old && old != vehicle) old->setInput(0, 0, 0, 0);
  vehicle_ = vehicle;
}

void MobileButtons::ChangeCamera() {
  if (auto* camera = engine().findObjectOfType<ChaseCamera>()) camera->nextView();
}

eng::GameObject* MobileButtons::controlObject(Control control) const {
  switch (control) {
    case Control::Throttle:
      return throttleButton.get();
    case Control::Brake:
      return brakeButton.get();
    case Control::Left:
      return leftButton.get();
    case Control::Right:
      return rightButton.get();
    case Control::Handbrake:
      return handbrakeButton.get();
    case Control::Wheel:
      return steeringWheel.get();
  }
  return nullptr;
}

void MobileButtons::showSchemes(bool tilt, bool wheel) {
  // Arrows are what remains when neither flag is set.
  const bool arrows = !tilt && !wheel;
  setShown(leftButton, arrows);
  setShown(rightButton, arrows);
  setShown(steeringWheel, wheel);
}

// A control owns each finger (or the mouse) that went down on it until that finger lifts,
// wherever it slides meanwhile: a thumb drifting off the pedal keeps the gas, and it works no
// other control on the way. A control that goes (the arrows under another scheme) lets go.
void MobileButtons::trackGrips() {
  const std::vector<eng::Pointer>& pointers = engine().input().pointers();
  std::erase_if(grips_, [&](const Grip& g) {
    eng::GameObject* o = controlObject(g.control);
    const auto p = std::find_if(pointers.begin(), pointers.end(),
                                [&](const eng::Pointer& q) { return q.id == g.pointer; });
    return p == pointers.end() || !p->held || !o || !o->activeInHierarchy();
  });
  for (const eng::Pointer& p : pointers) {
    if (!p.pressed || !p.held) continue;
    eng::GameObject* hit = eng::uiHitTest(engine(), p.position);
    for (Control c : {Control::Throttle, Control::Brake, Control::Left, Control::Right,
                      Control::Handbrake, Control::Wheel})
      if (eng::GameObject* o = controlObject(c);
          o && hit && o->activeInHierarchy() && inSubtree(o, hit)) {
        grips_.push_back({p.id, c, wheelPointerAngle(p.position)});
        break;
      }
  }
}

bool MobileButtons::gripped(Control control) const {
  return std::any_of(grips_.begin(), grips_.end(),
                     [control](const Grip& g) { return g.control == control; });
}

float MobileButtons::wheelPointerAngle(glm::vec2 p) const {
  eng::GameObject* wheel = steeringWheel.get();
  if (!wheel) return 0.f;
  glm::ivec2 screen{engine().device().screenWidth(), engine().device().screenHeight()};
  return clockwiseAngle(eng::uiScreenRect(*wheel, screen).center(), p);
}

// The wheel follows the turn about its centre of the first finger holding it; a second finger on
// it takes over where the first lifts, without a jump. Released, it winds back to centre.
float MobileButtons::steerWheel(float dt) {
  const std::vector<eng::Pointer>& pointers = engine().input().pointers();
  bool turned = false;
  for (Grip& g : grips_) {
    if (g.control != Control::Wheel) continue;
    const auto p = std::find_if(pointers.begin(), pointers.end(),
                                [&](const eng::Pointer& q) { return q.id == g.pointer; });
    const float angle = wheelPointerAngle(p->position);
    if (!turned) wheelAngle_ += wrap180(angle - g.angle);
    turned = true;
    g.angle = angle;
  }
  if (!turned) {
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
  // Sine for x and cosine for y match clockwise from up: at 90 degrees the mark sits at the right
  // of the rim.
  markerRect->setAnchoredPosition({radius * std::sin(a), radius * std::cos(a)});
}

void MobileButtons::update() {
  const VehicleSettings& settings = VehicleSettings::instance(engine());
  const bool wheelScheme = settings.wheelSteering;
  const bool tiltScheme = settings.tiltSteering && !wheelScheme;
  showSchemes(settings.tiltSteering, settings.wheelSteering);

  trackGrips();
  throttle_ = gripped(Control::Throttle) ? 1.f : 0.f;
  brake_ = gripped(Control::Brake) ? 1.f : 0.f;
  handbrake_ = gripped(Control::Handbrake) ? 1.f : 0.f;

  const eng::Input& in = engine().input();
  const TouchAssists assists = touchAssists(engine());
  const float dt = engine().time().deltaTime();
  const float wheelSteer = steerWheel(dt);
  // Auto-accelerate gives way to any brake: on screen, on the keys or on a pad.
  const bool braking =
      brake_ > 0.f || handbrake_ > 0.f || in.axis("Vertical") < 0.f || in.axis("Handbrake") > 0.f;
  if ((wheelScheme || tiltScheme) && assists.autoAccelerate && !braking) throttle_ = 1.f;
  if (wheelScheme) {
    steer_ = wheelSteer;
  } else if (tiltScheme) {
    steer_ = tiltSteer(in.acceleration(), settings.tiltSensitivity, assists);
  } else {
    steer_ = (gripped(Control::Right) ? 1.f : 0.f) - (gripped(Control::Left) ? 1.f : 0.f);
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
  grips_.clear();
  if (VehicleController* v = vehicle_.get()) v->setInput(0, 0, 0, 0);
}

void registerVehicleUiComponents(eng::Registry& registry) {
  if (registry.find("MobileButtons")) return;  // the package registration and a test may both ask
  registry.add<MobileButtons>("MobileButtons");
  registry.add<DashboardDisplay>("DashboardDisplay");
  registry.add<DialScale>("DialScale");
}

}  // namespace vehiclekit
