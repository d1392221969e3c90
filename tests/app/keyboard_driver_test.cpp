// A person can park every classic level in every car with the keys alone: the keyboard driver
// (keyboard_driver.h), which sees the world a quarter of a second late and holds each key a tenth
// of a second at least, plays the level in a hidden window through SDL key events, as the window
// runtime takes them. It finishes within twice the time the autopilot takes on the same level and
// car, and its P pressed while the car still rolls over the bay never finishes the level: the
// level completes only with the car at rest. Runs under xvfb-run; skipped without a display.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/game_run.h"
#include "app/keyboard_driver.h"
#include "app/window_driver.h"
#include "game/gameplay/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/vehicle.h"
#include "support/temp_dir.h"

namespace {

constexpr int kCars = 5;
constexpr int kClassicLevels = 10;

/// What one run at the keyboard came to.
struct KeyRun {
  bool completed = false, failed = false;
  float seconds = 0;             ///< level time to the ending
  float hastyKmh = -1;           ///< the car's speed as P was pressed on the move
  bool endedBeforePark = false;  ///< the level ended before the P pressed at rest
  bool parkedOnTheMove = false;  ///< park engaged between the P on the move and the one at rest
  float endKmh = -1;             ///< the car's speed as the level ended
  double shortestHold = 1e9;     ///< seconds of the briefest key press
  std::string stuck;
};

class KeyboardDriver : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    eng::setLogEcho(false);
  }

  static vehiclekit::VehicleController& carOf(test::GameRun& run) {
    auto* gm = run.engine().findObjectOfType<Managers::GameManager>();
    return *gm->car->getComponentInChildren<vehiclekit::VehicleController>();
  }

  /// The autopilot's time on the level, headless, from a fresh data folder.
  float autopilotSeconds(int level, int car) {
    test::resetProcessState();
    test::RunOptions o;
    o.level = level;
    o.car = car;
    test::GameRun run(data_ / "autopilot", o);
    EXPECT_TRUE(run.loaded());
    Autopilot* pilot = startAutopilot(run.engine());
    run.until([&] { return pilot->result() != Autopilot::Result::Driving; }, 200.f);
    EXPECT_EQ(pilot->result(), Autopilot::Result::Completed)
        << Autopilot::resultName(pilot->result());
    return pilot->seconds();
  }

  /// The level at the keyboard, in a hidden window; empty `skip` when it could run.
  KeyRun keyboard(int level, int car, std::string& skip) {
    KeyRun r;
    test::resetProcessState();
    test::RunOptions o;
    o.window = true;
    o.width = 320, o.height = 180;
    o.level = level;
    o.car = car;
    test::GameRun run(data_ / "keys", o);
    if (!run.window() || !run.window()->ok()) {
      skip = "no OpenGL window on this display";
      return r;
    }
    EXPECT_TRUE(run.loaded());
    run.frames(1);  // the level's first frame puts the car on its start
    test::KeyboardDriver driver(run.engine(), [](const std::string& name, bool down) {
      const SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
      EXPECT_NE(code, SDLK_UNKNOWN) << name;
      test::WindowDriver::key(code, down);
    });
    auto* gm = run.engine().findObjectOfType<Managers::GameManager>();
    const LevelData* data = run.engine().findObjectOfType<LevelData>();
    vehiclekit::VehicleController& c = carOf(run);
    std::size_t pressesSeen = 0;
    int parkPresses = 0;
    for (int i = 0; i < 60 * 200 && !gm->levelEnded() && driver.stuck().empty(); ++i) {
      driver.frame();
      // The P presses made this frame, at the car's true speed.
      for (; pressesSeen < driver.presses().size(); ++pressesSeen)
        if (driver.presses()[pressesSeen].key == "p") {
          if (parkPresses++ == 0)
            r.hastyKmh = c.speedKmh();
          else
            r.endedBeforePark = gm->levelEnded();
        }
      run.frames(1);
      if (parkPresses == 1 && c.gearSelector() == vehiclekit::GearSelector::Park)
        r.parkedOnTheMove = true;
      if (gm->levelEnded()) r.endKmh = c.speedKmh();
    }
    r.stuck = driver.stuck();
    r.seconds = data->elapsed();
    r.completed =
        gm->completePanel && (run.until([&] { return gm->completePanel->activeSelf(); }, 3.f));
    r.failed = gm->failedPanel && gm->failedPanel->activeSelf();
    for (const auto& p : driver.presses()) {
      if (p.up >= 0) r.shortestHold = std::min(r.shortestHold, p.up - p.down);
    }
    return r;
  }

  test::TempDir data_{"curbline-keyboard"};
};

TEST_P(KeyboardDriver, ParksWithTheKeysAloneWithinTwiceTheAutopilotsTime) {
  const int level = GetParam() / kCars, car = GetParam() % kCars;
  const float pilot = autopilotSeconds(level, car);
  std::string skip;
  const KeyRun r = keyboard(level, car, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  std::printf("level %d car %d: keyboard %.1f s, autopilot %.1f s\n", level, car, r.seconds, pilot);
  EXPECT_EQ(r.stuck, "");
  EXPECT_TRUE(r.completed) << "keyboard " << r.seconds << " s, failed panel " << r.failed;
  EXPECT_FALSE(r.failed);
  EXPECT_LE(r.seconds, 2.f * pilot) << "the autopilot took " << pilot << " s";
  // P on the move: refused; the level completes only at rest, with the P pressed there.
  EXPECT_GT(r.hastyKmh, 2.f) << "P was never pressed on the move";
  EXPECT_FALSE(r.parkedOnTheMove) << "P at " << r.hastyKmh << " km/h engaged park";
  EXPECT_FALSE(r.endedBeforePark) << "P at " << r.hastyKmh << " km/h finished the level";
  EXPECT_GE(r.endKmh, 0.f);
  EXPECT_LT(r.endKmh, vehiclekit::VehicleController::kParkMaxKmh);
  // A player's fingers: every key held a tenth of a second at least.
  EXPECT_GE(r.shortestHold, test::KeyboardDriver::kMinHold - 1e-6);
}

INSTANTIATE_TEST_SUITE_P(, KeyboardDriver, ::testing::Range(0, kClassicLevels* kCars),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Level" + std::to_string(p.param / kCars) + "Car" +
                                  std::to_string(p.param % kCars);
                         });

}  // namespace
