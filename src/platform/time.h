/// Game time. The engine's frame function advances it; game code only reads it and sets the
/// time scale. Scaled time stands still while the scale is 0, and so do the fixed steps.
#pragma once

namespace eng {

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;
  static constexpr float kMaxDeltaTime =
      0.25f;  ///< longer frames are clamped (debugger, load hitch)
  /// Fixed steps one frame runs at most (a time scale above 1 multiplies the clamped delta);
  /// scaled time past them is dropped. 16 steps cover the largest delta at time scale 1.
  static constexpr int kMaxFixedStepsPerFrame = 16;

  /// Scaled frame delta; inside a fixed step, the fixed step length.
  float deltaTime() const { return inFixedStep_ ? kFixedDeltaTime : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float fixedDeltaTime() const { return kFixedDeltaTime; }
  /// Scaled seconds since the engine started.
  double time() const { return time_; }
  /// Scaled seconds of the fixed steps run so far (their count times the step): inside a step, the
  /// time at which it began. Unlike time(), it does not depend on how frames cut the steps up, so
  /// whatever the simulation reads of the clock is read from here.
  double fixedTime() const { return fixedTime_; }
  /// True while a fixed step runs (fixed update, the physics step and its contact callbacks).
  bool inFixedStep() const { return inFixedStep_; }
  /// Unscaled seconds since the engine started.
  double realtimeSinceStartup() const { return unscaledTime_; }
  long frameCount() const { return frameCount_; }

  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale) { timeScale_ = scale < 0.f ? 0.f : scale; }

 private:
  friend class Engine;
  float deltaTime_ = 0.f;
  float unscaledDeltaTime_ = 0.f;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  double fixedAccumulator_ = 0.0;
  double fixedTime_ = 0.0;
  float timeScale_ = 1.f;
  long frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace eng
