// The game from its first scene, as a player meets it: the splash hands over to the menu, the
// menu's panels lead through the garage into level 0, which the autopilot parks, and Home brings
// the reward and the next level's unlock to the menu; the keyboard alone reaches a level too, and
// a second run on the same data folder keeps the progress and switches music and sound back on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game_run.h"
#include "app/level_road.h"
#include "game/gameplay/timer.h"
#include "game/menus/main_menu.h"
#include "game/shared/menu_flags.h"
#include "platform/device.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/ui.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr eng::LocalDateTime kMorning{2026, 6, 15, 9, 0, 0};

class MenuRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    test::resetProcessState();
  }

  static void atMorning(eng::Engine& e) { eng::host(e).device().setNow(kMorning); }
  static test::RunOptions preparing(std::function<void(eng::Engine&)> prepare) {
    test::RunOptions o;
    o.prepare = std::move(prepare);
    return o;
  }
  /// Out of the splash, and past the mode-loading screen that the first Play of an installation
  /// shows while the remote flag asks for it.
  static void toModeSelection(test::GameRun& run) {
    ASSERT_TRUE(run.untilScene("MainMenu", 6.5f));
    ASSERT_TRUE(menuFetched(run));
    run.press("Canvas/Main/Play");
    ASSERT_TRUE(run.until([&] { return run.shown("Canvas/ModeSelection"); }, 5.f));
  }

  static bool menuFetched(test::GameRun& run) {
    return run.untilDelivered(
        [&] { return run.find("Menu")->getComponent<MainMenu>()->isDataFetched; });
  }

  eng::LogCapture log_;
  test::TempDir data_{"curbline-road"};
};

/// The preferences a fresh installation holds once level 0 has been played and Home pressed,
/// untouched keys included: what the menus, the garage and the level controller write on the way.
struct StoredKey {
  const char* key;
  bool isFloat;
  float value;
};
constexpr StoredKey kAfterLevelZero[] = {
    {"TotalScore", false, 500},        // the level's reward
    {"CurrentLevel", false, 1},        // moved on by the completion
    {"UnlockedLevel0", false, 0},      // no writer ever stores it
    {"UnlockedLevel1", false, 1},      // unlocked by the completion
    {"UnlockedLevel2", false, 0},      //
    {"PlayerCarSelected", false, 0},   // the garage's Select
    {"CCar0Unlocked", false, 1},       // every garage start owns it
    {"CCar1Unlocked", false, 0},       //
    {"Music", true, 1},                // the first-start rule
    {"Sound", true, 1},                //
    {"ModeLoadingAdShown", false, 1},  // the first Play's loading screen
    {"Day", false, 0},                 // no daily reward claimed
    {"LastLogIn", false, 0},           //
    {"BestMedals0", false, 7},         // time, precision and clean: the autopilot's park
    {"BestMedals1", false, 0},         //
    {"LessonDone", false, 1},          // finishing the first level ends its lesson
};

/// The level tile's record as the grid shows it: its lit medal pips (time, precision, clean as
/// "tpc", a dash for a dim one) and "done" when its completed mark shows.
std::string record(test::GameRun& run, const std::string& tile) {
  std::string out;
  for (int m = 0; m < 3; ++m) {
    const eng::GameObject* pip = run.find(tile + "/Button/Record/Medal" + std::to_string(m));
    const eng::Image* image = pip ? pip->getComponent<eng::Image>() : nullptr;
    if (!image) return "no record";
    out += image->color() == eng::Color{1.f, 0.78f, 0.2f, 1.f} ? "tpc"[m] : '-';
  }
  return out + (run.on(tile + "/Button/Record/Done") ? " done" : "");
}

