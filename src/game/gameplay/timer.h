/// Managers::Timer, the countdown of the time-trial levels (10 to 14), counted in the fixed steps:
/// shows minutes and seconds and fails the level through the GameManager on the same object when
/// the time has run out; the limit is the level's own (its LevelData). Its state is process-wide
/// and outlives scenes, so a clock started on one level keeps running (hidden) on the next. Main
/// thread only.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace Managers {

class GameManager;

class Timer : public eng::Component {
 public:
  static constexpr int kFirstTimedLevel = 10;

  Timer() = default;
  static void reflect(eng::TypeBuilder<Timer>& t);

  /// The clock text for `t` seconds left: "{0:00}:{1:00}" of the minutes and seconds of t + 1.
  static std::string clockText(float t);
  /// The time limit of a time-trial level (10 and up), from the LevelData of its root; false for
  /// other levels and for one without a limit.
  bool limitFor(int level, float& seconds) const;

  // Shared by every instance for the life of the process.
  static inline float timeRemaining = 0.f;
  static inline float levelTime = 0.f;
  static inline bool timerIsRunning = false;
  /// Test only: back to the values of a fresh process.
  static void resetProcessStateForTests();

  eng::Ref<eng::Text> timeText;
  eng::Ref<eng::GameObject> timerObj;
  eng::Ref<GameManager> gameManager;

 protected:
  void awake() override;
  void start() override;
  void fixedUpdate() override;
};

}  // namespace Managers
