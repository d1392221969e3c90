/*
 * Decides whether a tuning can be driven and looks up engine torque on its curve, without keeping
 * state or changing the tuning. validateTuning goes through the fields in a fixed order and
 * returns at the first rule that fails, so several mistakes show up one at a time; an empty string
 * means that no check failed. torqueAt interpolates linearly and relies on the ascending curve
 * that validateTuning demands. loadTuningFile runs validateTuning after reading a file, so rules
 * that compare one field with another belong here.
 */
#include "vehiclekit/vehicle_tuning.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace vehiclekit {

namespace {

// The isfinite test is what refuses infinity, which would pass as greater than 0.
bool finitePositive(float v) {
  return std::isfinite(v) && v > 0;
}

// Looks for a neighbouring pair where the first is less than or equal to the second, so a repeated
// level fails too: 1, 0.75, 0.75 is refused. An empty list passes, which is why the callers test
// for empty first.
bool descending(const std::vector<float>& levels) {
  return std::adjacent_find(levels.begin(), levels.end(), std::less_equal<float>()) == levels.end();
}

}  // namespace

std::string validateTuning(const VehicleTuning& t) {
  const std::string who = "VEHICLE: tuning '" + t.name + "': ";
  if (!finitePositive(t.massKg)) return who + "massKg must be > 0";
  if (!finitePositive(t.halfExtents.x) || !finitePositive(t.halfExtents.y) ||
      !finitePositive(t.halfExtents.z))
    return who + "halfExtents must all be > 0";
  if (t.wheels.size() < 2 || t.wheels.size() % 2 != 0)
    return who + "wheels must be left/right pairs (2, 4, 6... entries), got " +
           std::to_string(t.wheels.size());
  bool anyDriven = false;
  for (size_t i = 0; i < t.wheels.size(); ++i) {
    const WheelDef& w = t.wheels[i];
    if (!finitePositive(w.radius) || !finitePositive(w.inertia) || !finitePositive(w.width))
      return who + "wheel " + std::to_string(i) + " needs radius, width and inertia > 0";
    if (!std::isfinite(w.suspensionLength) || w.suspensionLength < 0)
      return who + "wheel " + std::to_string(i) +
             " suspensionLength must be > 0 (or 0 for the tuning's rest length)";
    anyDriven = anyDriven || w.driven;
  }
  if (!anyDriven) return who + "at least one wheel must be driven";
  if (!finitePositive(t.suspensionRestLength) || !finitePositive(t.springRate) ||
      !finitePositive(t.maxSuspensionForce) || t.suspensionTravel < 0)
    return who + "suspension rest length, spring rate and max force must be > 0";
  if (t.damperCompression < 0 || t.damperRelaxation < 0 || t.antiRollFront < 0 ||
      t.antiRollRear < 0)
    return who + "dampers and anti-roll rates must be >= 0";
  // gripLocked is tested as not-in-range, so a NaN, which fails both comparisons, is refused as
  // well.
  if (!finitePositive(t.gripPeak) || !finitePositive(t.peakSlip) || t.peakSlip >= 1 ||
      !(t.gripLocked > 0 && t.gripLocked <= 1))
    return who + "gripPeak > 0, 0 < peakSlip < 1 and 0 < gripLocked <= 1 are required";
  if (!finitePositive(t.idleRpm) || !(t.maxRpm > t.idleRpm) || t.launchRpm < t.idleRpm ||
      t.launchRpm > t.maxRpm)
    return who + "need 0 < idleRpm <= launchRpm <= maxRpm and idleRpm < maxRpm";
  if (t.torqueCurve.empty()) return who + "torqueCurve needs at least one point";
  for (size_t i = 0; i < t.torqueCurve.size(); ++i) {
    if (!std::isfinite(t.torqueCurve[i].torqueNm) || t.torqueCurve[i].torqueNm < 0)
      return who + "torqueCurve torque must be >= 0";
    // Strictly ascending, because torqueAt divides by the rpm gap between neighbours and two equal
    // speeds would make that gap 0.
    if (i > 0 && !(t.torqueCurve[i].rpm > t.torqueCurve[i - 1].rpm))
      return who + "torqueCurve rpm values must ascend";
  }
  if (t.forwardRatios.empty()) return who + "forwardRatios needs at least one gear";
  for (float r : t.forwardRatios)
    if (!finitePositive(r)) return who + "forwardRatios must all be > 0";
  if (!finitePositive(t.reverseRatio) || !finitePositive(t.finalDrive) ||
      !(t.drivelineEfficiency > 0 && t.drivelineEfficiency <= 1))
    return who + "reverseRatio, finalDrive > 0 and 0 < drivelineEfficiency <= 1 are required";
  if (t.shiftTime < 0 || t.startDuration < 0) return who + "shiftTime and startDuration >= 0";
  if (!(t.upshiftRpm > t.downshiftRpm)) return who + "upshiftRpm must exceed downshiftRpm";
  if (!finitePositive(t.maxReverseKmh)) return who + "maxReverseKmh must be > 0";
  if (t.brakeTorqueFront < 0 || t.brakeTorqueRear < 0 || t.handbrakeTorque < 0)
    return who + "brake torques must be >= 0";
  if (!finitePositive(t.maxSteerLowDeg) || t.maxSteerLowDeg >= 80 || t.maxSteerHighDeg < 0 ||
      t.maxSteerHighDeg > t.maxSteerLowDeg || !finitePositive(t.steerFadeKmh) ||
      !finitePositive(t.steerRateDegPerS))
    return who + "steering: 0 <= maxSteerHighDeg <= maxSteerLowDeg < 80, fade and rate > 0";
  if (t.dragArea < 0 || t.rollingResistance < 0) return who + "dragArea, rollingResistance >= 0";
  // The first level is what the pedal asks for, so ABS starts from full pressure.
  if (t.absLevels.empty() || t.absLevels.front() != 1 || !descending(t.absLevels))
    return who + "absLevels must start at 1 (full pressure) and fall step by step";
  // Unlike absLevels, this list may start below 1; only the strict fall is required.
  if (t.tcsLevels.empty() || !descending(t.tcsLevels))
    return who + "tcsLevels must fall step by step";
  if (t.coastStopSpeed < 0 || t.coastStopDecel < 0)
    return who + "coastStopSpeed and coastStopDecel must be >= 0";
  // isfinite is needed beside the sign test, since NaN < 0 is false and would let a NaN through.
  for (float v : {t.throttleRampInS, t.throttleRampOutS, t.steerRampInS, t.steerRampOutS,
                  t.creepKmh, t.creepAccel, t.liftOffDecel})
    if (!std::isfinite(v) || v < 0)
      return who + "the ramps, creepKmh, creepAccel and liftOffDecel must be >= 0";
  return {};
}

float torqueAt(const VehicleTuning& t, float rpm) {
  const auto& c = t.torqueCurve;
  if (c.empty()) return 0;
  // Settles speeds at or below the first point, so the loop can start at 1 and look back at i - 1.
  if (rpm <= c.front().rpm) return c.front().torqueNm;
  for (size_t i = 1; i < c.size(); ++i) {
    if (rpm <= c[i].rpm) {
      // a is the share of the way from the previous point to this one: between (1000 rpm, 100 Nm)
      // and (3000 rpm, 200 Nm), 2500 rpm gives a = 0.75 and so 175 Nm.
      const float a = (rpm - c[i - 1].rpm) / (c[i].rpm - c[i - 1].rpm);
      return c[i - 1].torqueNm + a * (c[i].torqueNm - c[i - 1].torqueNm);
    }
  }
  return c.back().torqueNm;
}

}  // namespace vehiclekit
