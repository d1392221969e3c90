// AdsManager's start: the order in which the networks come up, the low-memory rule at start, the
// test ids, the remote id replacement, and the reload back-off of the mediation placements.
#include <gtest/gtest.h>

#include "game/support/ads_fixture.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace {

using test::Ads;

TEST_F(Ads, StartBringsTheNetworksUpInOrderWithTheSettingsKeys) {
  AdsManager& ads = startAds();
  h().step();
  // The whole list is compared, so order matters and an additional call fails too. No rewarded
  // load appears in it: tests that need one set the id and initialise that placement themselves.
  EXPECT_EQ(mediation->calls,
            (std::vector<std::string>{"initialize", "createBanner first-banner",
                                      "loadInterstitial first-inter", "createMRec first-mrec"}));
  EXPECT_EQ(mediation->sdkKey, settings->mediation.sdkKey);
  EXPECT_EQ(mediation->testDevices, settings->mediation.testDeviceIds);
  EXPECT_EQ(mediation->userId, "USER_ID");
  EXPECT_EQ(mediation->listener, &ads);
  EXPECT_EQ(display->created, 1) << "the first display interstitial is requested at start";
  EXPECT_EQ(ads.VideoGameID, settings->video.gameId);
  // The suffix records the mode passed to the video network: "live" here, "test" when Test_Ads is
  // on.
  EXPECT_EQ(video->initializations, std::vector<std::string>{settings->video.gameId + " live"})
      << "no scene places a video initialiser: the manager starts the video network";
  EXPECT_EQ(ads.topic, settings->pushTopic);
  for (const std::string& secret : {settings->mediation.sdkKey, settings->mediation.bannerId})
    for (const std::string& line : h().log().lines())
      EXPECT_EQ(line.find(secret), std::string::npos) << "the log shows no key or id: " << line;
}

TEST_F(Ads, OnASmallDeviceNothingStarts) {
  struct Case {
    int memoryMB;
    bool starts;
  };
  // 1000 MB is the largest size that starts nothing and 1001 MB the smallest that starts all three
  // networks.
  for (Case c : {Case{1000, false}, Case{1001, true}}) {
    SCOPED_TRACE(c.memoryMB);
    startAds(c.memoryMB);
    h().step(3);
    EXPECT_EQ(mediation->calls.empty(), !c.starts);
    EXPECT_EQ(display->created, c.starts ? 1 : 0);
    EXPECT_EQ(video->initializations.size(), c.starts ? 1u : 0u);
  }
}

TEST_F(Ads, TestAdsTakesTheDisplayTestIdsFromCreationOn) {
  start();
  // With the remote fetch held back, no remote id can replace the ones checked below, so they come
  // from Test_Ads alone.
  remote->hold = true;
  // The scene also gives the display interstitial an id of its own, "editor", to show that the
  // test id wins over a field set in the scene.
  ASSERT_TRUE(h().loadJson("Splash", R"({"objects": [{"name": "Ads", "components": [
    {"type": "AdsManager", "fields": {"Test_Ads": true, "interstitial_id_display": "editor"}}]}]})"));
  AdsManager& ads = *AdsManager::Instance();
  // Checked before the first frame is stepped: the ids must be in place by the time the scene has
  // loaded, ahead of the first ad request.
  EXPECT_EQ(ads.interstitial_id_display, settings->display.testInterstitialId);
  EXPECT_EQ(ads.DisplayBanner, settings->display.testBannerId);
  EXPECT_EQ(ads.mediumBanner, settings->display.testBannerId);
  h().step();
  EXPECT_EQ(display->ids, std::vector<std::string>{settings->display.testInterstitialId});
  EXPECT_EQ(video->initializations, std::vector<std::string>{settings->video.gameId + " test"});
}

