// The touch assists' home in the preferences.

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

#include "platform/engine.h"
#include "platform/preferences.h"
#include "platform/vehicle_controls.h"

namespace vehiclekit {
namespace {

constexpr const char* kTiltCentre = "Assist.TiltCentre";          // float, degrees
constexpr const char* kTiltDeadZone = "Assist.TiltDeadZone";      // float, degrees
constexpr const char* kAutoAccelerate = "Assist.AutoAccelerate";  // int, 0 or 1

}  // namespace

TouchAssists touchAssists(eng::Engine& engine) {
  const eng::PreferencesStore& prefs = engine.prefs();
  TouchAssists a;
  // A value edited out of range outside the game is brought back in, as the setters would.
  const float centre = prefs.getFloat(kTiltCentre);
  a.tiltCentre = std::isfinite(centre) ? std::clamp(centre, -90.f, 90.f) : 0.f;
  const float deadZone = prefs.getFloat(kTiltDeadZone);
  a.tiltDeadZone =
      std::isfinite(deadZone) ? std::clamp(deadZone, 0.f, TouchAssists::kMaxTiltDeadZone) : 0.f;
  a.autoAccelerate = prefs.getInt(kAutoAccelerate) != 0;
  return a;
}

void calibrateTilt(eng::Engine& engine) {
  const float x = std::clamp(engine.input().acceleration().x, -1.f, 1.f);
  engine.prefs().setFloat(kTiltCentre, glm::degrees(std::asin(x)));
}

void setTiltDeadZone(eng::Engine& engine, float degrees) {
  if (!std::isfinite(degrees)) return;
  engine.prefs().setFloat(kTiltDeadZone, std::clamp(degrees, 0.f, TouchAssists::kMaxTiltDeadZone));
}

void setAutoAccelerate(eng::Engine& engine, bool on) {
  engine.prefs().setInt(kAutoAccelerate, on ? 1 : 0);
}

}  // namespace vehiclekit
