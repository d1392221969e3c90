/// What the pieces of the gameplay scene ask of each other across game folders: the level
/// controller, the finish pad's flag, the dashboard buttons and the dashboard model. Each is an
/// abstract component that its folder's class implements; scene fields and searches name these
/// types, so no folder includes another. Main thread only.
#pragma once

#include "platform/component.h"

namespace vehiclekit {
class VehicleController;
}

namespace game {

/// Managers::GameManager, as the gear button sees it.
class LevelController : public eng::Component {
 public:
  /// The level is won: the completion sequence runs once.
  virtual void Complete() = 0;
  /// Set while resuming re-applies the reverse gear, so that the camera does not step again.
  bool isResume = false;
};

/// CheckCompletion, the finish pad: whether the player's vehicle stands parked on it.
class FinishPad : public eng::Component {
 public:
  /// Process-wide: kept across scene loads, but a pad clears it when it is created, so a value
  /// left by the previous level cannot arm the next level's park gear before its pad has checked.
  /// The gear button reads it every frame.
  static inline bool parked = false;
  /// Test only: back to the value of a fresh process.
  static void resetParkedForTests() { parked = false; }
};

/// UIDashboardButton, as the level controller and the dashboard model see it.
class DashboardButton : public eng::Component {
 public:
  static constexpr int kDrive = 0, kReverse = 1, kPark = 2;

  /// Refreshes the vehicles the button acts on and its own look.
  virtual void Check() = 0;
  /// 0 drive, 1 reverse, 2 park: records the gear and applies it.
  virtual void GearDir(int gear) = 0;

  int gearDirection = kDrive;
};

/// DashboardInputs, as the vehicle adaptations see it.
class VehicleDashboard : public eng::Component {
 public:
  /// Registers the vehicle whose values the dashboard shows.
  virtual void GetVehicle(vehiclekit::VehicleController* vehicle) = 0;
};

}  // namespace game
