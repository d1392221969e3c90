// The shipped gameplay scene's end panels in a real window (run under xvfb-run; skipped without a
// display), at 1280x720 and 800x600: the failed panel says what the car hit, the complete panel
// shows the medals and what each was for or by how much it was missed, with the coins picked up,
// and its NEXT, RETRY and HOME each answer the keyboard, the pad, the mouse and a finger, one
// press one button, press after press. With CURBLINE_SCREENS_DIR set, the panels are saved there
// as failed-*.png, complete-*.png and complete-missed-*.png:
//
//   CURBLINE_SCREENS_DIR=docs/levels xvfb-run -a -s "-screen 0 1280x720x24"
//       build/tests/test_app --gtest_filter='*/EndingsWindow.*'   (one command line)
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_run.h"
#include "app/window_driver.h"
#include "game/gameplay/autopilot.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace {

namespace fs = std::filesystem;

class EndingsWindow : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    eng::setLogEcho(false);
    if (const char* dir = std::getenv("CURBLINE_SCREENS_DIR")) screens_ = dir;
    data_ = fs::temp_directory_path() / ("curbline-endings-window-" + std::to_string(::getpid()));
    fs::remove_all(data_);
  }
  void TearDown() override {
    pad_.reset();  // before the window, whose SDL it uses
    run_.reset();
    fs::remove_all(data_);
  }

  /// `level` in the garage's first car, in a hidden window of the case's size with a gamepad
  /// plugged in; empty when it runs, otherwise why the test is skipped.
  std::string open(int level) {
    test::RunOptions o;
    o.window = true;
    std::tie(o.width, o.height) = GetParam();
    o.level = level;
    o.car = 0;
    run_ = std::make_unique<test::GameRun>(data_, o);
    if (!run_->window() || !run_->window()->ok()) return "no OpenGL window on this display";
    EXPECT_TRUE(run_->loaded());
    pad_ = std::make_unique<test::VirtualPad>();
    if (!pad_->ok()) return std::string("SDL offers no virtual gamepad here: ") + SDL_GetError();
    run_->frames();
    return "";
  }
  test::GameRun& run() { return *run_; }
  Managers::GameManager& gm() { return *run().engine().findObjectOfType<Managers::GameManager>(); }
  void shot(const std::string& name) { run().window()->shot(screens_, name); }

  /// The autopilot on the level's route, or on `route` (in the level's frame), to its ending.
  void pilot(std::vector<RouteStep> route = {}) {
    Autopilot* pilot = startAutopilot(run().engine());
    if (!route.empty()) {
      const LevelData* data = gm().levelData();
      for (RouteStep& s : route) s.at = data->transform().transformPoint(s.at);
      pilot->setRoute(route);
    }
    eng::Ref<Autopilot> ref = pilot;
    ASSERT_TRUE(run().window()->until([&] { return ref.get() && ref->settled(); }));
  }
  /// A fresh ending of the level being played, to the panel that shows it.
  void endAgain(bool win) {
    ASSERT_TRUE(run().untilScene("GamePlay", 1.f));
    const std::string panel = win ? "Canvas/Complete" : "Canvas/Failed";
    ASSERT_FALSE(run().shown(panel));
    win ? gm().Complete() : gm().Fail();
    ASSERT_TRUE(run().until([&] { return run().shown(panel); }, 3.f));
  }
  /// The number of clicks of each named button during `press`; the panel goes with the scene
  /// load that a click starts, so the counts are read from listeners added before.
  std::vector<int> clicks(const std::vector<std::string>& buttons,
                          const std::function<void()>& press) {
    auto counts = std::make_shared<std::vector<int>>(buttons.size(), 0);
    for (std::size_t i = 0; i < buttons.size(); ++i)
      run().find(buttons[i])->getComponent<eng::Button>()->onClick().addListener([counts, i] {
        ++(*counts)[i];
      });
    press();
    return *counts;
  }
  /// The ways a player presses the button at `path`, besides its keys: the mouse and a finger.
  std::function<void()> click(const std::string& path) {
    return [this, path] { run().window()->click(run().find(path)); };
  }
  std::function<void()> tap(const std::string& path) {
    return [this, path] { run().window()->tap(run().find(path)); };
  }
  std::function<void()> key(SDL_Keycode k) {
    return [this, k] { run().window()->type(k); };
  }
  std::function<void()> button(SDL_GameControllerButton b) {
    return [this, b] { pad_->press(*run().window(), b); };
  }

  fs::path screens_, data_;
  std::unique_ptr<test::GameRun> run_;
  std::unique_ptr<test::VirtualPad> pad_;
};

RouteStep to(float x, float z, float speed) {
  return {RouteStep::Kind::Drive, {x, 0.f, z}, speed};
}

