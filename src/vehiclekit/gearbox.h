/// Gear selection of one vehicle: reverse is gear -1, forward gears count from 0, and park holds
/// the vehicle with no gear driving. A gear change is timed: the clutch stays open for the
/// tuning's shift time, then the target gear engages. Park engages at once and any gear change
/// leaves it. Automatic mode also picks reverse from the pedals; semi-automatic leaves direction
/// to the driver.
#pragma once

#include "platform/vehicle.h"  // GearSelector
#include "vehiclekit/vehicle_tuning.h"

namespace vehiclekit {

enum class GearMode {
  Automatic,      ///< forward gears shift by rpm; braking at rest selects reverse and back
  SemiAutomatic,  ///< forward gears shift by rpm; only changeGear() selects reverse or drive
};

class Gearbox {
 public:
  explicit Gearbox(const VehicleTuning& tuning);

  GearMode mode() const { return mode_; }
  void setMode(GearMode mode) { mode_ = mode; }

  int gear() const { return gear_; }  ///< -1 reverse, 0.. forward; the old gear during a change
  int forwardGearCount() const { return static_cast<int>(ratios_.size()); }
  bool isChangingGear() const { return changing_; }
  int targetGear() const { return changing_ ? target_ : gear_; }
  /// Starts a change to `target` (clamped to -1..forwardGearCount()-1), out of park first. A change
  /// already under way is retargeted and its timer restarts. Asking for the engaged gear while
  /// idle does nothing.
  void changeGear(int target);
  /// Park: at once, ending any change under way; the first forward gear stays selected beneath,
  /// so drive from park is immediate.
  void engagePark();
  bool inPark() const { return park_; }
  /// Park, reverse (a reverse gear engaged or under way) or drive.
  GearSelector selector() const;

  /// Signed overall ratio engine:wheel (negative in reverse); 0 while the clutch is open or in
  /// park.
  float ratio() const;
  float ratioOf(int gear) const;

  /// Advances a change under way.
  void step(float dt);
  /// Forward-gear shifting from the engine speed the wheels impose in the engaged gear.
  void autoShift(float wheelRpm);

 private:
  std::vector<float> ratios_;
  float reverse_, final_, shiftTime_, upRpm_, downRpm_;
  GearMode mode_ = GearMode::Automatic;
  int gear_ = 0;
  int target_ = 0;
  bool changing_ = false;
  bool park_ = false;
  float timer_ = 0;
};

}  // namespace vehiclekit
