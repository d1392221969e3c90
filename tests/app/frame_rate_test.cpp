// A run's simulation does not depend on the frame rate: the autopilot drives shipped levels with
// frames far shorter than a fixed step, far longer, and uneven as a window's, and every run closes
// at the same step with the same inputs, result, time and transform hash as at 1/60 s. The levels
// hold what once followed frame time into the simulation: pendulums (9, 12), coins and resting
// cones (4), trains and cars sent by traffic zones (6, 7, 13), the gate's arm (14) and a countdown
// (10). Then the window runtime itself, at two frame rates, against the headless run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/driven_run.h"
#include "app/window_driver.h"
#include "app/window_runtime.h"
#include "platform/host/window.h"

namespace {

class FrameRate : public ::testing::TestWithParam<test::LevelCar> {};

TEST_P(FrameRate, TheRunClosesAtTheSameStepWithTheSameHash) {
  const test::LevelCar row = GetParam();
  test::DrivenRun base;
  test::driveLevel(base, row.level, row.car, {1.f / 60.f});
  ASSERT_TRUE(base.run);
  const struct {
    const char* what;
    std::vector<float> frames;
  } rates[] = {{"144 Hz", {1.f / 144.f}},
               {"21 Hz: two or three steps a frame", {1.f / 21.f}},
               {"uneven, as a window's", {0.016f, 0.021f, 0.004f, 0.033f, 0.0167f, 0.09f}}};
  for (const auto& rate : rates) {
    SCOPED_TRACE(rate.what);
    test::DrivenRun other;
    test::driveLevel(other, row.level, row.car, rate.frames);
    ASSERT_TRUE(other.run);
    EXPECT_EQ(other.run->end, base.run->end);
    EXPECT_EQ(other.run->steps.size(), base.run->steps.size());
    EXPECT_EQ(other.run->seconds, base.run->seconds);
    EXPECT_EQ(other.run->hash, base.run->hash);
    EXPECT_TRUE(other.run->steps == base.run->steps) << "the autopilot drove otherwise";
    EXPECT_TRUE(other.run->gears == base.run->gears);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameRate,
                         ::testing::Values(test::LevelCar{4, 0}, test::LevelCar{6, 0},
                                           test::LevelCar{7, 2}, test::LevelCar{9, 0},
                                           test::LevelCar{10, 0}, test::LevelCar{12, 0},
                                           test::LevelCar{13, 0}, test::LevelCar{14, 0}),
                         test::levelCarName);

// The countdown of a time-trial level that nobody drives runs out at the same step, and the failure
// it calls freezes the same scene, at any frame rate.
TEST(FrameRate, ACountdownRunsOutAtTheSameStep) {
  std::optional<app::Replay> base;
  for (const std::vector<float>& frames :
       {std::vector<float>{1.f / 60.f}, {1.f / 21.f}, {0.016f, 0.021f, 0.004f, 0.09f}}) {
    test::DrivenRun idle;
    test::runLevel(idle, 10, 0, frames, test::Driver::Nobody);
    ASSERT_TRUE(idle.run);
    EXPECT_EQ(idle.run->end, app::RunEnd::Failed);
    if (!base) {
      base = idle.run;
      continue;
    }
    EXPECT_EQ(idle.run->steps.size(), base->steps.size());
    EXPECT_EQ(idle.run->hash, base->hash);
  }
  EXPECT_EQ(base->steps.size(), 1501u) << "30 s of countdown, and the step that calls the failure";
}

// The shipped window runtime, with its wall clock, its pacer and every frame drawn, drives the
// first level (coins, the chase camera, the dashboard's needles, the park) to the same end as the
// headless run. Its 14 s of game time take 14 s here.
class WindowFrameRate : public ::testing::TestWithParam<int> {};

TEST_P(WindowFrameRate, AWindowedRunEndsAsTheHeadlessOne) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  constexpr int kLevel = 0, kCar = 0;
  test::DrivenRun headless;
  test::driveLevel(headless, kLevel, kCar, {1.f / 60.f});
  ASSERT_TRUE(headless.run);

  test::resetProcessState();
  const auto dataDir = test::freshDataDir("window-rate");
  app::Options o;
  o.level = kLevel;
  o.car = kCar;
  o.autopilot = true;
  o.maxFps = GetParam();
  o.dataDir = dataDir.string();
  o.screenshot = (dataDir / "end.png").string();  // taken as the level ends; the runtime returns
  std::optional<app::Replay> windowed;
  {
    app::GameApp game(o);
    render::WindowOptions w;
    w.width = 320, w.height = 180, w.hidden = true, w.vsync = false;
    auto window = render::makeWindow(game.engine(), w);
    if (!window) GTEST_SKIP() << "no OpenGL window on this display";
    ASSERT_TRUE(game.loadFirstScene());
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(app::runWindow(game, o, *window, app::StartupMarks{}), 0);
    ::testing::internal::GetCapturedStdout();
    if (game.recorder().closed()) windowed = *game.recorder().run();
  }
  std::filesystem::remove_all(dataDir);
  ASSERT_TRUE(windowed);
  EXPECT_EQ(windowed->end, app::RunEnd::Completed);
  EXPECT_EQ(windowed->steps.size(), headless.run->steps.size());
  EXPECT_EQ(windowed->hash, headless.run->hash);
  EXPECT_TRUE(windowed->steps == headless.run->steps);
}

INSTANTIATE_TEST_SUITE_P(MaxFps, WindowFrameRate, ::testing::Values(24, 0), [](const auto& p) {
  return p.param ? std::to_string(p.param) + "fps" : "uncapped";
});

}  // namespace
