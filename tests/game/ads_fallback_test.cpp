// The fallback order end to end, headless, on the sandbox networks: the garage's Select and its
// watch-ad button, made by a stand-in with the garage's own calls, on a fixture scene with the
// shipped remote document.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "game/ads/ads_manager.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "game/support/garage_select_stand_in.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace {

const char* kGarageFixture = R"({"objects": [
  {"name": "Garage", "components": [{"type": "GarageSelectStandIn"}]},
  {"name": "Video", "components": [{"type": "AdsInitializer"}]}]})";

struct Fill {
  double display, mediation, video;
};

class AdsFallback : public test::GameTest {
 protected:
  /// `remoteChanges` overlay the shipped remote document.
  test::GarageSelectStandIn& openGarage(
      Fill fill, int memoryMB = 2048,
      const std::map<std::string, std::string>& remoteChanges = {}) {
    startSandbox(
        [fill](eng::Settings& s) {
          s.sandbox.display.fillRate = fill.display;
          s.sandbox.mediation.fillRate = fill.mediation;
          s.sandbox.video.fillRate = fill.video;
        },
        memoryMB);
    std::ifstream in(h().engine().assetsDir() / "remote-config.json");
    const nlohmann::json document = nlohmann::json::parse(in);
    for (auto& [key, value] : document.items()) remote->served[key] = value.get<std::string>();
    for (auto& [key, value] : remoteChanges) remote->served[key] = value;
    remote->active = remote->served;  // as the last run's activation left them
    // The ads object comes up first, as it does in the splash, and has its ads loaded (a failed
    // first load retried) before the garage opens.
    EXPECT_TRUE(h().loadJson("Splash", R"({"objects": []})"));
    game::ensureAdsManager(h().engine());
    run(3.f);
    EXPECT_TRUE(h().loadJson("GarageFixture", kGarageFixture));
    run(1.f);
    return *get<test::GarageSelectStandIn>("Garage");
  }
  /// The network whose full-screen ad shows; empty when none does.
  std::string shownNetwork() {
    auto* title = h().component<eng::Text>("SandboxAds/FullScreen/Card/Title");
    return title ? title->text() : "";
  }
  std::string shownPlacement() {
    auto* placement = h().component<eng::Text>("SandboxAds/FullScreen/Card/Placement");
    return placement ? placement->text() : "";
  }
  void close(float afterSeconds, const char* button = "Close") {
    run(afterSeconds);
    h().tap(std::string("SandboxAds/FullScreen/") + button);
    h().step(3);
  }
};

TEST_F(AdsFallback, SelectShowsTheFirstInterstitialThatIsThere) {
  struct Case {
    Fill fill;
    const char* network;
    const char* placement;
  };
  const Case cases[] = {
      {{1, 1, 1}, "Display", "interstitial"},
      {{0, 1, 1}, "Mediation", "interstitial"},
      {{0, 0, 1}, "Video", "Interstitial_Android"},
      {{0, 0, 0}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("network ") + c.network);
    test::GarageSelectStandIn& garage = openGarage(c.fill);
    ASSERT_TRUE(garage.fetchIsCompleted);
    garage.Select();
    h().step();
    EXPECT_EQ(shownNetwork(), c.network);
    EXPECT_EQ(shownPlacement(), c.placement);
    EXPECT_EQ(h().log().count("ad not ready"), *c.network ? 0 : 1);
  }
}

TEST_F(AdsFallback, WithoutTheFlagOrOnASmallDeviceSelectShowsNothing) {
  test::GarageSelectStandIn& garage = openGarage({1, 1, 1});
  garage.fetchIsCompleted = false;  // as before the garage's fetch ended: the flag stays false
  garage.Select();
  h().step();
  EXPECT_EQ(shownNetwork(), "");

  test::GarageSelectStandIn& small = openGarage({1, 1, 1}, 1000);
  small.Select();
  small.OnClickWatchAD();
  h().step();
  EXPECT_EQ(shownNetwork(), "");
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 0);
}

TEST_F(AdsFallback, AVideoInterstitialThatEndsBringsTheBannerAndTheRectangleBack) {
  for (const char* ending : {"Skip", "Close"}) {
    SCOPED_TRACE(ending);
    // The mediation banners fill; its interstitial's id is one the network does not know.
    test::GarageSelectStandIn& garage =
        openGarage({0, 1, 1}, 2048, {{"interestial", "unknown-interstitial"}});
    auto shown = [&](const char* view) {
      return h().object(std::string("SandboxAds/Mediation ") + view)->activeInHierarchy();
    };
    EXPECT_TRUE(shown("banner")) << "the garage's banner flag is on";
    EXPECT_FALSE(shown("medium rectangle"));
    garage.Select();
    h().step();
    ASSERT_EQ(shownNetwork(), "Video");
    EXPECT_FALSE(shown("banner")) << "Select hides it";
    close(std::string(ending) == "Skip" ? 1.f : float(settings->sandbox.video.showSeconds) + 0.1f,
          ending);
    EXPECT_EQ(shownNetwork(), "");
    EXPECT_TRUE(shown("banner"));
    EXPECT_TRUE(shown("medium rectangle"));
  }
}

TEST_F(AdsFallback, TheWatchAdButtonsRewardedVideoPaysAndTheGarageClaimsItOnce) {
  test::GarageSelectStandIn& garage = openGarage({0, 0, 1});
  AdsManager& ads = *AdsManager::Instance();
  garage.OnClickWatchAD();
  h().step();
  ASSERT_EQ(shownPlacement(), "Rewarded_Android");
  close(float(settings->sandbox.video.showSeconds) + 0.1f);
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 1000);
  EXPECT_TRUE(ads.isRewardedFinished);
  garage.GiveReward();
  garage.GiveReward();
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 3500) << "claimed once";
  EXPECT_FALSE(ads.isRewardedFinished);

  // A finished video left unclaimed, then a skipped one: the coins stay, the claim is gone.
  run(1.f);
  garage.OnClickWatchAD();
  h().step();
  close(float(settings->sandbox.video.showSeconds) + 0.1f);
  run(1.f);
  garage.OnClickWatchAD();
  h().step();
  close(0.5f, "Skip");
  EXPECT_EQ(h().log().count("Ad skipped. Son, I am dissapointed in you"), 1);
  EXPECT_FALSE(ads.isRewardedFinished);
  garage.GiveReward();
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 4500);
}

}  // namespace