TEST_F(MenuRoad, AFreshInstallationPlaysLevelZeroFromTheSplashAndComesBackWithItsReward) {
  test::GameRun run(data_.path(), preparing(atMorning));
  ASSERT_TRUE(run.loaded());
  EXPECT_EQ(run.scene(), "Splash");
  ASSERT_TRUE(run.untilScene("MainMenu", 6.5f));
  EXPECT_NEAR(run.engine().time().time(), 6.0, 0.05);
  EXPECT_EQ(run.prefs().getFloat("Music"), 1.f);
  EXPECT_EQ(run.prefs().getFloat("Sound"), 1.f);
  EXPECT_EQ(run.text("Canvas/Main/Coins/Value"), "0");
  EXPECT_EQ(run.text("Canvas/Main/DailyClock"), "Your Daily Reward is Ready..!!");
  EXPECT_FALSE(run.on("Canvas/ClassicLevels/Box/Level0/Lock"));
  EXPECT_TRUE(run.on("Canvas/ClassicLevels/Box/Level1/Lock"));
  EXPECT_TRUE(run.on("Canvas/ModeSelection/Box/TimeTrialLock"));
  EXPECT_EQ(record(run, "Canvas/ClassicLevels/Box/Level0"), "---");
  ASSERT_TRUE(menuFetched(run));

  test::LevelRoadSeen seen;
  test::playLevelZero(run, seen);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(seen.modeLoading) << "the first Play of an installation";
  EXPECT_LT(seen.lastBar, 0.8f) << "the level comes on the step that fills the bar to 0.8";
  EXPECT_GT(seen.lastBar, 0.8f - 0.02f * 0.5f - 1e-4f) << "and not a fixed step later";
  EXPECT_NEAR(seen.loadSeconds, 1.6f, 0.05f);
  EXPECT_EQ(seen.reward, "+500");

  EXPECT_EQ(run.engine().time().timeScale(), 1.f) << "the menu runs again after the frozen ending";
  EXPECT_EQ(run.text("Canvas/Main/Coins/Value"), "500");
  EXPECT_FALSE(run.on("Canvas/ClassicLevels/Box/Level1/Lock"));
  EXPECT_TRUE(run.on("Canvas/ClassicLevels/Box/Level2/Lock"));
  EXPECT_TRUE(run.on("Canvas/ModeSelection/Box/TimeTrialLock"));
  EXPECT_EQ(record(run, "Canvas/ClassicLevels/Box/Level0"), "tpc done");
  EXPECT_EQ(record(run, "Canvas/ClassicLevels/Box/Level1"), "---");
  for (const StoredKey& k : kAfterLevelZero) {
    SCOPED_TRACE(k.key);
    if (k.isFloat)
      EXPECT_EQ(run.prefs().getFloat(k.key), k.value);
    else
      EXPECT_EQ(run.prefs().getInt(k.key), static_cast<int>(k.value));
  }
  for (const eng::LogEntry& e : log_.entries()) EXPECT_EQ(e.level, eng::LogLevel::Info) << e.text;
}

// Every tile of the level grid shows the medals stored for its level and whether it was done,
// progress from before the medals were stored included.
TEST_F(MenuRoad, TheLevelGridShowsEachLevelsBestMedalsAndACompletedMark) {
  const struct {
    int level;
    int medals;
    float bestTime;
    bool nextUnlocked;
    const char* shows;
  } table[] = {{0, 7, 15.5f, true, "tpc done"}, {1, 1, 22.f, true, "t-- done"},
               {2, 6, 25.f, true, "-pc done"},  {3, 0, 0.f, true, "--- done"},
               {4, 0, 0.f, false, "---"},       {9, 4, 40.f, true, "--c done"},
               {13, 0, 0.f, false, "---"},      {14, 3, 38.f, false, "tp- done"}};
  test::GameRun run(data_, preparing([&](eng::Engine& e) {
                      atMorning(e);
                      for (const auto& c : table) {
                        e.prefs().setInt("BestMedals" + std::to_string(c.level), c.medals);
                        e.prefs().setFloat("BestTime" + std::to_string(c.level), c.bestTime);
                        if (c.nextUnlocked)
                          e.prefs().setInt("UnlockedLevel" + std::to_string(c.level + 1), 1);
                      }
                    }));
  ASSERT_TRUE(run.untilScene("MainMenu", 6.5f));
  for (const auto& c : table) {
    SCOPED_TRACE(c.level);
    const std::string tile = std::string(c.level < 10 ? "Canvas/ClassicLevels/Box/Level"
                                                      : "Canvas/TimeTrialLevels/Box/Level") +
                             std::to_string(c.level);
    EXPECT_EQ(record(run, tile), c.shows);
  }
}

