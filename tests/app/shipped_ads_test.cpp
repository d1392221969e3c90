// The ads of the game as it ships, started as main() starts it (the shipped splash and nothing
// added): rewarded videos pay from the menu and from the garage, the garage's claim pays only for
// a video watched from its panel, the splash's own ads object keeps its editor values, a run that
// starts elsewhere still gets one, and a refused remote document costs one fetch and one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/game_app.h"
#include "app/game_run.h"
#include "game/ads/ads_manager.h"
#include "game/menus/main_menu.h"
#include "game/menus/preloader.h"
#include "game/shared/menu_flags.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Only the video network fills: the garage's watch-ad chain reaches its rewarded video, and no
// other full-screen ad stands in front of the one under test.
constexpr const char* kOnlyVideoFills =
    R"({"sandbox": {"display": {"fillRate": 0}, "mediation": {"fillRate": 0}}})";
constexpr float kVideoSeconds = 8.5f;  // the shipped video length, and a little

class ShippedAds : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    MainMenu::resetForTests();
    game::MainMenuFlags::resetForTests();
  }

  /// The shipped start-up with `settings` as the user's settings file.
  std::unique_ptr<test::GameRun> boot(const std::string& settings, test::RunOptions o = {}) {
    std::ofstream(data_ / "settings.json") << settings;
    o.adsFill = true;  // the file above says what fills
    auto run = std::make_unique<test::GameRun>(data_.path(), o);
    EXPECT_TRUE(run->loaded());
    return run;
  }
  static int coins(test::GameRun& run) { return run.prefs().getInt("TotalScore"); }
  static std::string shownPlacement(test::GameRun& run) {
    return run.shown("SandboxAds/FullScreen") ? run.text("SandboxAds/FullScreen/Card/Placement")
                                              : "";
  }
  /// Frames until the full-screen ad is gone.
  static bool untilAdEnds(test::GameRun& run) {
    return run.until([&] { return !run.shown("SandboxAds/FullScreen"); }, 1.f);
  }
  /// From the splash to the menu, skipping the splash's video interstitial. The splash reads its
  /// remote flag once its fetch has ended, which the remote client's thread decides.
  static void toMenu(test::GameRun& run) {
    ASSERT_TRUE(run.untilDelivered(
        [&] { return run.find("Boot")->getComponent<Preloader>()->isDataFetched; }));
    ASSERT_TRUE(run.until([&] { return !shownPlacement(run).empty(); }, 5.5f))
        << "the splash shows its interstitial at 5 s; only the video network fills";
    EXPECT_EQ(shownPlacement(run), "Interstitial_Android");
    ASSERT_TRUE(run.untilScene("MainMenu", 1.5f));
    run.press("SandboxAds/FullScreen/Skip");
    ASSERT_TRUE(untilAdEnds(run));
  }
  static bool rewardedVideoReady() {
    const AdsManager* ads = AdsManager::Instance();
    return ads && ads->IsCheckVideoRewardedReady();
  }
  /// Presses `button` once the network has its rewarded video ready (a shown one loads again
  /// after it ends) and watches the video it shows to its end.
  static void watchRewardedVideo(test::GameRun& run, const std::string& button) {
    ASSERT_TRUE(run.until(rewardedVideoReady, 1.f)) << "the video network has its video ready";
    ASSERT_TRUE(run.press(button));
    ASSERT_EQ(shownPlacement(run), "Rewarded_Android") << button;
    ASSERT_TRUE(run.until([&] { return run.shown("SandboxAds/FullScreen/Close"); }, kVideoSeconds))
        << "a video offers its close button once it has played";
    run.press("SandboxAds/FullScreen/Close");
    ASSERT_TRUE(untilAdEnds(run)) << button;
    run.frames(2);  // the result reaches the ads object on a later frame
  }
  /// Into the garage from the menu's garage button, onto the first locked vehicle (2500 coins).
  static void toLockedVehicle(test::GameRun& run) {
    run.press("Canvas/Main/Garage");
    ASSERT_TRUE(run.untilScene("CarSelection", 1.f));
    run.press("Canvas/Next");
    ASSERT_TRUE(run.shown("Canvas/Offer/Buy"));
  }
  /// Buy with too few coins: the not-enough-coins panel, its watch-ad button as the video network
  /// has its placement ready.
  static void openNotEnoughCoins(test::GameRun& run) {
    run.press("Canvas/Offer/Buy");
    ASSERT_TRUE(run.shown("Canvas/NotEnoughCoins"));
    EXPECT_TRUE(run.find("Canvas/NotEnoughCoins/Panel/WatchAd")
                    ->getComponent<eng::Button>()
                    ->interactable())
        << "the network has its \"rewardedVideo\" ready";
  }

  test::TempDir data_{"curbline-shipped-ads"};
};

TEST_F(ShippedAds, RewardedVideosPayAThousandFromTheMenuAndFromTheGarage) {
  auto run = boot(kOnlyVideoFills);
  toMenu(*run);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(run->find("Canvas/Main/FreeCoins")->getComponent<eng::Button>()->interactable());
  for (int expected : {1000, 2000}) {
    watchRewardedVideo(*run, "Canvas/Main/FreeCoins");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(coins(*run), expected);
    run->frames();
    EXPECT_EQ(run->text("Canvas/Main/Coins/Value"), std::to_string(expected));
  }

  toLockedVehicle(*run);
  openNotEnoughCoins(*run);
  ASSERT_FALSE(HasFatalFailure());
  watchRewardedVideo(*run, "Canvas/NotEnoughCoins/Panel/WatchAd");
  EXPECT_EQ(coins(*run), 3000);
}

