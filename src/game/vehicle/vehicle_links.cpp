/*
 * Lets callers that hold only engine types reach the gear button and wheel flags: the button
 * travels as a plain Component and is cast back at run time.
 */
#include "game/vehicle/vehicle_links.h"

#include "game/vehicle/ui_dashboard_button.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/vehicle.h"

namespace game {

eng::Component* findDashboardGearButton(eng::Engine& engine) {
  return engine.findObjectOfType<UIDashboardButton>();
}

int dashboardGearDirection(eng::Component& gearButton) {
  auto* button = dynamic_cast<UIDashboardButton*>(&gearButton);
  return button ? button->gearDirection : UIDashboardButton::kDrive;
}

void dashboardGearDir(eng::Component& gearButton, int gear) {
  if (auto* button = dynamic_cast<UIDashboardButton*>(&gearButton)) button->GearDir(gear);
}

std::optional<std::vector<bool>> vehicleWheelsParked(eng::GameObject& car) {
  auto* vehicle = car.getComponentInChildren<vehiclekit::VehicleController>(true);
  if (!vehicle) return std::nullopt;
  std::vector<bool> flags;
  // A null wheel counts as not parked but keeps its place, so indices still match wheels().
  for (const vehiclekit::VehicleWheel* w : vehicle->wheels()) flags.push_back(w && w->isParked);
  return flags;
}

}  // namespace game