TEST_P(EndingsWindow, TheFailedPanelSaysWhatTheCarHitAndRetryAndHomeAnswerEveryPath) {
  if (const std::string skip = open(1); !skip.empty()) GTEST_SKIP() << skip;
  pilot({to(0, 9, 4), to(4, 16, 3), to(13.2f, 25, 3)});
  ASSERT_TRUE(run().shown("Canvas/Failed"));
  EXPECT_EQ(run().text("Canvas/Failed/Box/Reason"), "You hit the blue car");
  EXPECT_TRUE(run().shown("Canvas/Failed/Box/Reason"));
  shot("failed");

  const std::vector<std::string> buttons = {"Canvas/Failed/Box/Retry", "Canvas/Failed/Box/Home"};
  const struct {
    const char* way;
    std::function<void()> press;
    std::vector<int> clicked;
  } retries[] = {{"Enter", key(SDLK_RETURN), {1, 0}},
                 {"pad Y", button(SDL_CONTROLLER_BUTTON_Y), {1, 0}},
                 {"mouse", click(buttons[0]), {1, 0}},
                 {"finger", tap(buttons[0]), {1, 0}}};
  for (const auto& r : retries) {
    SCOPED_TRACE(r.way);
    EXPECT_EQ(clicks(buttons, r.press), r.clicked);
    endAgain(false);
    EXPECT_EQ(gm().currentLevel, 1) << "the same level again";
    EXPECT_FALSE(run().shown("Canvas/Failed/Box/Reason")) << "a failure nobody named";
  }
  EXPECT_EQ(clicks(buttons, button(SDL_CONTROLLER_BUTTON_B)), (std::vector<int>{0, 1}));
  EXPECT_TRUE(run().untilScene("MainMenu", 1.f));
}

TEST_P(EndingsWindow, TheCompletePanelShowsTheMedalsAndNextRetryAndHomeAnswerEveryPath) {
  if (const std::string skip = open(0); !skip.empty()) GTEST_SKIP() << skip;
  pilot();
  ASSERT_TRUE(run().shown("Canvas/Complete"));
  for (const char* medal : {"Time", "Precision", "Clean"})
    EXPECT_TRUE(run().shown(std::string("Canvas/Complete/Box/") + medal + "Medal")) << medal;
  EXPECT_EQ(run().text("Canvas/Complete/Box/CleanLine"), "no touches");
  EXPECT_EQ(run().text("Canvas/Complete/Box/Coins"), "Coins 3/3");
  EXPECT_EQ(run().text("Canvas/Complete/Box/TimePar"), "par: 0:18.0");
  shot("complete");

  const std::vector<std::string> buttons = {"Canvas/Complete/Box/Next", "Canvas/Complete/Box/Retry",
                                            "Canvas/Complete/Box/Home"};
  // RETRY plays the level just completed: level 0 stays level 0.
  const struct {
    const char* way;
    std::function<void()> press;
  } retries[] = {{"R", key(SDLK_r)},
                 {"pad X", button(SDL_CONTROLLER_BUTTON_X)},
                 {"mouse", click(buttons[1])},
                 {"finger", tap(buttons[1])}};
  for (const auto& r : retries) {
    SCOPED_TRACE(r.way);
    EXPECT_EQ(clicks(buttons, r.press), (std::vector<int>{0, 1, 0}));
    endAgain(true);
    EXPECT_EQ(gm().currentLevel, 1) << "completing level 0 again moved on to 1";
    EXPECT_TRUE(run().shown("Levels/L00"));
  }

  // A park 0.6 m beside the bay's centre misses PRECISION and says by how much.
  EXPECT_EQ(clicks(buttons, key(SDLK_r)), (std::vector<int>{0, 1, 0}));
  ASSERT_TRUE(run().untilScene("GamePlay", 1.f));
  pilot({to(0.6f, 26, 8), to(0.6f, 37, 3), to(0.6f, 40, 1.2f), {RouteStep::Kind::Park, {}, 0.f}});
  ASSERT_TRUE(run().shown("Canvas/Complete"));
  EXPECT_FALSE(run().shown("Canvas/Complete/Box/PrecisionMedal"));
  EXPECT_TRUE(run().shown("Canvas/Complete/Box/TimeMedal"));
  EXPECT_EQ(run().text("Canvas/Complete/Box/PrecisionLine").substr(0, 3), "0.6");
  EXPECT_NE(run().text("Canvas/Complete/Box/PrecisionLine").find(" m off centre"),
            std::string::npos);
  shot("complete-missed");

  const struct {
    const char* way;
    std::function<void()> press;
  } nexts[] = {{"Enter", key(SDLK_RETURN)},
               {"pad Y", button(SDL_CONTROLLER_BUTTON_Y)},
               {"mouse", click(buttons[0])},
               {"finger", tap(buttons[0])}};
  int level = 1;
  for (const auto& n : nexts) {
    SCOPED_TRACE(n.way);
    EXPECT_EQ(clicks(buttons, n.press), (std::vector<int>{1, 0, 0}));
    endAgain(true);
    EXPECT_EQ(gm().currentLevel, ++level) << "NEXT played the following level";
  }
  EXPECT_EQ(clicks(buttons, key(SDLK_h)), (std::vector<int>{0, 0, 1}));
  EXPECT_TRUE(run().untilScene("MainMenu", 1.f));
}

INSTANTIATE_TEST_SUITE_P(Sizes, EndingsWindow,
                         ::testing::Values(std::pair{1280, 720}, std::pair{800, 600}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& p) {
                           return std::to_string(p.param.first) + "x" +
                                  std::to_string(p.param.second);
                         });

}  // namespace
