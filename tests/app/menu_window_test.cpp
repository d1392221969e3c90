// The splash, every panel of the main menu and the road through a level in a real window (run
// under xvfb-run; skipped without a display), driven by synthetic SDL mouse clicks at the widgets'
// screen positions. With CURBLINE_SCREENS_DIR set, each screen is also saved there as splash-*.png,
// menu-*.png and play-*.png at 1280x720 and 800x600:
//
//   CURBLINE_SCREENS_DIR=docs/screens xvfb-run -a -s "-screen 0 1280x720x24"
//       build/tests/test_app --gtest_filter='*/MenuWindow.*'   (one command line)
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "app/game_run.h"
#include "app/level_road.h"
#include "game/menus/main_menu.h"
#include "platform/device.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class MenuWindow : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    eng::setLogEcho(false);
    MainMenu::resetForTests();
    if (const char* dir = std::getenv("CURBLINE_SCREENS_DIR")) screens_ = dir;
  }

  /// The game in a hidden window of the case's size, the clock at a fixed morning and `prepare`
  /// applied before the splash.
  std::unique_ptr<test::GameRun> open(std::function<void(eng::Engine&)> prepare = {}) {
    test::RunOptions o;
    o.window = true;
    std::tie(o.width, o.height) = GetParam();
    o.prepare = [prepare](eng::Engine& e) {
      eng::host(e).device().setNow({2026, 6, 15, 9, 0, 0});
      if (prepare) prepare(e);
    };
    auto run = std::make_unique<test::GameRun>(data_.path(), o);
    if (!run->window() || !run->window()->ok()) return nullptr;
    return run;
  }
  void shot(test::GameRun& run, const std::string& name) { run.window()->shot(screens_, name); }
  /// How far a loading bar drawn by scaling its fill across has come, 0 to 1; -1 without it.
  static float barFill(test::GameRun& run, const std::string& path) {
    const eng::GameObject* o = run.find(path);
    return o ? o->transform().localScale().x : -1.f;
  }
  /// The fill amount of the Image at `path`; -1 without one.
  static float fillAmount(test::GameRun& run, const std::string& path) {
    const eng::GameObject* o = run.find(path);
    const eng::Image* image = o ? o->getComponent<eng::Image>() : nullptr;
    return image ? image->fillAmount() : -1.f;
  }

  fs::path screens_;
  test::TempDir data_{"curbline-menu-window"};
};

TEST_P(MenuWindow, EveryPanelOpensAndClosesWithTheMouse) {
  auto run = open();
  if (!run) GTEST_SKIP() << "no OpenGL window on this display";
  ASSERT_TRUE(run->loaded());
  run->frames();  // the splash's first frame poses its bar at the start
  ASSERT_TRUE(run->until([&] { return barFill(*run, "Canvas/Loading/Track/Fill") >= 0.4f; }, 6.f));
  shot(*run, "splash");
  ASSERT_TRUE(run->untilScene("MainMenu", 6.5f));
  ASSERT_TRUE(run->untilDelivered(
      [&] { return run->find("Menu")->getComponent<MainMenu>()->isDataFetched; }));
  shot(*run, "menu");

  const struct {
    const char* open;
    const char* panel;
    const char* name;
    const char* close;
  } panels[] = {
      {"Canvas/Main/Settings", "Canvas/SettingsPanel", "menu-settings",
       "Canvas/SettingsPanel/Box/Close"},
      {"Canvas/Main/Quit", "Canvas/QuitPanel", "menu-quit", "Canvas/QuitPanel/Box/No"},
      {"Canvas/Main/MoreGames", "Canvas/MoreGamesPanel", "menu-more-games",
       "Canvas/MoreGamesPanel/Box/Close"},
      {"Canvas/Main/RateUs", "Canvas/RateUsPanel", "menu-rate-us", "Canvas/RateUsPanel/Box/Close"},
      {"Canvas/Main/Privacy", "Canvas/PrivacyPanel", "menu-privacy",
       "Canvas/PrivacyPanel/Box/Close"},
      {"Canvas/Main/DailyReward", "Canvas/RewardPanel", "menu-daily-reward",
       "Canvas/RewardPanel/Box/Claim"},
  };
  for (const auto& p : panels) {
    SCOPED_TRACE(p.name);
    run->press(p.open);
    ASSERT_TRUE(run->shown(p.panel));
    shot(*run, p.name);
    run->press(p.close);
    EXPECT_FALSE(run->shown(p.panel));
    EXPECT_TRUE(run->shown("Canvas/Main"));
  }
  EXPECT_EQ(run->text("Canvas/Main/Coins/Value"), "100") << "the claim paid";
  run->press("Canvas/Main/DailyReward");
  EXPECT_TRUE(run->shown("Canvas/NotReady"));
  shot(*run, "menu-reward-not-ready");

  run->press("Canvas/Main/Play");
  ASSERT_TRUE(run->shown("Canvas/ModeLoading"));
  ASSERT_TRUE(
      run->until([&] { return fillAmount(*run, "Canvas/ModeLoading/Bar/Fill") >= 0.3f; }, 3.f));
  shot(*run, "menu-mode-loading");
  ASSERT_TRUE(run->until([&] { return run->shown("Canvas/ModeSelection"); }, 4.f));
  shot(*run, "menu-mode-selection");
  run->press("Canvas/ModeSelection/Box/TimeTrial");
  EXPECT_FALSE(run->shown("Canvas/TimeTrialLevels")) << "the lock takes the click";
  run->press("Canvas/ModeSelection/Box/Classic");
  ASSERT_TRUE(run->shown("Canvas/ClassicLevels"));
  shot(*run, "menu-classic-levels");
  run->press("Canvas/ClassicLevels/Box/Level3/Button");
  EXPECT_TRUE(run->shown("Canvas/ClassicLevels")) << "a locked level takes no click";
  run->press("Canvas/BackClassic");
  run->press("Canvas/BackModeSel");
  EXPECT_FALSE(run->shown("Canvas/ModeSelection"));

  run->press("Canvas/Main/Showroom");
  // A windowed run switches as soon as the worker has parsed the showroom, which on a busy machine
  // can be within the frames of the click itself; until then the overlay covers the menu.
  if (run->scene() == "MainMenu") {
    EXPECT_TRUE(run->shown("Canvas/ShowroomLoading"));
    shot(*run, "menu-showroom-loading");
  }
  EXPECT_TRUE(run->untilDelivered([&] { return run->scene() == "Train Selection"; }));
}

