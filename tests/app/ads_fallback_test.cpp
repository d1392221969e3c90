// The fallback order end to end, headless, in the game as the app builds it: the shipped garage's
// Select and watch-ad button on the sandbox networks, each network filling as the user's settings
// file says.
#include <gtest/gtest.h>

#include "app/ads_app_fixture.h"

namespace {

struct Fill {
  double display, mediation, video;
};

std::string fills(Fill f) {
  return "{\"sandbox\": {\"display\": {\"fillRate\": " + std::to_string(f.display) +
         "}, \"mediation\": {\"fillRate\": " + std::to_string(f.mediation) +
         "}, \"video\": {\"fillRate\": " + std::to_string(f.video) + "}}}";
}

class AdsFallback : public test::AdsAppTest {
 protected:
  CarSelection& open(Fill fill, int memoryMB = 2048,
                     const std::map<std::string, std::string>& remoteChanges = {}) {
    makeAdsGame(fills(fill), true, remoteChanges, memoryMB);
    return openGarage();
  }
  int coins() { return engine().prefs().getInt(game::keys::kTotalScore); }
  void close(float afterSeconds, const char* button = "Close") {
    run(afterSeconds);
    tapOverlay(std::string("SandboxAds/FullScreen/") + button);
    run(0.1f);
  }
  float videoSeconds() { return 8.1f; }  // the shipped video length, and a little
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
    eng::LogCapture log;
    CarSelection& garage = open(c.fill);
    ASSERT_TRUE(garage.fetchIsCompleted);
    garage.Select();
    run(0.1f);
    EXPECT_EQ(shownNetwork(), c.network);
    EXPECT_EQ(shownPlacement(), c.placement);
    EXPECT_EQ(log.count("ad not ready"), *c.network ? 0 : 1);
  }
}

TEST_F(AdsFallback, OnASmallDeviceTheChainsShowNothingAndPayNothing) {
  CarSelection& garage = open({1, 1, 1}, 1000);
  garage.Select();
  garage.OnClickWatchAD();
  run(0.1f);
  EXPECT_EQ(shownNetwork(), "");
  EXPECT_EQ(coins(), 0);
}

TEST_F(AdsFallback, AVideoInterstitialThatEndsBringsTheBannerAndTheRectangleBack) {
  for (const char* ending : {"Skip", "Close"}) {
    SCOPED_TRACE(ending);
    // The mediation banners fill; its interstitial's id is one the network does not know.
    CarSelection& garage = open({0, 1, 1}, 2048, {{"interestial", "unknown-interstitial"}});
    EXPECT_TRUE(overlayShown("SandboxAds/Mediation banner")) << "the garage's banner flag is on";
    EXPECT_FALSE(overlayShown("SandboxAds/Mediation medium rectangle"));
    garage.Select();
    run(0.1f);
    ASSERT_EQ(shownNetwork(), "Video");
    EXPECT_FALSE(overlayShown("SandboxAds/Mediation banner")) << "Select hides it";
    close(std::string(ending) == "Skip" ? 1.f : videoSeconds(), ending);
    EXPECT_EQ(shownNetwork(), "");
    EXPECT_TRUE(overlayShown("SandboxAds/Mediation banner"));
    EXPECT_TRUE(overlayShown("SandboxAds/Mediation medium rectangle"));
  }
}

TEST_F(AdsFallback, TheWatchAdButtonsRewardedVideoPaysAndTheGarageClaimsItOnce) {
  eng::LogCapture log;
  CarSelection& garage = open({0, 0, 1});
  garage.OnClickWatchAD();
  run(0.1f);
  ASSERT_EQ(shownPlacement(), "Rewarded_Android");
  close(videoSeconds());
  EXPECT_EQ(coins(), 1000);
  EXPECT_TRUE(ads().isRewardedFinished);
  garage.GiveReward();
  garage.GiveReward();
  EXPECT_EQ(coins(), 3500) << "claimed once";
  EXPECT_FALSE(ads().isRewardedFinished);

  // A finished video left unclaimed, then a skipped one: the coins stay, the claim is gone.
  run(1.f);
  garage.OnClickWatchAD();
  run(0.1f);
  close(videoSeconds());
  run(1.f);
  garage.OnClickWatchAD();
  run(0.1f);
  close(0.5f, "Skip");
  EXPECT_EQ(log.count("Ad skipped. Son, I am dissapointed in you"), 1);
  EXPECT_FALSE(ads().isRewardedFinished);
  garage.GiveReward();
  EXPECT_EQ(coins(), 4500);
}

}  // namespace
