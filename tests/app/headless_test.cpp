// The headless runtime runs a scene for the asked game time and reports it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "app/autopilot_run.h"
#include "app/game_app.h"
#include "app/headless_runtime.h"
#include "game/shared/pref_keys.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "support/temp_dir.h"

namespace {

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "assets" / "scenes");
    std::ofstream(root_ / "assets" / "scenes" / "Tiny.json")
        << R"({"objects": [{"name": "Thing"}]})";
    std::ofstream(root_ / "assets" / "scenes" / "Broken.json") << R"({"objects": [{"name": )";
    std::ofstream(root_ / "assets" / "remote-config.json") << R"({"banner": "x"})";
    std::filesystem::copy_file(std::filesystem::path(CL_SOURCE_DIR) / "assets" / "settings.json",
                               root_ / "assets" / "settings.json");
    eng::setLogEcho(false);
  }

  app::Options options(const std::string& scene) {
    app::Options o;
    o.headless = true;
    o.scene = scene;
    o.seconds = 0.5f;
    o.frameDt = 0.02f;
    o.assetsDir = (root_ / "assets").string();
    o.dataDir = (root_ / "data").string();
    return o;
  }
  test::TempDir root_{"curbline-app"};
};

TEST_F(HeadlessRun, RunsTheSceneForTheGivenGameTime) {
  eng::LogCapture log;
  app::Options o = options("Tiny");
  app::GameApp game(o);
  ASSERT_TRUE(game.loadFirstScene());
  EXPECT_EQ(app::runHeadless(game, o), 0);
  // 0.5 s in steps of 0.02 s makes 25 frames.
  EXPECT_EQ(game.engine().time().frameCount(), 25);
  EXPECT_TRUE(log.contains("headless: 25 frames, 0.50 s of game time, scene \"Tiny\""));
}

TEST_F(HeadlessRun, ABrokenSceneIsReportedNotCrashed) {
  eng::LogCapture log;
  app::GameApp game(options("Broken"));
  EXPECT_FALSE(game.loadFirstScene());
  EXPECT_TRUE(log.contains("Broken.json"));
  EXPECT_TRUE(log.contains("not valid JSON"));
}

// A fresh installation is heard whatever scene comes first; a switch the player turned off stays
// off in the next run.
TEST_F(HeadlessRun, AFreshDataDirectoryStartsWithMusicAndSoundOnAndKeepsAStoredOff) {
  {
    app::GameApp game(options("Tiny"));
    EXPECT_EQ(game.engine().prefs().getFloat("Music"), 1.f);
    EXPECT_EQ(game.engine().prefs().getFloat("Sound"), 1.f);
    game.engine().prefs().setFloat("Music", 0.f);
  }
  // The first app is destroyed at the end of its block, so this one reads the 0 back from the data
  // folder.
  app::GameApp again(options("Tiny"));
  EXPECT_EQ(again.engine().prefs().getFloat("Music"), 0.f);
  EXPECT_EQ(again.engine().prefs().getFloat("Sound"), 1.f);
}

TEST_F(HeadlessRun, WithoutItsSettingsTheGameDoesNotStart) {
  eng::LogCapture log;
  // This must come after SetUp's copy and before the app is built.
  std::filesystem::remove(root_ / "assets" / "settings.json");
  app::GameApp game(options("Tiny"));
  EXPECT_FALSE(game.loadFirstScene());
  EXPECT_NE(game.failure().find("settings.json: cannot be read"), std::string::npos)
      << game.failure();
  EXPECT_TRUE(log.contains("SETTINGS: "));
}

}  // namespace

namespace {

// The headless autopilot runs on through the completion to its panel, so the run pays and stores
// the reward and the unlock as a windowed one does; it prints exactly one line on stdout, with
// the reward, and says how the level ended in its exit code.
TEST(HeadlessAutopilot, RunsToTheCompletePanelAndPrintsOneLineWithTheReward) {
  eng::setLogEcho(false);
  const test::TempDir dataDir("curbline-pilot");
  app::Options o;
  o.headless = true;
  o.autopilot = true;
  o.level = 0;
  o.car = 0;
  o.dataDir = dataDir.path().string();
  int code = -1;
  std::string out;
  {
    app::GameApp game(o);
    ASSERT_TRUE(game.loadFirstScene());
    testing::internal::CaptureStdout();
    code = app::runAutopilotHeadless(game, o);
    out = testing::internal::GetCapturedStdout();
  }
  int total = -1, unlocked = -1;
  {
    auto stored = eng::PreferencesStore::open(dataDir.path());
    total = stored->getInt(game::keys::kTotalScore);
    unlocked = stored->getInt(game::keys::unlockedLevel(1));
  }
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(std::regex_match(
      out, std::regex("level 0 completed [0-9]+\\.[0-9]{2} s reward 500 hash [0-9a-f]{16}\n")))
      << out;
  EXPECT_EQ(total, 500);
  EXPECT_EQ(unlocked, 1);
}

}  // namespace