TEST_F(Ads, ReplacedIdsGetTheirOwnViewsAndLoad) {
  AdsManager& ads = startAds();
  h().step();
  // Drops the calls made at start, so the comparison below sees only what the replacement causes.
  mediation->calls.clear();
  // Filled before release(), because the manager takes over the ids when the held fetch completes.
  remote->active = {{"banner", "remote-banner"},
                    {"medium_banner", "first-mrec"},
                    {"interestial", "remote-inter"},
                    {"interestial_admob", "remote-display"}};
  remote->release();
  h().step();
  ASSERT_EQ(ads.bannerID_Mediation, "remote-banner");
  // The medium rectangle's id did not change, so it keeps the view it has.
  EXPECT_EQ(mediation->calls, (std::vector<std::string>{"createBanner remote-banner",
                                                        "loadInterstitial remote-inter"}));
}

TEST_F(Ads, FailedLoadsWaitLongerEachTimeUntilOneSucceeds) {
  // Pointers to members let one script drive both placements: which event reports a failure, which
  // a success, and which counter tracks the attempts.
  struct Placement {
    const char* loadCall;
    void (eng::MediationListener::*failed)(const std::string&, const std::string&);
    void (eng::MediationListener::*loaded)(const std::string&);
    int AdsManager::*attempts;
  };
  const Placement placements[] = {
      {"loadInterstitial first-inter", &eng::MediationListener::onInterstitialLoadFailed,
       &eng::MediationListener::onInterstitialLoaded,
       &AdsManager::retryAttempt_Interstitial_Mediation},
      {"loadRewarded rewarded-unit", &eng::MediationListener::onRewardedLoadFailed,
       &eng::MediationListener::onRewardedLoaded, &AdsManager::retryAttempt_Rewarded_Mediation}};
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.loadCall);
    AdsManager& ads = startAds();
    // The start loads no rewarded ad, so the placement gets an id and is initialised by hand
    // before its reloads can be counted.
    ads.rewardedID_Mediation = "rewarded-unit";
    ads.InitializeRewardedAds_Mediation();
    h().step();
    eng::MediationListener& events = *mediation->listener;
    auto loads = [&] { return mediation->count(p.loadCall); };
    // A delay of d seconds: nothing just before it, one load just after it.
    auto expectReloadAfter = [&](float d) {
      // For d = 2 this runs to 1.9 s and expects no load, then to 2.1 s and expects exactly one.
      const int before = loads();
      run(d - 0.1f);
      EXPECT_EQ(loads(), before) << "too early, after " << d << " s";
      run(0.2f);
      EXPECT_EQ(loads(), before + 1) << "after " << d << " s";
    };
    // The delay doubles per failure and stops at 64 s, so the sixth and seventh failures wait
    // equally long. The events carry the id "x", which belongs to no placement; the reload still
    // asks for the manager's own id.
    for (float delay : {2.f, 4.f, 8.f, 16.f, 32.f, 64.f, 64.f}) {
      (events.*p.failed)("x", "NoFill (204)");
      expectReloadAfter(delay);
    }
    // The cap limits the delay, not the counter, which goes on to 7.
    EXPECT_EQ(ads.*p.attempts, 7);
    (events.*p.loaded)("x");
    // A successful load resets the counter, so the next failure starts again at 2 s instead of 64
    // s.
    EXPECT_EQ(ads.*p.attempts, 0);
    (events.*p.failed)("x", "NoFill (204)");
    expectReloadAfter(2.f);
  }
}

