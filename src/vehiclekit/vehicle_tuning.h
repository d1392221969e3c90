/// Plain data that describes one vehicle: body, wheels, suspension, tyres, engine, gears, brakes,
/// steering and the performance bands the tuning promises. Copied by value; no Bullet types. The
/// stock tunings are files, assets/vehicles/<name>.json. Chassis frame: x right, y up, +z forward.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vehiclekit {

struct Vec3f {
  float x = 0, y = 0, z = 0;
};

struct WheelDef {
  Vec3f connection;      ///< suspension top point in the chassis frame (m)
  float radius = 0.3f;   ///< m
  float width = 0.2f;    ///< m
  float inertia = 1.0f;  ///< spin inertia (kg m^2)
  bool steered = false;
  bool driven = false;
  bool handbrake = false;      ///< the handbrake acts on this wheel
  float suspensionLength = 0;  ///< spring rest length (m); 0 uses the tuning's
};

struct TorquePoint {
  float rpm = 0;
  float torqueNm = 0;
};

struct VehicleTuning {
  std::string name;

  // Body. The collision box sits `shapeLiftY` above the centre of mass, which keeps the mass low.
  float massKg = 1200;
  Vec3f halfExtents{0.85f, 0.5f, 2.0f};  ///< collision box half sizes (m)
  float shapeLiftY = 0.3f;               ///< m

  /// Wheels come in left/right pairs per axle: [0] front left, [1] front right, [2] rear left...
  std::vector<WheelDef> wheels;

  // Suspension, per wheel.
  float suspensionRestLength = 0.3f;  ///< m
  float suspensionTravel = 0.15f;     ///< m either side of rest
  float springRate = 30000;           ///< N/m
  float damperCompression = 2500;     ///< N s/m
  float damperRelaxation = 3500;      ///< N s/m
  float maxSuspensionForce = 60000;   ///< N
  float antiRollFront = 15000;        ///< N/m of left/right travel difference
  float antiRollRear = 10000;         ///< N/m

  // Tyres.
  float gripPeak = 1.0f;     ///< friction coefficient at peak slip
  float gripLocked = 0.75f;  ///< fraction of the peak left at full lock or full spin
  float peakSlip = 0.12f;    ///< slip ratio where grip peaks
  float rollInfluence =
      0.1f;  ///< 1 = side forces act at the contact patch, 0 = at the centre of mass

  // Engine.
  float idleRpm = 800;
  float maxRpm = 6500;     ///< rev limiter
  float launchRpm = 2500;  ///< engine speed held by the slipping clutch at full throttle from rest
  std::vector<TorquePoint> torqueCurve;  ///< ascending rpm; linear between points
  float engineBrakeNm = 30;              ///< at maxRpm, scales with rpm
  float startDuration = 0.8f;            ///< s from the start request to a running engine

  // Gearbox.
  std::vector<float> forwardRatios;  ///< first forward gear first
  float reverseRatio = 3.5f;
  float finalDrive = 4.0f;
  float drivelineEfficiency = 0.9f;
  float shiftTime = 0.25f;  ///< s the clutch stays open during a gear change
  float upshiftRpm = 6000;
  float downshiftRpm = 2500;
  float maxReverseKmh = 25;  ///< drive fades out above this backwards speed

  // Brakes, per wheel.
  float brakeTorqueFront = 2200;  ///< N m
  float brakeTorqueRear = 1200;   ///< N m
  float handbrakeTorque = 3000;   ///< N m

  // Steering.
  float maxSteerLowDeg = 38;  ///< full lock at rest
  float maxSteerHighDeg = 8;  ///< full lock at `steerFadeKmh` and above
  float steerFadeKmh = 120;
  float steerRateDegPerS = 180;

  // Resistance.
  float dragArea = 0.7f;             ///< drag coefficient times frontal area (m^2)
  float rollingResistance = 0.012f;  ///< fraction of weight

