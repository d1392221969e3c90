/// The engine of one vehicle: start/stop with a timed starting state, rpm from the wheels through a
/// slipping clutch, torque from the tuning's curve, rev limiter, engine braking, turbo and boost.
/// Plain value type; keeps a copy of the tuning values it needs. No Bullet types.
#pragma once

#include "platform/vehicle.h"  // EngineState
#include "vehiclekit/vehicle_tuning.h"

namespace vehiclekit {

class Drivetrain {
 public:
  explicit Drivetrain(const VehicleTuning& tuning);

  EngineState state() const { return state_; }
  bool running() const { return state_ == EngineState::Running; }
  /// Running -> Off, Off -> Starting (then Running after the start duration), Starting -> nothing.
  void toggleEngine();
  void start();  ///< Off -> Starting; otherwise nothing
  void stop();   ///< any state -> Off

  /// Advances the engine by dt. `engaged` is false while the clutch is open (gear change);
  /// `wheelRpm` is the engine speed the driven wheels impose through the current gear.
  /// `boostHeld` burns boost while there is some. Returns crankshaft torque (N m, + drives).
  float step(float dt, float throttle, bool engaged, float wheelRpm, bool boostHeld);

  float rpm() const { return rpm_; }
  bool limiterActive() const { return limiter_; }
  float turboBoost() const { return turbo_; }   ///< 0..30, 0 without a turbo
  float boostAmount() const { return boost_; }  ///< 0..100, 0 without boost
  bool boosting() const { return boosting_; }
  bool hasTurbo() const { return hasTurbo_; }
  bool hasBoost() const { return hasBoost_; }

  static constexpr float kMaxTurbo = 30;
  static constexpr float kMaxBoost = 100;

 private:
  VehicleTuning t_;
  bool hasTurbo_, hasBoost_;
  EngineState state_ = EngineState::Running;
  float startTimer_ = 0;
  float rpm_ = 0;
  bool limiter_ = false;
  float turbo_ = 0;
  float boost_ = 0;
  bool boosting_ = false;
  bool boostEmpty_ = false;  // after running dry, boost waits for a minimum refill
};

}  // namespace vehiclekit
