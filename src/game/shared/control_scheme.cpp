#include "game/shared/control_scheme.h"

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/vehicle.h"

namespace game {
namespace {

// The platforms whose devices have the tilt sensor; every other one is a computer, where the
// window tilts with the keys.
constexpr std::string_view kPhonePlatforms[] = {"Android", "iOS"};

}  // namespace

std::string controllerMessageText(int index, std::string_view platform) {
  std::string text = kControllerMessages[index];
  bool phone = false;
  for (std::string_view p : kPhonePlatforms) phone = phone || p == platform;
  if (index == 1 && !phone) text += "\nOn this computer: tilt with Q and E.";
  return text;
}

int currentControlScheme(const eng::Engine& engine) {
  const vehiclekit::VehicleSettings& s = vehiclekit::VehicleSettings::instance(engine);
  return s.wheelSteering ? 2 : s.tiltSteering ? 1 : 0;
}

eng::Routine controllerMessage(eng::Ref<eng::Text> line, int index, const unsigned& latest,
                               unsigned mine) {
  if (eng::Text* t = line.get())
    t->setText(controllerMessageText(index, t->engine().device().platform()));
  co_await eng::WaitSeconds{1.f};
  if (mine != latest) co_return;
  if (eng::Text* t = line.get()) t->setText("");
}

}  // namespace game