TEST_P(MenuWindow, TheTimeTrialOpensOnceClassicLevelTenIsDone) {
  auto run = open([](eng::Engine& e) {
    for (int level = 1; level <= 12; ++level)
      e.prefs().setInt("UnlockedLevel" + std::to_string(level), 1);
    e.prefs().setInt("ModeLoadingAdShown", 1);
  });
  if (!run) GTEST_SKIP() << "no OpenGL window on this display";
  ASSERT_TRUE(run->untilScene("MainMenu", 6.5f));
  run->press("Canvas/Main/Play");
  ASSERT_TRUE(run->shown("Canvas/ModeSelection"));
  EXPECT_FALSE(run->shown("Canvas/ModeSelection/Box/TimeTrialLock"));
  run->press("Canvas/ModeSelection/Box/TimeTrial");
  ASSERT_TRUE(run->shown("Canvas/TimeTrialLevels"));
  EXPECT_FALSE(run->shown("Canvas/TimeTrialLevels/Box/Level12/Lock"));
  EXPECT_TRUE(run->shown("Canvas/TimeTrialLevels/Box/Level13/Lock"));
  shot(*run, "menu-time-trial-levels");
}

// The road of a level with the mouse alone: the garage, the level with its pause panel, the
// autopilot's parking, the complete panel's Home and the menu it leads back to, each a screenshot
// (play-*.png, menu-after-level-*.png).
TEST_P(MenuWindow, TheMousePlaysLevelZeroAndHomeShowsItsReward) {
  auto run = open();
  if (!run) GTEST_SKIP() << "no OpenGL window on this display";
  ASSERT_TRUE(run->untilScene("MainMenu", 6.5f));
  test::LevelRoadSeen seen;
  test::playLevelZero(*run, seen, [&](const std::string& screen) { shot(*run, "play-" + screen); });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(seen.reward, "+500");
  EXPECT_EQ(run->text("Canvas/Main/Coins/Value"), "500");
  EXPECT_EQ(run->prefs().getInt("UnlockedLevel1"), 1);
  EXPECT_EQ(run->prefs().getInt("CurrentLevel"), 1);
  run->press("Canvas/Main/Play");
  ASSERT_TRUE(run->until([&] { return run->shown("Canvas/ModeSelection"); }, 5.f));
  run->press("Canvas/ModeSelection/Box/Classic");
  EXPECT_FALSE(run->shown("Canvas/ClassicLevels/Box/Level1/Lock"));
  shot(*run, "menu-after-level");
  run->press("Canvas/ClassicLevels/Box/Level1/Button");
  EXPECT_TRUE(run->untilScene("CarSelection", 1.f)) << "the unlocked level takes the click";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuWindow,
                         ::testing::Values(std::pair{1280, 720}, std::pair{800, 600}),
                         [](const auto& size) {
                           return std::to_string(size.param.first) + "x" +
                                  std::to_string(size.param.second);
                         });

}  // namespace
