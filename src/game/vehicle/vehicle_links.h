/// The level controller's reach into the vehicle package: the scene's gear button and the parking
/// flags of a vehicle's wheels. Stateless; pointers are valid for the current frame only.
#pragma once

#include <optional>
#include <vector>

namespace eng {
class Component;
class Engine;
class GameObject;
}  // namespace eng

namespace game {

/// The first UIDashboardButton the engine finds (active objects); null when there is none.
eng::Component* findDashboardGearButton(eng::Engine& engine);
/// gearDirection of a UIDashboardButton; 0 (drive) for any other component.
int dashboardGearDirection(eng::Component& gearButton);
/// GearDir(gear) of a UIDashboardButton; nothing for any other component.
void dashboardGearDir(eng::Component& gearButton, int gear);
/// isParked of each wheel of the VehicleController on `car` or below it, in the vehicle's wheel
/// order; nullopt when there is no vehicle controller there.
std::optional<std::vector<bool>> vehicleWheelsParked(eng::GameObject& car);

}  // namespace game
