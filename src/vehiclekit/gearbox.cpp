/*
 * Runs gear changes as a small timed state: changeGear() records the target, step() counts the
 * shift time and then engages it, and ratio() gives 0 in between. autoShift() goes through
 * changeGear() too, so its shifts also need step() to finish.
 */
#include "vehiclekit/gearbox.h"

#include <algorithm>

namespace vehiclekit {

Gearbox::Gearbox(const VehicleTuning& t)
    : ratios_(t.forwardRatios),
      reverse_(t.reverseRatio),
      final_(t.finalDrive),
      shiftTime_(t.shiftTime),
      upRpm_(t.upshiftRpm),
      downRpm_(t.downshiftRpm) {}

void Gearbox::changeGear(int target) {
  // Cleared before the early return below, so asking for gear 0 from park still releases it.
  park_ = false;
  target = std::clamp(target, -1, forwardGearCount() - 1);
  if (!changing_ && target == gear_) return;
  target_ = target;
  changing_ = true;
  timer_ = 0;
  if (shiftTime_ <= 0) step(0);
}

void Gearbox::engagePark() {
  park_ = true;
  changing_ = false;
  gear_ = target_ = 0;
  timer_ = 0;
}

GearSelector Gearbox::selector() const {
  if (park_) return GearSelector::Park;
  return targetGear() < 0 ? GearSelector::Reverse : GearSelector::Drive;
}

float Gearbox::ratioOf(int gear) const {
  if (gear < 0) return -reverse_ * final_;
  return ratios_[std::min<size_t>(gear, ratios_.size() - 1)] * final_;
}

float Gearbox::ratio() const {
  return changing_ || park_ ? 0.0f : ratioOf(gear_);
}

void Gearbox::step(float dt) {
  if (!changing_) return;
  timer_ += dt;
  if (timer_ >= shiftTime_ - 1e-4f) {  // summed fixed steps fall a hair short
    gear_ = target_;
    changing_ = false;
  }
}

void Gearbox::autoShift(float wheelRpm) {
  // Leaving a running change alone matters: changeGear() would restart its timer.
  if (changing_ || park_ || gear_ < 0) return;
  if (wheelRpm > upRpm_ && gear_ + 1 < forwardGearCount()) {
    changeGear(gear_ + 1);
  } else if (gear_ > 0 && wheelRpm < downRpm_) {
    // Only drop when the lower gear would not send the engine straight back over the shift point.
    const float lowerRpm = wheelRpm * ratioOf(gear_ - 1) / ratioOf(gear_);
    // The margin stops hunting between gears: with upRpm_ at 6000, the lower gear must give under
    // 5100.
    if (lowerRpm < upRpm_ * 0.85f) changeGear(gear_ - 1);
  }
}

}  // namespace vehiclekit
