// The time-trial countdown: the clock text, the limits, running out, and the process-wide state
// that outlives the scene.

#include <gtest/gtest.h>

#include <climits>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/timer.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/ui.h"

namespace {

using Managers::GameManager;
using Managers::Timer;
namespace keys = game::keys;

TEST(ClockText, ShowsMinutesAndSecondsOfTheTimeLeftPlusOne) {
  const std::pair<float, const char*> table[] = {
      {30.f, "00:31"},   {29.98f, "00:30"}, {29.01f, "00:30"}, {0.5f, "00:01"},
      {0.f, "00:01"},    {-0.01f, "00:00"}, {44.99f, "00:45"}, {59.f, "01:00"},
      {125.2f, "02:06"}, {5999.f, "100:00"}};
  for (auto [t, text] : table) EXPECT_EQ(Timer::clockText(t), text) << t;
}

class Countdown : public test::GameTest {
 protected:
  // The level is stored after the start but before gameplay loads, so the loaded scene begins on
  // it.
  void startLevel(int level) {
    start();
    h().prefs().setInt(keys::kCurrentLevel, level);
    loadGameplay();
  }
  std::string clock() { return get<eng::Text>("UI/Clock/Time")->text(); }
  GameManager& gm() { return *get<GameManager>("Level"); }
};

TEST_F(Countdown, LimitTableAndTheFirstCountingFrame) {
  const std::pair<int, float> table[] = {
      {10, 30.f}, {11, 35.f}, {12, 45.f}, {13, 45.f}, {14, 45.f}};
  for (auto [level, limit] : table) {
    SCOPED_TRACE(level);
    // The timer's values are static and survive a scene load, so without this reset a row would
    // begin with the clock of the row before.
    Timer::resetProcessStateForTests();
    startLevel(level);
    h().step();
    EXPECT_TRUE(active("UI/Clock"));
    EXPECT_TRUE(Timer::timerIsRunning);
    EXPECT_EQ(Timer::levelTime, limit);
    // The limit is set and the first 0.02 s frame is counted within the same step, so level 10
    // already stands at 29.98.
    EXPECT_FLOAT_EQ(Timer::timeRemaining, limit - 0.02f);
    EXPECT_EQ(clock(), Timer::clockText(limit - 0.02f));
  }
  // The loop ends on level 14, where 44.98 left shows as 00:45.
  EXPECT_EQ(clock(), "00:45");
}

TEST_F(Countdown, LevelTenRunsOutAfterThirtySecondsOfPlayAndFailsOnce) {
  startLevel(10);
  h().step();
  EXPECT_EQ(clock(), "00:30");
  // Thirty seconds at 0.02 s a frame take about 1500 frames, so the limit of 2000 leaves room
  // without letting a stuck clock run on for long.
  ASSERT_TRUE(h().stepUntil([&] { return Timer::timeRemaining <= 0.f; }, 2000));
  EXPECT_EQ(clock(), "00:00") << "the frame that reaches zero shows 00:00";
  EXPECT_FALSE(gm().levelEnded()) << "the failure comes on the next frame";
  EXPECT_NEAR(h().engine().time().time(), 30.0, 0.05);
  h().step();
  EXPECT_EQ(h().log().count("Time has run out!"), 1);
  EXPECT_TRUE(gm().levelEnded());
  EXPECT_FALSE(Timer::timerIsRunning);
  // The failure sets the time to exactly 0, even if the last counted frame went slightly below it.
  EXPECT_EQ(Timer::timeRemaining, 0.f);
  run(2.f);
  EXPECT_TRUE(active("UI/FailedPanel"));
  EXPECT_EQ(h().log().count("Time has run out!"), 1);
}

TEST_F(Countdown, APausedLevelKeepsItsTime) {
  startLevel(11);
  run(5.f);
  const float left = Timer::timeRemaining;
  gm().Pause();
  run(20.f);
  EXPECT_EQ(Timer::timeRemaining, left);
  gm().Resumegame();
  run(1.f);
  EXPECT_NEAR(Timer::timeRemaining, left - 1.f, 0.03f);
}

TEST_F(Countdown, CompletingStopsTheClockWhereItStood) {
  startLevel(12);
  run(3.f);
  gm().Complete();
  const float left = Timer::timeRemaining;
  // Sixty seconds exceed the level's whole 45 second limit, so a clock that was still running
  // would have failed the level by now.
  run(60.f);
  EXPECT_EQ(Timer::timeRemaining, left);
  EXPECT_EQ(h().log().count("Time has run out!"), 0);
  EXPECT_TRUE(active("UI/CompletePanel"));
}

// A classic level, and a stored level past the last one (a store edited by hand), are no
// time-trial levels.
TEST_F(Countdown, ALevelThatIsNoTimeTrialHidesTheClockAndIsNeverFailedByIt) {
  // 9 is the level just before the first time trial and 15 the one just after the last. INT_MAX
  // checks that a lookup by level copes with the extreme value.
  for (int level : {9, 15, INT_MAX}) {
    SCOPED_TRACE(level);
    Timer::resetProcessStateForTests();
    startLevel(level);
    h().step();
    EXPECT_FALSE(active("UI/Clock"));
    EXPECT_FALSE(Timer::timerIsRunning);
    run(60.f);
    EXPECT_FALSE(gm().levelEnded());
    // Only a level above 14 is logged as past the end; level 9 is an ordinary level and stays
    // silent.
    EXPECT_EQ(h().log().contains("past the last level; no countdown"), level > 14);
  }
}

TEST_F(Countdown, AClockLeftRunningGoesOnHiddenOnAnotherLevelAndDoesNothingAtZero) {
  for (int level : {3, 15}) {
    SCOPED_TRACE(level);
    Timer::resetProcessStateForTests();
    // Level 10 starts with 30 seconds, so after 20 seconds about 10 are left when the level
    // changes.
    startLevel(10);
    run(20.f);
    h().prefs().setInt(keys::kCurrentLevel, level);
    // Retry loads whatever level is stored, so writing the preference first turns it into a change
    // of level.
    gm().Retry();
    h().step(2);
    if (level <= 14) {
      ASSERT_TRUE(active("Levels/L" + std::to_string(level)));
    }
    EXPECT_FALSE(active("UI/Clock"));
    EXPECT_TRUE(Timer::timerIsRunning) << "another level neither stops nor resets it";
    EXPECT_LT(Timer::timeRemaining, 10.f);
    // Fifteen seconds outlast the less than ten that remain, so the hidden clock passes zero
    // within this run.
    run(15.f);
    EXPECT_LE(Timer::timeRemaining, 0.f);
    EXPECT_TRUE(Timer::timerIsRunning);
    EXPECT_EQ(h().log().count("Time has run out!"), 0);
    EXPECT_FALSE(gm().levelEnded());
  }
}

TEST_F(Countdown, TheNextTimeTrialLevelResetsTheClock) {
  startLevel(10);
  run(20.f);
  h().prefs().setInt(keys::kCurrentLevel, 14);
  gm().Retry();
  h().step(2);
  // The roughly 10 seconds left from level 10 are gone: the clock holds level 14's full limit less
  // one counted frame.
  EXPECT_FLOAT_EQ(Timer::timeRemaining, 45.f - 0.02f);
  EXPECT_EQ(clock(), "00:45");
}

}  // namespace
