#include "vehiclekit/vehicle_tuning.h"

#include <cmath>
#include <string>

namespace vehiclekit {

namespace {

enum class Drive { Front, Rear, All };

/// Four wheels, left/right pairs, the front axle ahead of the centre of mass (forward is +z).
std::vector<WheelDef> fourWheels(float halfTrack, float wheelbase, float frontBias, float y,
                                 float radius, float width, float inertia, Drive drive) {
  const float frontZ = wheelbase * frontBias;
  const float rearZ = -wheelbase * (1.0f - frontBias);
  std::vector<WheelDef> wheels(4);
  for (int i = 0; i < 4; ++i) {
    WheelDef& w = wheels[i];
    const bool front = i < 2;
    const bool left = (i % 2) == 0;
    w.connection = {left ? -halfTrack : halfTrack, y, front ? frontZ : rearZ};
    w.radius = radius;
    w.width = width;
    w.inertia = inertia;
    w.steered = front;
    w.driven = drive == Drive::All || (front ? drive == Drive::Front : drive == Drive::Rear);
    w.handbrake = !front;
  }
  return wheels;
}

bool finitePositive(float v) {
  return std::isfinite(v) && v > 0;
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
  return {};
}

float torqueAt(const VehicleTuning& t, float rpm) {
  const auto& c = t.torqueCurve;
  if (c.empty()) return 0;
  if (rpm <= c.front().rpm) return c.front().torqueNm;
  for (size_t i = 1; i < c.size(); ++i) {
    if (rpm <= c[i].rpm) {
      const float a = (rpm - c[i - 1].rpm) / (c[i].rpm - c[i - 1].rpm);
      return c[i - 1].torqueNm + a * (c[i].torqueNm - c[i - 1].torqueNm);
    }
  }
  return c.back().torqueNm;
}

VehicleTuning hatchbackTuning() {
  VehicleTuning t;
  t.name = "hatchback";
  t.massKg = 1150;
  t.halfExtents = {0.84f, 0.45f, 1.98f};
  t.shapeLiftY = 0.25f;
  t.wheels = fourWheels(0.74f, 2.50f, 0.45f, -0.05f, 0.30f, 0.19f, 0.9f, Drive::Front);
  t.suspensionRestLength = 0.30f;
  t.suspensionTravel = 0.14f;
  t.springRate = 28000;
  t.damperCompression = 2300;
  t.damperRelaxation = 3200;
  t.antiRollFront = 16000;
  t.antiRollRear = 12000;
  t.gripPeak = 1.0f;
  t.idleRpm = 800;
  t.maxRpm = 6500;
  t.launchRpm = 2800;
  t.torqueCurve = {{800, 95}, {2000, 122}, {4000, 140}, {5500, 130}, {6500, 108}};
  t.forwardRatios = {3.45f, 1.95f, 1.30f, 0.98f, 0.80f};
  t.reverseRatio = 3.3f;
  t.finalDrive = 4.1f;
  t.upshiftRpm = 6100;
  t.downshiftRpm = 2300;
  t.brakeTorqueFront = 1600;
  t.brakeTorqueRear = 800;
  t.handbrakeTorque = 1800;
  t.maxSteerLowDeg = 38;
  t.maxSteerHighDeg = 7;
  t.dragArea = 1.10f;
  t.accel0to50MinS = 3.2f;
  t.accel0to50MaxS = 5.2f;
  t.brake50to0MinM = 9.0f;
  t.brake50to0MaxM = 12.5f;
  t.minTopSpeedKmh = 140;
  return t;
}

VehicleTuning sedanTuning() {
  VehicleTuning t;
  t.name = "sedan";
  t.massKg = 1450;
  t.halfExtents = {0.90f, 0.45f, 2.35f};
  t.shapeLiftY = 0.25f;
  t.wheels = fourWheels(0.78f, 2.80f, 0.47f, -0.05f, 0.32f, 0.21f, 1.1f, Drive::Front);
  t.suspensionRestLength = 0.30f;
  t.suspensionTravel = 0.14f;
  t.springRate = 32000;
  t.damperCompression = 2600;
  t.damperRelaxation = 3600;
  t.antiRollFront = 18000;
  t.antiRollRear = 14000;
  t.gripPeak = 1.0f;
  t.idleRpm = 750;
  t.maxRpm = 6500;
  t.launchRpm = 2600;
  t.torqueCurve = {{750, 150}, {2000, 210}, {4000, 240}, {5500, 225}, {6500, 190}};
  t.forwardRatios = {3.6f, 2.1f, 1.4f, 1.05f, 0.85f, 0.70f};
  t.reverseRatio = 3.4f;
  t.finalDrive = 3.9f;
  t.upshiftRpm = 6000;
  t.downshiftRpm = 2200;
  t.brakeTorqueFront = 2200;
  t.brakeTorqueRear = 1100;
  t.handbrakeTorque = 2200;
  t.maxSteerLowDeg = 36;
  t.maxSteerHighDeg = 6;
  t.dragArea = 1.20f;
  t.accel0to50MinS = 3.0f;
  t.accel0to50MaxS = 5.0f;
  t.brake50to0MinM = 9.5f;
  t.brake50to0MaxM = 13.0f;
  t.minTopSpeedKmh = 150;
  return t;
}

VehicleTuning suvTuning() {
  VehicleTuning t;
  t.name = "suv";
  t.massKg = 1900;
  t.halfExtents = {0.95f, 0.62f, 2.30f};
  t.shapeLiftY = 0.40f;
  t.wheels = fourWheels(0.82f, 2.75f, 0.48f, -0.05f, 0.36f, 0.24f, 1.6f, Drive::All);
  t.suspensionRestLength = 0.36f;
  t.suspensionTravel = 0.18f;
  t.springRate = 38000;
  t.damperCompression = 3200;
  t.damperRelaxation = 4400;
  t.antiRollFront = 30000;
  t.antiRollRear = 24000;
  t.gripPeak = 0.95f;
  t.rollInfluence = 0.08f;
  t.idleRpm = 750;
  t.maxRpm = 6000;
  t.launchRpm = 2400;
  t.torqueCurve = {{750, 190}, {1800, 270}, {3500, 300}, {5000, 280}, {6000, 230}};
  t.forwardRatios = {4.0f, 2.3f, 1.5f, 1.1f, 0.88f, 0.72f};
  t.reverseRatio = 3.8f;
  t.finalDrive = 3.7f;
  t.upshiftRpm = 5600;
  t.downshiftRpm = 2100;
  t.brakeTorqueFront = 3200;
  t.brakeTorqueRear = 1700;
  t.handbrakeTorque = 3000;
  t.maxSteerLowDeg = 35;
  t.maxSteerHighDeg = 6;
  t.dragArea = 1.40f;
  t.accel0to50MinS = 2.4f;
  t.accel0to50MaxS = 4.0f;
  t.brake50to0MinM = 9.5f;
  t.brake50to0MaxM = 13.5f;
  t.minTopSpeedKmh = 130;
  return t;
}

VehicleTuning pickupTuning() {
  VehicleTuning t;
  t.name = "pickup";
  t.massKg = 2100;
  t.halfExtents = {0.98f, 0.60f, 2.65f};
  t.shapeLiftY = 0.38f;
  t.wheels = fourWheels(0.84f, 3.20f, 0.45f, -0.05f, 0.37f, 0.25f, 1.8f, Drive::Rear);
  t.suspensionRestLength = 0.36f;
  t.suspensionTravel = 0.18f;
  t.springRate = 42000;
  t.damperCompression = 3400;
  t.damperRelaxation = 4800;
  t.antiRollFront = 30000;
  t.antiRollRear = 20000;
  t.gripPeak = 0.9f;
  t.rollInfluence = 0.08f;
  t.idleRpm = 700;
  t.maxRpm = 5200;
  t.launchRpm = 2000;
  t.torqueCurve = {{700, 230}, {1600, 330}, {2800, 360}, {4200, 320}, {5200, 250}};
  t.forwardRatios = {4.2f, 2.4f, 1.5f, 1.0f, 0.78f};
  t.reverseRatio = 4.0f;
  t.finalDrive = 3.9f;
  t.upshiftRpm = 4800;
  t.downshiftRpm = 1800;
  t.brakeTorqueFront = 3400;
  t.brakeTorqueRear = 1900;
  t.handbrakeTorque = 3200;
  t.maxSteerLowDeg = 34;
  t.maxSteerHighDeg = 6;
  t.dragArea = 1.50f;
  t.accel0to50MinS = 3.0f;
  t.accel0to50MaxS = 5.0f;
  t.brake50to0MinM = 10.0f;
  t.brake50to0MaxM = 14.0f;
  t.minTopSpeedKmh = 110;
  return t;
}

VehicleTuning sportsCarTuning() {
  VehicleTuning t;
  t.name = "sports";
  t.massKg = 1400;
  t.halfExtents = {0.95f, 0.38f, 2.20f};
  t.shapeLiftY = 0.20f;
  t.wheels = fourWheels(0.80f, 2.60f, 0.55f, -0.05f, 0.33f, 0.26f, 1.2f, Drive::Rear);
  t.suspensionRestLength = 0.25f;
  t.suspensionTravel = 0.10f;
  t.springRate = 45000;
  t.damperCompression = 3200;
  t.damperRelaxation = 4400;
  t.antiRollFront = 24000;
  t.antiRollRear = 16000;
  t.gripPeak = 1.1f;
  t.idleRpm = 900;
  t.maxRpm = 7800;
  t.launchRpm = 3500;
  t.torqueCurve = {{900, 180}, {2500, 300}, {4500, 350}, {6500, 330}, {7800, 280}};
  t.forwardRatios = {3.2f, 2.2f, 1.6f, 1.25f, 1.0f, 0.82f};
  t.reverseRatio = 3.3f;
  t.finalDrive = 3.6f;
  t.upshiftRpm = 7400;
  t.downshiftRpm = 3000;
  t.shiftTime = 0.15f;
  t.brakeTorqueFront = 2800;
  t.brakeTorqueRear = 1600;
  t.handbrakeTorque = 2500;
  t.maxSteerLowDeg = 34;
  t.maxSteerHighDeg = 5;
  t.steerFadeKmh = 140;
  t.dragArea = 0.95f;
  t.hasTurbo = true;
  t.hasBoost = true;
  t.accel0to50MinS = 1.8f;
  t.accel0to50MaxS = 3.0f;
  t.brake50to0MinM = 8.5f;
  t.brake50to0MaxM = 11.5f;
  t.minTopSpeedKmh = 160;
  return t;
}

std::vector<VehicleTuning> stockTunings() {
  return {hatchbackTuning(), sedanTuning(), suvTuning(), pickupTuning(), sportsCarTuning()};
}

bool stockTuning(std::string_view name, VehicleTuning& out) {
  if (name == "hatchback")
    out = hatchbackTuning();
  else if (name == "sedan")
    out = sedanTuning();
  else if (name == "suv")
    out = suvTuning();
  else if (name == "pickup")
    out = pickupTuning();
  else if (name == "sports_car" || name == "sports")
    out = sportsCarTuning();
  else
    return false;
  return true;
}

}  // namespace vehiclekit