TEST_F(MenuRoad, TheKeyboardAloneReachesALevel) {
  test::GameRun run(data_.path(), preparing([](eng::Engine& e) {
                      atMorning(e);
                      e.prefs().setInt("UnlockedLevel1", 1);
                      e.prefs().setInt("UnlockedLevel2", 1);
                    }));
  toModeSelection(run);
  run.key("escape");
  EXPECT_FALSE(run.shown("Canvas/ModeSelection")) << "Escape goes back to the main panel";
  run.key("down");    // the focus comes to Play
  run.key("return");  // mode selection, the focus on Classic
  ASSERT_TRUE(run.shown("Canvas/ModeSelection"));
  run.key("return");  // the classic levels, the focus on level 1
  ASSERT_TRUE(run.shown("Canvas/ClassicLevels"));
  EXPECT_TRUE(run.shown("Canvas/ClassicLevels/Box/Level0/Button/Focus"));
  run.key("right");
  run.key("right");
  run.key("return");
  EXPECT_EQ(run.prefs().getInt("CurrentLevel"), 2);
  ASSERT_TRUE(run.untilScene("CarSelection", 1.f));
  run.key("escape");  // the garage's back button
  EXPECT_TRUE(run.untilScene("MainMenu", 1.f));
}

// The second run is the game's own process, so that nothing of the first run's process (the
// menu's first-start flag above all) carries over; what it did is read back from its data folder.
TEST_F(MenuRoad, ASecondProcessKeepsTheLevelTheCoinsAndTheClaimAndSwitchesMusicAndSoundBackOn) {
  {
    test::GameRun run(data_.path());
    ASSERT_TRUE(run.untilScene("MainMenu", 6.5f));
    test::LevelRoadSeen seen;
    test::playLevelZero(run, seen);
    ASSERT_FALSE(HasFatalFailure());
    run.press("Canvas/Main/DailyReward");
    ASSERT_TRUE(run.shown("Canvas/RewardPanel"));
    run.press("Canvas/RewardPanel/Box/Claim");
    EXPECT_FALSE(run.shown("Canvas/RewardPanel"));
    EXPECT_EQ(run.text("Canvas/Main/Coins/Value"), "600");
    run.press("Canvas/Main/Settings");
    run.press("Canvas/SettingsPanel/Box/Music");
    run.press("Canvas/SettingsPanel/Box/Sound");
    run.press("Canvas/SettingsPanel/Box/Close");
    EXPECT_EQ(run.prefs().getFloat("Music"), 0.f);
    EXPECT_EQ(run.prefs().getFloat("Sound"), 0.f);
  }
  const std::string out = (data_ / "second-run.log").string();
  ASSERT_EQ(
      test::runGame({"--headless", "--seconds", "7", "--data-dir", data_.path().string()}, out), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("scene \"MainMenu\""), std::string::npos) << text.str();

  auto prefs = eng::PreferencesStore::open(data_.path());
  EXPECT_EQ(prefs->getFloat("Music"), 1.f);
  EXPECT_EQ(prefs->getFloat("Sound"), 1.f);
  EXPECT_EQ(prefs->getInt("TotalScore"), 600) << "the level's 500 and the claim's 100";
  EXPECT_EQ(prefs->getInt("UnlockedLevel1"), 1);
  EXPECT_EQ(prefs->getInt("CurrentLevel"), 1);
  EXPECT_EQ(prefs->getInt("Day"), 1) << "today's reward stays taken";
}

}  // namespace
