// The shipped gameplay scene played in a real window (run under xvfb-run; skipped without a
// display), with input as the window runtime feeds it: SDL key events and the buttons of a gamepad
// plugged into SDL. Pause and resume share Escape and Start, and each press works one of them,
// press after press.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game_run.h"
#include "app/window_driver.h"
#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace {

namespace fs = std::filesystem;

class GameplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    eng::setLogEcho(false);
    data_ = fs::temp_directory_path() / ("curbline-gameplay-window-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    pad_.reset();  // before the window, whose SDL it uses
    run_.reset();
    fs::remove_all(data_);
  }

  /// Level 0 with garage car `car`, as --level 0 --car N start it, in a hidden window with a
  /// gamepad plugged in. Empty when it runs; otherwise why the test is skipped (no window, no pad).
  std::string open(int car) {
    pad_.reset();
    run_.reset();
    fs::remove_all(data_);
    test::RunOptions o;
    o.window = true;
    o.level = 0;
    o.car = car;
    eng::LogCapture log;
    run_ = std::make_unique<test::GameRun>(data_, o);
    if (!run_->window() || !run_->window()->ok()) return "no OpenGL window on this display";
    EXPECT_TRUE(run_->loaded());
    pad_ = std::make_unique<test::VirtualPad>();
    if (!pad_->ok()) return std::string("SDL offers no virtual gamepad here: ") + SDL_GetError();
    EXPECT_TRUE(run_->until([&] { return log.contains("RENDER: gamepad"); }, 1.f))
        << "the window did not take the pad";
    return "";
  }
  test::GameRun& run() { return *run_; }
  test::WindowDriver& window() { return *run_->window(); }
  test::VirtualPad& pad() { return *pad_; }
  eng::Button& button(const std::string& path) {
    eng::GameObject* o = run().find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o->getComponent<eng::Button>();
  }
  float timeScale() { return run().engine().time().timeScale(); }

  fs::path data_;
  std::unique_ptr<test::GameRun> run_;
  std::unique_ptr<test::VirtualPad> pad_;
};

TEST_F(GameplayWindow, EscapeAndStartPauseAndResumeTenTimesEachWithOneClickAPress) {
  if (const std::string skip = open(0); !skip.empty()) GTEST_SKIP() << skip;
  int pauses = 0, resumes = 0;
  button("Canvas/Driving/Pause").onClick().addListener([&] { ++pauses; });
  button("Canvas/Pause/Box/Resume").onClick().addListener([&] { ++resumes; });
  const struct {
    const char* name;
    std::function<void()> press;
  } ways[] = {{"Escape", [&] { window().type(SDLK_ESCAPE); }},
              {"Start", [&] { pad().press(window(), SDL_CONTROLLER_BUTTON_START); }}};
  for (const auto& way : ways)
    for (int i = 1; i <= 10; ++i) {
      SCOPED_TRACE(std::string(way.name) + " pause " + std::to_string(i));
      way.press();
      run().frames(2);
      EXPECT_TRUE(run().shown("Canvas/Pause"));
      EXPECT_FALSE(run().shown("Canvas/Driving"));
      EXPECT_EQ(timeScale(), 0.f);
      EXPECT_EQ(pauses - resumes, 1)
          << "the press clicked " << pauses << " pauses and " << resumes << " resumes";
      way.press();
      run().frames(2);
      EXPECT_FALSE(run().shown("Canvas/Pause"));
      EXPECT_TRUE(run().shown("Canvas/Driving"));
      EXPECT_EQ(timeScale(), 1.f);
      EXPECT_EQ(pauses, resumes);
    }
  EXPECT_EQ(pauses, 20);
}

}  // namespace