  // Driver assists.
  /// Brake pressures ABS tries each step, from full (1) down, until the wheel stops locking.
  std::vector<float> absLevels{1.0f, 0.75f, 0.55f, 0.4f, 0.28f, 0.18f, 0.1f};
  /// Shares of the drive TCS tries, from full down, until the wheel stops spinning up.
  std::vector<float> tcsLevels{1.0f, 0.75f, 0.55f, 0.4f, 0.28f, 0.18f, 0.1f, 0.0f};
  /// Below this speed with nothing driving (no pedal, no creep) the car brakes gently to a stop,
  /// at coastStopDecel.
  float coastStopSpeed = 2.0f;  ///< m/s
  float coastStopDecel = 2.5f;  ///< m/s^2

  // Parking speed. Keys and on-screen buttons are on or off, so the vehicle eases what they ask
  // for in and out; sticks, triggers, the on-screen wheel, tilt and AI drivers act as given.
  float throttleRampInS = 0.5f;   ///< s for an on/off pedal from released to full
  float throttleRampOutS = 0.2f;  ///< s from full back to released
  float steerRampInS = 0.3f;      ///< s for on/off steering from centre to full lock
  float steerRampOutS = 0.2f;     ///< s from full lock back to centre
  /// With D or R engaged, the engine running and no pedal, the automatic creeps at this pace
  /// (0: no creep), pulling with creepAccel from rest on the flat.
  float creepKmh = 6;
  float creepAccel = 1.5f;  ///< m/s^2
  /// Off the gas in D or R above creep speed, engine braking slows the car at this rate.
  float liftOffDecel = 3.5f;  ///< m/s^2

  // Extras read by the dashboard.
  bool hasTurbo = false;
  bool hasBoost = false;
  float turboTorqueGain = 0.25f;  ///< extra torque fraction at full turbo boost
  float boostTorqueGain = 0.5f;   ///< extra torque fraction while boost burns
  float startingFuel = 1000;

  // Performance the tuning promises; the tests hold every tuning to its own bands.
  float accel0to50MinS = 0, accel0to50MaxS = 0;  ///< s, full throttle from rest to 50 km/h
  float brake50to0MinM = 0, brake50to0MaxM = 0;  ///< m, full brake from 50 km/h
  float minTopSpeedKmh = 0;
};

/// Empty when the tuning can drive; otherwise one line naming the bad field and the fix.
std::string validateTuning(const VehicleTuning& tuning);

/// Engine torque at `rpm` from the curve, clamped to its end points; 0 for an empty curve.
float torqueAt(const VehicleTuning& tuning, float rpm);

/// Reads one tuning file: an object of the fields above, each range-checked, then validateTuning.
/// Fields left out keep the defaults of VehicleTuning; the name is the file's stem. False, with
/// "<file>: <key path>: <problem>" in `error`, for a file that cannot be read or is refused.
bool loadTuningFile(const std::filesystem::path& file, VehicleTuning& out, std::string& error);

/// The tuning called `name` (lower-case letters, digits and '_') from <assetsDir>/vehicles/, or
/// from the stock assets folder (findAssetsDir without --assets) when that file is not there.
bool loadStockTuning(const std::filesystem::path& assetsDir, std::string_view name,
                     VehicleTuning& out, std::string& error);
/// Every tuning file of <assetsDir>/vehicles/, by name; a refused file is logged and left out.
std::vector<VehicleTuning> loadStockTunings(const std::filesystem::path& assetsDir);

/// The same from the stock assets folder (findAssetsDir without --assets), for code without an
/// engine. A refused file logs its "VEHICLE:" line: stockTuning returns false, and the named
/// getters return a tuning with that name that validateTuning refuses.
bool stockTuning(std::string_view name, VehicleTuning& out);
std::vector<VehicleTuning> stockTunings();
VehicleTuning hatchbackTuning();
VehicleTuning sedanTuning();
VehicleTuning suvTuning();
VehicleTuning pickupTuning();
VehicleTuning sportsCarTuning();

}  // namespace vehiclekit
