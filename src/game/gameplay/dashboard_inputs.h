/// DashboardInputs, the dashboard model of the gameplay scene: each frame it copies the registered
/// player vehicle's driving values for the package's dashboard display, turns the gauge needles and
/// keeps a fuel level (drained by the throttle) and an engine temperature. Holds Refs only; the
/// vehicle registers itself through GetVehicle when it is switched on. Main thread only.
#pragma once

#include "game/shared/gameplay_roles.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"

class DashboardInputs : public game::VehicleDashboard, public vehiclekit::DashboardSource {
 public:
  static constexpr float kFuelCapacity = 1000.f;

  static void reflect(eng::TypeBuilder<DashboardInputs>& t);

  /// Registers the vehicle whose values the dashboard shows, then asks every UIDashboardButton in
  /// the scene to refresh itself for it.
  void GetVehicle(vehiclekit::VehicleController* vehicle) override;
  void HeatUp();
  void CoolDown();
  void FuelStationRefuelTankAmount(float Value);
  void RewardedVideoRefil(float Value);

  vehiclekit::DashboardReadout dashboardReadout() const override;

  // Editor fields.
  float rotationSpeed = 0.f;
  eng::Ref<eng::GameObject> RPMNeedle, KMHNeedle, BoostNeedle, NoSNeedle, fuelNeedle, tempNeedle;
  eng::Ref<eng::GameObject> turboGauge, NOSGauge;
  float temp = 0.f;

  // Kept by the dashboard.
  eng::Ref<vehiclekit::VehicleController> currentCarController;
  float fuel = 0.f;
  float RPM = 0.f;
  float KMH = 0.f;
  int direction = 1;
  float Gear = 0.f;
  bool NGear = false;
  /// The lever (VehicleController::gearSelector()), the gear the displays show.
  vehiclekit::GearSelector lever = vehiclekit::GearSelector::Drive;
  bool ABS = false, ESP = false;
  bool Park = false;
  bool Headlights = false;
  vehiclekit::IndicatorMode indicators = vehiclekit::IndicatorMode::Off;

 protected:
  void start() override;
  void update() override;

 private:
  bool fuelSet_ = false;  ///< fuel holds a vehicle's starting fuel
  bool startedOnce_ = false;
};
