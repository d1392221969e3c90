/// The game's adaptations of the vehicle package, installed as the engine's VehicleHooks: the
/// wheels' parking flag, the wheel contact log lines, attaching player vehicles to the driving
/// controls and the dashboard, the "Sound" gate on vehicle sounds, the chase camera's target and
/// the gamepad's rumble when the player's vehicle hits something.
/// Install once per engine, before the first scene with vehicles loads; the hooks live with it.
#pragma once

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace vehiclekit {
class VehicleWheel;
}

namespace game {

/// Replaces any hooks installed before.
void installVehicleAdaptations(eng::Engine& engine);

/// The parking rule for one physics step of `wheel`: grounded on an object named exactly "Base"
/// parks it, grounded elsewhere un-parks it, in the air it keeps its flag.
void updateWheelParking(vehiclekit::VehicleWheel& wheel);

}  // namespace game
