/*
 * Models the engine as a small state machine that step() advances once per time step. While the
 * engine is running, step() sets the rpm from the free-revving target, the clutch slip speed or
 * the wheels, and derives torque from that rpm. Turbo and boost are updated after the torque, so
 * their new levels count from the next step. Rpm, turbo and boost carry over between steps, while
 * the limiter and boosting flags are decided afresh in each.
 */
#include "vehiclekit/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace vehiclekit {

namespace {
// Lands exactly on the target instead of overshooting it. maxDelta must not be negative.
float approach(float value, float target, float maxDelta) {
  if (value < target) return std::min(target, value + maxDelta);
  return std::max(target, value - maxDelta);
}
constexpr float kTurboSpool = 25;     // boost units per second
constexpr float kBoostBurn = 20;      // amount per second while held
constexpr float kBoostRefill = 4;     // amount per second while not held
constexpr float kBoostRearm = 10;     // amount needed again after running dry
constexpr float kFreeRevRate = 6000;  // rpm per second with the clutch open
}  // namespace

Drivetrain::Drivetrain(const VehicleTuning& tuning)
    : t_(tuning), hasTurbo_(tuning.hasTurbo), hasBoost_(tuning.hasBoost) {
  // A new engine is already Running, so it begins at idle speed and not at zero.
  rpm_ = t_.idleRpm;
  boost_ = hasBoost_ ? kMaxBoost : 0;
}

void Drivetrain::toggleEngine() {
  if (state_ == EngineState::Running)
    stop();
  else if (state_ == EngineState::Off)
    start();
}

void Drivetrain::start() {
  if (state_ != EngineState::Off) return;
  state_ = t_.startDuration > 0 ? EngineState::Starting : EngineState::Running;
  startTimer_ = 0;
}

void Drivetrain::stop() {
  state_ = EngineState::Off;
}

float Drivetrain::step(float dt, float throttle, bool engaged, float wheelRpm, bool boostHeld) {
  throttle = std::clamp(throttle, 0.0f, 1.0f);
  limiter_ = false;
  boosting_ = false;

  if (state_ == EngineState::Starting) {
    startTimer_ += dt;
    // The rate is twice idle speed per second, so from standstill idle is reached in half a
    // second.
    rpm_ = approach(rpm_, t_.idleRpm, t_.idleRpm * 2 * dt);
    if (startTimer_ >= t_.startDuration) state_ = EngineState::Running;
  }
  // The start may have finished just above, in which case this same step already gives torque.
  if (state_ != EngineState::Running) {
    if (state_ == EngineState::Off) rpm_ = approach(rpm_, 0, 2000 * dt);
    turbo_ = approach(turbo_, 0, kTurboSpool * dt);
    // Boost refills with the engine off or starting too, and can rearm there.
    if (hasBoost_) {
      boost_ = std::min(kMaxBoost, boost_ + kBoostRefill * dt);
      if (boost_ >= kBoostRearm) boostEmpty_ = false;
    }
    return 0;
  }

  float torque = 0;
  if (!engaged) {
    // Full throttle with the clutch open aims at 85% of maxRpm: with idle 800 and maximum 6000
    // that is 5100, and half throttle gives 2950.
    const float freeTarget = t_.idleRpm + throttle * (t_.maxRpm * 0.85f - t_.idleRpm);
    rpm_ = approach(rpm_, freeTarget, kFreeRevRate * dt);
  } else {
    // Below the clutch's slip speed the engine holds its own speed and the clutch passes the
    // torque.
    const float slipRpm = t_.idleRpm + throttle * (t_.launchRpm - t_.idleRpm);
    // The slip speed rises with throttle from idleRpm to launchRpm. With 800 and 2000, half
    // throttle gives 1400: wheels at 600 leave the engine at 1400, wheels at 1800 pull it to 1800.
    const bool slipping = wheelRpm < slipRpm;
    rpm_ = slipping ? slipRpm : wheelRpm;
    if (rpm_ >= t_.maxRpm) {
      limiter_ = true;
      // At the limit throttle is ignored and the engine brakes, which brings the speed back down.
      torque = -t_.engineBrakeNm;
    } else {
      float scale = 1;
      if (hasTurbo_) scale += t_.turboTorqueGain * turbo_ / kMaxTurbo;
      if (hasBoost_ && boostHeld && !boostEmpty_ && throttle > 0) {
        boosting_ = true;
        // The gains add up and do not multiply: a turbo share of 0.3 and a boost gain of 0.4 give
        // 1.7.
        scale += t_.boostTorqueGain;
      }
      torque = throttle * torqueAt(t_, rpm_) * scale;
      // Engine braking fades in as throttle is released and grows with rpm. It is left out while
      // slipping, so an idling engine does not drag on a standing car.
      if (!slipping) torque -= (1 - throttle) * t_.engineBrakeNm * (rpm_ / t_.maxRpm);
    }
  }

  if (hasTurbo_) {
    // The turbo gets nothing up to 2000 rpm and its full share from 5000: at 3500 rpm and half
    // throttle the target is 7.5 of 30.
    const float spool = std::clamp((rpm_ - 2000) / 3000, 0.0f, 1.0f);
    turbo_ = approach(turbo_, kMaxTurbo * throttle * spool, kTurboSpool * dt);
  }
  if (hasBoost_) {
    boost_ = boosting_ ? std::max(0.0f, boost_ - kBoostBurn * dt)
                       : std::min(kMaxBoost, boost_ + kBoostRefill * dt);
    // After running dry, boost stays locked until it is back at 10, about 2.5 s at the refill
    // rate. Without the lock a held button would switch it on and off in quick turns.
    if (boost_ <= 0) boostEmpty_ = true;
    if (boost_ >= kBoostRearm) boostEmpty_ = false;
  }
  // Wheels can impose more than maxRpm. The limiter above has already seen the full value; this
  // caps what rpm() reports.
  rpm_ = std::min(rpm_, t_.maxRpm);
  return torque;
}

}  // namespace vehiclekit
