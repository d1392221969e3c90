/*
 * Fills one set of hooks and hands it to the vehicle package, which calls back into the game as
 * wheels step or touch things and as vehicles are enabled, sound or hit something. The sound and
 * camera hooks read the preferences on each call, so a changed setting needs no reinstall. Several
 * hooks hold the engine by reference, so it must outlive them.
 */
#include "game/vehicle/vehicle_adaptations.h"

#include <algorithm>
#include <string>

#include "game/shared/gameplay_roles.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"

namespace game {

using vehiclekit::VehicleController;
using vehiclekit::VehicleWheel;

void updateWheelParking(VehicleWheel& wheel) {
  VehicleController* controller = wheel.controller();
  // Without an active controller the flag keeps its last value, as it does in the air.
  if (!controller || !controller->isActiveAndEnabled()) return;
  if (!wheel.grounded()) return;  // a wheel in the air remembers where it last stood
  const eng::GameObject* ground = wheel.contactObject();
  // Grounded with no contact object counts as not parked.
  wheel.isParked = ground && ground->name() == "Base";
}

namespace {

constexpr float kHitRumbleSeconds = 0.25f;

void registerVehicle(eng::Engine& engine, VehicleController& vehicle) {
  // Vehicles that are AI driven or flagged for the main menu must not take over the player's
  // controls or dashboard.
  if (vehicle.aiDriven() || vehicle.isMainMenu) return;
  if (vehiclekit::VehicleSettings::instance(engine).controllerType ==
      vehiclekit::ControllerType::Mobile)
    if (auto* controls = engine.findObjectOfType<vehiclekit::MobileButtons>(true))
      controls->attach(&vehicle);
  // Runs for every controller type; only the attachment above depends on Mobile.
  if (auto* dashboard = engine.findObjectOfType<game::VehicleDashboard>(true))
    dashboard->GetVehicle(&vehicle);
}

}  // namespace

void installVehicleAdaptations(eng::Engine& engine) {
  vehiclekit::VehicleHooks hooks;
  hooks.onWheelStepped = [](VehicleWheel& wheel) { updateWheelParking(wheel); };
  hooks.onWheelTriggerStay = [](VehicleWheel&, eng::GameObject& other) {
    eng::Log::info("Wheel trigger = " + other.name());
  };
  hooks.onWheelCollisionStay = [](VehicleWheel&, eng::GameObject& other) {
    eng::Log::info("Wheel collision = " + other.name());
  };
  hooks.onVehicleEnabled = [&engine](VehicleController& v) { registerVehicle(engine, v); };
  // Read at every volume update, so switching sound on is heard at each source's next update.
  hooks.soundVolumeGate = [&engine](float volume) {
    return engine.prefs().getFloat(keys::kSound) == 1.f ? volume : 0.f;
  };
  hooks.chaseCameraTargetIndex = [&engine] {
    return engine.prefs().getInt(keys::kPlayerCarSelected);
  };
  // A speed change of 3 m/s rumbles at 0.5; 12 m/s would give 2 and is capped at 1.
  hooks.onVehicleHit = [&engine](VehicleController& v, float speedChange) {
    if (v.aiDriven() || v.isMainMenu) return;
    // The crash sound's scale: a 6 m/s hit is full strength.
    engine.input().rumble(std::min(speedChange / 6.f, 1.f), kHitRumbleSeconds);
  };
  vehiclekit::installVehicleHooks(engine, std::move(hooks));
}

}  // namespace game