// The remote fetch replaces the interstitial's id while the first load's chain is still going:
// its reload waits out the back-off, or the first load has not answered yet. Either way the
// interstitial keeps one chain of reloads, 2 s and then 4 s apart.
TEST_F(Ads, AReplacedInterstitialIdJoinsTheReloadChainInsteadOfStartingAnother) {
  // True: the first load has failed and its 2 s reload is pending when the new id arrives. False:
  // the first load is still unanswered at that moment.
  for (bool firstLoadAnswered : {true, false}) {
    SCOPED_TRACE(firstLoadAnswered ? "while its reload waits" : "while the first load is out");
    AdsManager& ads = startAds();
    h().step();
    eng::MediationListener& events = *mediation->listener;
    auto loads = [&] {
      return mediation->count("loadInterstitial first-inter") +
             mediation->count("loadInterstitial remote-inter");
    };
    ASSERT_EQ(loads(), 1);
    if (firstLoadAnswered) events.onInterstitialLoadFailed("first-inter", "NoFill (204)");
    // Both banner ids repeat the current ones, so the interstitial is the mediation placement that
    // changes.
    remote->active = {{"banner", "first-banner"},
                      {"medium_banner", "first-mrec"},
                      {"interestial", "remote-inter"},
                      {"interestial_admob", ""}};
    remote->release();
    h().step();
    ASSERT_EQ(ads.interstitialID_Mediation, "remote-inter");
    if (firstLoadAnswered) {
      EXPECT_EQ(loads(), 1) << "the waiting reload asks for the new id";
    } else {
      EXPECT_EQ(loads(), 2) << "nothing waits, so the new id loads at once";
      // Two loads are out now and both fail. The second failure finds a reload already waiting and
      // must neither schedule another nor raise the attempt count, which is still 1 further down.
      events.onInterstitialLoadFailed("first-inter", "NoFill (204)");
      events.onInterstitialLoadFailed("remote-inter", "NoFill (204)");
    }
    const int before = loads();
    run(1.9f);
    EXPECT_EQ(loads(), before);
    run(0.2f);
    EXPECT_EQ(loads(), before + 1);
    EXPECT_EQ(mediation->calls.back(), "loadInterstitial remote-inter");
    // This reaches 5.1 s after the failure. Had the second failure opened its own chain with a 4 s
    // delay, its load would fall inside this stretch.
    run(3.f);
    EXPECT_EQ(loads(), before + 1) << "no second chain reloads in between";
    EXPECT_EQ(ads.retryAttempt_Interstitial_Mediation, 1);
    // The second counted failure doubles the wait: nothing at 3.9 s, one load by 4.1 s.
    events.onInterstitialLoadFailed("remote-inter", "NoFill (204)");
    run(3.9f);
    EXPECT_EQ(loads(), before + 1);
    run(0.2f);
    EXPECT_EQ(loads(), before + 2) << "4 s after the second failure";
    EXPECT_EQ(ads.retryAttempt_Interstitial_Mediation, 2);
  }
}

TEST_F(Ads, AReloadScheduledWhileTheGameStandsStillWaitsForIt) {
  startAds();
  h().step();
  const int loads = mediation->count("loadInterstitial first-inter");
  // Stopped before the failure is reported, so the whole 2 s delay is scheduled while game time
  // stands still.
  h().engine().time().setTimeScale(0.f);
  mediation->listener->onInterstitialLoadFailed("first-inter", "NoFill (204)");
  run(10.f);
  EXPECT_EQ(mediation->count("loadInterstitial first-inter"), loads);
  // After 10 s of frames almost the full 2 s must remain, which shows that the back-off runs on
  // scaled game time.
  EXPECT_GT(*AdsManager::Instance()->interstitialRetryIn(), 1.9);
  h().engine().time().setTimeScale(1.f);
  run(2.1f);
  EXPECT_EQ(mediation->count("loadInterstitial first-inter"), loads + 1);
  // The optional is empty again once the reload has gone out; a value means that one is waiting.
  EXPECT_FALSE(AdsManager::Instance()->interstitialRetryIn());
}

