// The shipped gameplay scene, headless, through the app's own start-up for a level (--level 0
// --car N): the level banner goes after its seconds of play however early the player pauses; a
// control scheme chosen in one pause does not end the next one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game_run.h"
#include "game/gameplay/level_hud.h"
#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"

namespace {

namespace fs = std::filesystem;

class GameplayScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    data_ = fs::temp_directory_path() / ("curbline-gameplay-screen-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    run_.reset();
    fs::remove_all(data_);
  }
  test::GameRun& open(int car = 0) {
    run_.reset();
    fs::remove_all(data_);
    test::RunOptions o;
    o.level = 0;
    o.car = car;
    run_ = std::make_unique<test::GameRun>(data_, o);
    EXPECT_TRUE(run_->loaded());
    run_->frames(2);
    return *run_;
  }
  test::GameRun& run() { return *run_; }

  fs::path data_;
  std::unique_ptr<test::GameRun> run_;
};

// ---- The pause panel

TEST_F(GameplayScreen, TheLevelBannerGoesAfterItsSecondsOfPlayHoweverEarlyThePlayerPauses) {
  open();
  const float seconds = run().find("Canvas/Driving/Banner")->getComponent<LevelBanner>()->seconds;
  ASSERT_TRUE(run().shown("Canvas/Driving/Banner"));
  EXPECT_EQ(run().text("Canvas/Driving/Banner"), "LEVEL 1  First bay");
  const double start = run().engine().time().time();
  for (float at : {0.5f, 1.5f, 2.5f}) {  // three pauses within the banner's time
    ASSERT_TRUE(run().until([&] { return run().engine().time().time() - start >= at; }, 3.f));
    run().press("Canvas/Driving/Pause");
    run().frames(120);
    run().press("Canvas/Pause/Box/Resume");
    EXPECT_TRUE(run().shown("Canvas/Driving/Banner")) << "resumed at " << at << " s of play";
  }
  EXPECT_TRUE(run().until([&] { return !run().shown("Canvas/Driving/Banner"); }, seconds));
  EXPECT_NEAR(run().engine().time().time() - start, seconds, 0.1);
}

// A control scheme chosen in the pause panel returns to driving a second later. When the player
// has resumed and paused again within that second, the return belongs to the pause that has
// ended and must leave the new one alone.
TEST_F(GameplayScreen, AControlSchemeChosenInOnePauseDoesNotEndTheNext) {
  open();
  run().press("Canvas/Driving/Pause");
  run().press("Canvas/Pause/Box/Arrows");
  run().press("Canvas/Pause/Box/Resume");
  run().press("Canvas/Driving/Pause");
  run().frames(120);  // two seconds, with time standing still
  EXPECT_TRUE(run().shown("Canvas/Pause"));
  EXPECT_EQ(run().engine().time().timeScale(), 0.f);

  run().press("Canvas/Pause/Box/Tilt");  // and within one pause it returns as before
  EXPECT_TRUE(run().until([&] { return !run().shown("Canvas/Pause"); }, 2.f));
  EXPECT_EQ(run().engine().time().timeScale(), 1.f);
}

}  // namespace