TEST_F(ShippedAds, TheNotEnoughCoinsPanelsClaimPaysOnlyForAVideoWatchedFromIt) {
  auto run = boot(kOnlyVideoFills);
  toMenu(*run);
  watchRewardedVideo(*run, "Canvas/Main/FreeCoins");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(coins(*run), 1000);

  toLockedVehicle(*run);
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    openNotEnoughCoins(*run);
    ASSERT_FALSE(HasFatalFailure());
    run->press("Canvas/NotEnoughCoins/Panel/Close");
    EXPECT_FALSE(run->shown("Canvas/NotEnoughCoins"));
    EXPECT_EQ(coins(*run), 1000) << "the menu's video was paid when it ended";
  }

  openNotEnoughCoins(*run);
  watchRewardedVideo(*run, "Canvas/NotEnoughCoins/Panel/WatchAd");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(coins(*run), 2000);
  run->press("Canvas/NotEnoughCoins/Panel/Close");
  EXPECT_EQ(coins(*run), 4500) << "the panel's claim for the video watched from it";
}

/// The shipped splash with `fields` set on the AdsManager it carries.
std::string splashWithAdsFields(const nlohmann::json& fields) {
  std::ifstream in(fs::path(CL_SOURCE_DIR) / "assets" / "scenes" / "Splash.json");
  nlohmann::json doc = nlohmann::json::parse(in);
  int managers = 0;
  for (nlohmann::json& object : doc["objects"])
    for (nlohmann::json& component : object["components"])
      if (component["type"] == "AdsManager") {
        component["fields"] = fields;
        ++managers;
      }
  EXPECT_EQ(managers, 1) << "the splash carries the ads object";
  return doc.dump();
}

TEST_F(ShippedAds, TheValuesOfTheSplashsAdsManagerTakeEffect) {
  eng::LogCapture log;
  test::RunOptions o;
  o.prepare = [](eng::Engine& e) {
    e.scenes().addSource("Splash", splashWithAdsFields({{"isDebugLog", true}, {"Test_Ads", true}}));
  };
  auto run = boot("{}", o);
  AdsManager* ads = AdsManager::Instance();
  ASSERT_NE(ads, nullptr);
  EXPECT_TRUE(ads->isDebugLog);
  EXPECT_TRUE(ads->Test_Ads);
  const eng::Settings& settings = *run->engine().services().get<eng::Settings>();
  EXPECT_EQ(ads->DisplayBanner, settings.display.testBannerId);
  run->frames(2);
  EXPECT_EQ(AdsManager::Instance(), ads);
  EXPECT_EQ(run->engine().scenes().persistent().findObjectsOfType<AdsManager>(true).size(), 1u)
      << "the fallback goes once the splash's manager has registered";
  // The services start on their own thread once the dependency check answers.
  EXPECT_TRUE(run->untilDelivered([&] { return log.contains("Enabling data collection."); }));
}

TEST_F(ShippedAds, ARunThatStartsOnASceneWithoutOneGetsAnAdsObjectBeforeItsFirstFrame) {
  for (const char* scene : {"MainMenu", "CarSelection", "GamePlay"}) {
    SCOPED_TRACE(scene);
    eng::LogCapture log;
    app::Options o;
    o.headless = true;
    o.scene = scene;
    o.dataDir = data_.path().string();
    app::GameApp game(o);
    ASSERT_TRUE(game.loadFirstScene());
    if (std::string(scene) == "MainMenu") {
      EXPECT_NE(AdsManager::Instance(), nullptr) << "the menu asks for one as it is enabled";
    }
    eng::EngineHost host(game.engine());
    host.frame(test::GameRun::kFrame);
    ASSERT_NE(AdsManager::Instance(), nullptr);
    // Started with the first frame: the video network loads its placements.
    for (int i = 0; i < 60 && !rewardedVideoReady(); ++i) host.frame(test::GameRun::kFrame);
    EXPECT_TRUE(rewardedVideoReady());
    EXPECT_FALSE(log.contains("no AdsManager is registered"));
  }
}

TEST_F(ShippedAds, ARefusedRemoteDocumentIsFetchedAndLoggedOnceAtStart) {
  std::ofstream(data_ / "remote.json") << R"({"banner": )";
  eng::LogCapture log;
  test::RunOptions o;
  o.remoteConfig = (data_ / "remote.json").string();
  auto run = boot("{}", o);
  // The splash's controller and the ads object both fetch as the splash starts.
  ASSERT_TRUE(
      run->untilDelivered([&] { return log.count("Fetch encountered an error.") == 2; }));
  EXPECT_EQ(log.count("Fetching data..."), 2);
  int refusals = 0;
  for (const std::string& line : log.lines())
    refusals += line.rfind("REMOTE: fetch failed: ", 0) == 0;
  EXPECT_EQ(refusals, 1) << "one request, one line";
}

}  // namespace