TEST_F(Ads, ClosedOrFailedShowsReloadAtOnceAndRewardsAreOnlyLogged) {
  AdsManager& ads = startAds();
  ads.rewardedID_Mediation = "rewarded-unit";
  ads.InitializeRewardedAds_Mediation();
  h().step();
  eng::MediationListener& events = *mediation->listener;
  const int inter = mediation->count("loadInterstitial first-inter");
  const int rewarded = mediation->count("loadRewarded rewarded-unit");
  // Closing an ad and failing to show one each trigger a load within the call itself. No time runs
  // before the counts, so a reload put through the back-off would be missed: two events per
  // placement, two more loads.
  events.onInterstitialHidden("first-inter");
  events.onInterstitialDisplayFailed("first-inter", "NotReady (-24)");
  events.onRewardedHidden("rewarded-unit");
  events.onRewardedDisplayFailed("rewarded-unit", "NotReady (-24)");
  EXPECT_EQ(mediation->count("loadInterstitial first-inter"), inter + 2);
  EXPECT_EQ(mediation->count("loadRewarded rewarded-unit"), rewarded + 2);
  events.onRewardReceived("rewarded-unit", 10, "Coins");
  EXPECT_EQ(h().log().count("Rewarded user: 10 Coins"), 1);
  // The mediation reward of 10 coins reaches the log but must leave the saved score untouched.
  EXPECT_EQ(h().prefs().getInt("TotalScore"), 0);
}

}  // namespace

namespace {

// Uses the sandbox networks instead of the recording ones of the tests above, because positions
// can be checked only on views that really exist.
class DisplayBanners : public test::GameTest {};

TEST_F(DisplayBanners, EachOperationMovesItsViewWhereItSays) {
  struct Case {
    void (AdsManager::*show)();
    const char* view;
    eng::UiRect rect;
  };
  // Rectangles are min and max corners with y counted upwards. On a 1280 by 720 screen a 320 by 50
  // banner centred at the top spans x 480 to 800 and y 670 to 720; the 300 by 250 rectangle at the
  // top right starts at x 980, y 470.
  const Case cases[] = {
      {&AdsManager::showBanner, "Display banner", {{480, 670}, {800, 720}}},
      {&AdsManager::showBannerBottom, "Display banner", {{480, 0}, {800, 50}}},
      {&AdsManager::showBannerTopRight, "Display banner", {{960, 670}, {1280, 720}}},
      {&AdsManager::showBannerTopLeft, "Display banner", {{0, 670}, {320, 720}}},
      {&AdsManager::showBanner_Medium, "Display medium rectangle", {{0, 0}, {300, 250}}},
      {&AdsManager::showBanner_Medium_TopRight,
       "Display medium rectangle",
       {{980, 470}, {1280, 720}}},
  };
  // Adds the unit to those the sandbox display network knows, so that the requests made below can
  // be filled.
  startSandbox([](eng::Settings& s) { s.sandbox.display.adUnits.push_back("display-banner"); });
  h().host().device().setScreenSize(1280, 720);
  ASSERT_TRUE(h().loadJson("Splash", R"({"objects": [{"name": "Ads", "components": [
    {"type": "AdsManager", "fields": {}}]}]})"));
  AdsManager& ads = *AdsManager::Instance();
  // Both formats share one ad unit and still get separate views, which are told apart by name.
  ads.DisplayBanner = ads.mediumBanner = "display-banner";
  ads.showBanner();  // no view yet: nothing happens
  h().step();
  ads.InitializeBanner();
  ads.InitializeBannerMedium();
  // Gives the two banner loads time to be answered before anything is shown.
  run(1.f);
  auto view = [&](const char* name) {
    return test::findAnyObject(h().engine().scenes().persistent(),
                               std::string("SandboxAds/") + name);
  };
  EXPECT_EQ(view("Display banner"), nullptr) << "nothing on screen until shown";
  // The cases run on without a reset, so each show call must also move a view away from where the
  // previous one left it.
  for (const Case& c : cases) {
    (ads.*c.show)();
    ASSERT_NE(view(c.view), nullptr) << c.view;
    EXPECT_TRUE(view(c.view)->activeSelf()) << c.view;
    EXPECT_EQ(eng::uiScreenRect(*view(c.view), {1280, 720}), c.rect) << c.view;
  }
  ads.hideBanner();
  ads.hideBanner_Medium();
  // Hiding deactivates the view but keeps the object, which is why it can still be looked up here.
  EXPECT_FALSE(view("Display banner")->activeSelf());
  EXPECT_FALSE(view("Display medium rectangle")->activeSelf());
}

}  // namespace
