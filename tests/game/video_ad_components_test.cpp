// The video network's listener components on the sandbox network: the initialiser, the
// rewarded-video button and its coins, the reward-less rewarded video and the interstitial.
#include <gtest/gtest.h>

#include "game/ads/video_ad_components.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace {

using eng::VideoCompletionState;

// Puts a watch button and three listener components in one small scene, then drives them over the
// sandbox video network. Each test opens with begin(), which starts the sandbox and loads the
// scene, and then either calls a component's callback directly or lets engine time run until the
// network answers. Results are read back from outside the components: coins from the saved
// preferences, messages from the log, and the button's state from the canvas.
const char* kVideoScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Watch", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [200, 80]}},
      {"type": "Image"}, {"type": "Button"}]}]},
  {"name": "Video", "components": [
    {"type": "RewardedAdsButton", "fields": {"_showAdButton": "Canvas/Watch"}},
    {"type": "AdsInitializer", "fields": {"rewardedAdsButtonScript": "Video"}},
    {"type": "IntialiazeRewardedVideo"}]}]})";

class VideoComponents : public test::GameTest {
 protected:
  // The platform is set before the scene loads because the components have already picked their
  // placement when loadJson returns. A caller may begin again within one test, and the payment
  // table relies on that starting from zero coins: the 1000 of its first row must not show up in
  // the second.
  RewardedAdsButton& begin(const std::string& platform = "Linux") {
    startSandbox([](eng::Settings& s) { s.sandbox.video.showSeconds = 1.0; });
    h().host().device().setPlatform(platform);
    EXPECT_TRUE(h().loadJson("Menu", kVideoScene));
    return *get<RewardedAdsButton>("Video");
  }
  eng::Button& watch() { return *get<eng::Button>("Canvas/Watch"); }
  int coins() { return h().prefs().getInt(game::keys::kTotalScore); }
};

TEST_F(VideoComponents, OnlyAWatchedEndOfItsOwnPlacementPaysTheButtonsCoins) {
  struct Case {
    const char* placement;
    VideoCompletionState state;
    int coins;
  };
  // The first row is the only one that pays. The second changes just the placement and the last
  // two just the completion state, so a wrong payment points at one condition.
  const Case cases[] = {{"Rewarded_Android", VideoCompletionState::Completed, 1000},
                        {"Interstitial_Android", VideoCompletionState::Completed, 0},
                        {"Rewarded_Android", VideoCompletionState::Skipped, 0},
                        {"Rewarded_Android", VideoCompletionState::Unknown, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.placement) + " " + std::to_string(int(c.state)));
    RewardedAdsButton& button = begin();
    button.onVideoAdShowComplete(c.placement, c.state);
    EXPECT_EQ(coins(), c.coins);
    EXPECT_FALSE(button.freeCoins) << "set and paid in the same callback";
    EXPECT_EQ(h().log().count("Tarvo Ads Rewarded Ad Completed"), c.coins ? 1 : 0);
  }
}

TEST_F(VideoComponents, TheButtonOpensOnceItsVideoLoadedAndPaysWhenItIsWatched) {
  RewardedAdsButton& button = begin();
  EXPECT_FALSE(watch().interactable()) << "not ready when it was enabled";
  h().step();
  ASSERT_TRUE(h().call("Video", "AdsInitializer", "InitializeAds"));  // loads the button's video
  // The load is answered later, not inside the call, so time has to pass before the button can
  // open.
  run(1.f);
  EXPECT_TRUE(h().log().contains("Ad Loaded: Rewarded_Android"));
  ASSERT_TRUE(watch().interactable());
  ASSERT_TRUE(h().click("Canvas/Watch"));
  h().step();
  ASSERT_NE(h().object("SandboxAds/FullScreen"), nullptr);
  EXPECT_FALSE(watch().interactable()) << "closed while its video shows";
  // Outlasts the one-second show that begin() sets, so the close button is tapped after the video
  // has run its length.
  run(1.1f);
  h().tap("SandboxAds/FullScreen/Close");
  h().step(3);
  EXPECT_EQ(coins(), 1000);
  EXPECT_EQ(h().log().count("hello"), 1);
  EXPECT_EQ(button._adUnitId, "Rewarded_Android");
}

TEST_F(VideoComponents, EachPlatformUsesItsOwnPlacement) {
  EXPECT_EQ(begin(game::kIPhonePlatform)._adUnitId, "Rewarded_iOS");
  EXPECT_EQ(get<IntialiazeRewardedVideo>("Video")->_adUnitId, "Rewarded_iOS");
  EXPECT_EQ(begin("Android")._adUnitId, "Rewarded_Android");
}

TEST_F(VideoComponents, InitialisingWithTheListenerLoadsTheButtonsPlacement) {
  begin();
  h().step();
  ASSERT_TRUE(h().call("Video", "AdsInitializer", "InitializeAds"));
  EXPECT_EQ(h().log().count("Tarvo Ads initialization complete."), 1);
  EXPECT_EQ(h().log().count("Loading Ad: Rewarded_Android"), 2)
      << "the button's load, after the reward-less video's own at its start";
  run(1.f);
  EXPECT_GE(h().log().count("Ad Loaded: Rewarded_Android"), 2);
}

TEST_F(VideoComponents, FailuresAreLoggedAndAGoneListenerHearsNothing) {
  RewardedAdsButton& button = begin();
  h().step();
  // Replacing the id sends both the load and the show to a placement the network does not know.
  // Both requests go out before the wait, so one run collects both failures.
  button._adUnitId = "Nowhere";
  button.LoadAd();
  button.ShowAd();
  run(1.f);
  EXPECT_TRUE(h().log().contains(
      "Error loading Ad Unit Nowhere: UnknownAdUnit - the placement did not load"));
  EXPECT_TRUE(h().log().contains("Error showing Ad Unit Nowhere: NotReady"));

  button.LoadAd();
  // From here on the reference must not be used. The last check goes through watch(), which
  // belongs to the canvas and outlives the video object.
  h().scene().destroy(&button.gameObject());
  run(1.f);  // the load's answer finds the listener gone
  EXPECT_EQ(watch().onClick().listenerCount(), 0u) << "its click listeners went with it";
}

TEST_F(VideoComponents, TheInterstitialExampleIsMadeWhenFirstAskedFor) {
  begin();
  // The scene holds no such object, so the first call has to create it and the second has to
  // return the same one.
  InterstitialAdExample& made = InterstitialAdExample::Instance(h().engine());
  EXPECT_EQ(&InterstitialAdExample::Instance(h().engine()), &made);
  EXPECT_EQ(made.gameObject().name(), "InterstitialAdExample");
  h().step();
  EXPECT_EQ(h().log().count("Loading Ad: Interstitial_Android"), 1);
  EXPECT_EQ(h().log().count("ad loadeddddd"), 1);
  // The id is read when the load is requested, so changing it on the living object is enough to
  // make the next load fail.
  made._adUnitId = "Nowhere";
  made.LoadInterestitial_Video();
  run(1.f);
  EXPECT_TRUE(h().log().contains("Error loading Ad Unit: Nowhere - UnknownAdUnit - "));
}

}  // namespace
