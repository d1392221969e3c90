// AdsManager: registration of the one instance, the low-memory rule, and each operation of the
// scenes' call surface against recording networks and against networks that were never started.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/shared/pref_keys.h"
#include "game/support/ads_fixture.h"
#include "platform/engine.h"
#include "platform/host/service_backends.h"
#include "platform/object.h"
#include "platform/preferences.h"

namespace {

using eng::VideoShowResult;
using test::Ads;
using test::kAdsScene;

// The first manager moves to the persistent scene, which is why loading another scene leaves it
// alive. Managers arriving later must change neither the registration nor any of its state.
TEST_F(Ads, TheFirstRegistersAndSurvivesALaterDuplicateIsRemovedAtCreation) {
  AdsManager& first = startAds();
  EXPECT_EQ(&first, get<AdsManager>("Ads"));
  EXPECT_EQ(&first.gameObject().scene(), &h().engine().scenes().persistent());
  h().step();
  // An arbitrary mark on the first instance; finding it again at the end shows the object was kept
  // and not rebuilt.
  first.retryAttempt_Interstitial_Mediation = 3;
  const int fetches = remote->fetches;

  ASSERT_TRUE(h().loadJson("Other", R"({"objects": [
    {"name": "Ads2", "components": [{"type": "AdsManager", "fields": {
      "bannerID_Mediation": "second-banner"}}]},
    {"name": "Ads3", "components": [{"type": "AdsManager"}]}]})"));
  // The registration is checked before a frame runs, so a duplicate may not take the place even
  // briefly. The duplicates' objects are looked for only after the step.
  EXPECT_EQ(AdsManager::Instance(), &first);
  EXPECT_EQ(remote->fetches, fetches) << "a duplicate does not fetch";
  h().step();
  EXPECT_EQ(h().object("Ads2"), nullptr);
  EXPECT_EQ(h().object("Ads3"), nullptr);
  EXPECT_EQ(AdsManager::Instance(), &first);
  EXPECT_EQ(first.bannerID_Mediation, "first-banner");
  EXPECT_EQ(first.retryAttempt_Interstitial_Mediation, 3);
  // The banner call uses the first manager's id, so the "second-banner" field of the duplicate has
  // leaked nowhere.
  first.ShowBanner_Mediation();
  EXPECT_EQ(mediation->count("showBanner first-banner"), 1);
}

// Loading a scene without a manager registers none. The first ensure call creates one in the
// persistent scene, and a repeated call returns that same object, so callers may ensure as often
// as they like.
TEST_F(Ads, EnsureCreatesOneOnlyWhenNoneIsRegistered) {
  start();
  ASSERT_TRUE(h().loadJson("GamePlay", R"({"objects": []})"));
  EXPECT_EQ(AdsManager::Instance(), nullptr);
  AdsManager& made = game::ensureAdsManager(h().engine());
  EXPECT_EQ(AdsManager::Instance(), &made);
  EXPECT_EQ(&made.gameObject().scene(), &h().engine().scenes().persistent());
  EXPECT_EQ(&game::ensureAdsManager(h().engine()), &made);
  // This scene carries a manager of its own, which now counts as the duplicate even though it was
  // placed in a scene and the registered one was made by code.
  ASSERT_TRUE(h().loadJson("Splash", kAdsScene));
  h().step();
  EXPECT_EQ(AdsManager::Instance(), &made) << "the registered one stays";
}

// The id still being the scene's shows that ensure returned the placed manager with its configured
// fields, not a new one with defaults.
TEST_F(Ads, EnsureKeepsTheOneTheFirstSceneCarries) {
  AdsManager& placed = startAds();
  EXPECT_EQ(&game::ensureAdsManager(h().engine()), &placed);
  EXPECT_EQ(placed.bannerID_Mediation, "first-banner");
}

// One device size and whether ads are expected to work on it.
struct MemoryCase {
  int memoryMB;
  bool ads;
};

// The boundary is inclusive: 1000 MB still counts as low memory and 1001 MB does not. Each round
// starts afresh through startAds, so the recorders' counts begin at zero and the 512 MB round is
// not affected by the show recorded at 1001 MB.
TEST_F(Ads, TheLowMemoryRuleAtAThousandAndOneThousandAndOneMegabytes) {
  for (MemoryCase c : {MemoryCase{1000, false}, MemoryCase{1001, true}, MemoryCase{512, false}}) {
    SCOPED_TRACE(c.memoryMB);
    AdsManager& ads = startAds(c.memoryMB);
    // Everything is made ready up front, so that the memory rule is the only thing left that can
    // hold an ad back.
    mediation->interstitialReady = true;
    video->ready = {"Interstitial_Android", "Rewarded_Android"};
    EXPECT_EQ(ads.lowMemory(), !c.ads);

    ads.RequestDisplayInterstitial();
    EXPECT_EQ(display->created, c.ads ? 1 : 0) << "no display object on a small device";
    EXPECT_EQ(ads.IsDisplayInterstitialLoaded(), c.ads);
    ads.display_ShowInterstitial();
    EXPECT_EQ(display->shown, c.ads ? 1 : 0);

    ads.ShowVideoAd();
    ads.ShowVideoAd_Rewarded();
    EXPECT_EQ(video->shows.size(), c.ads ? 2u : 0u);
    // On a small device the video calls return before the readiness check, so neither "not ready"
    // line is logged; on a large one the ads are ready and there is nothing to report.
    EXPECT_EQ(h().log().count("ad not ready") + h().log().count("hello it's bad ad unit"), 0);
    EXPECT_TRUE(ads.IsCheckVideoRewardedReady()) << "the readiness query ignores the rule";

    // Mediation calls go to the network, which was never started on a small device.
    EXPECT_TRUE(ads.IsMediationInterstitialReady());
    ads.ShowInterstitial_Mediation();
    EXPECT_EQ(mediation->count("showInterstitial first-inter"), 1);
  }
}

// A display interstitial is used once: closing it makes the manager create and load the next
// without being asked. A failed load leaves an object that is not loaded, and showing it does
// nothing.
TEST_F(Ads, TheDisplayInterstitialIsReplacedAfterItIsClosed) {
  AdsManager& ads = startAds();
  EXPECT_FALSE(ads.IsDisplayInterstitialLoaded()) << "nothing requested yet";
  display->loadSucceeds = false;
  ads.RequestDisplayInterstitial();
  EXPECT_FALSE(ads.IsDisplayInterstitialLoaded());
  ads.display_ShowInterstitial();
  EXPECT_EQ(display->shown, 0);

  display->loadSucceeds = true;
  // Changed after the first request, so the ids recorded later show that each new object reads the
  // field as it stands then.
  ads.interstitial_id_display = "display-id";
  ads.RequestDisplayInterstitial();
  ASSERT_TRUE(ads.IsDisplayInterstitialLoaded());
  ads.display_ShowInterstitial();
  EXPECT_EQ(display->shown, 1);
  ASSERT_TRUE(display->lastOnClosed);
  // The test plays the network here and reports the close itself.
  display->lastOnClosed();
  EXPECT_EQ(h().log().count("HandleAdClosed event received"), 1);
  // Three objects in all: the one whose load failed, the one that was shown, and the replacement
  // requested on closing.
  EXPECT_EQ(display->created, 3);
  EXPECT_EQ(display->ids.back(), "display-id");
  EXPECT_TRUE(ads.IsDisplayInterstitialLoaded());
}

TEST_F(Ads, NotReadyPlacementsShowNothingAndSayWhereTheyShould) {
  AdsManager& ads = startAds();
  ads.ShowVideoAd();
  ads.ShowVideoAd_Rewarded();
  // Both counts are taken after the two video calls, whose log lines are expected, so that what
  // follows measures the mediation call alone.
  const std::size_t before = mediation->calls.size(), lines = h().log().lines().size();
  ads.ShowInterstitial_Mediation();
  EXPECT_EQ(h().log().lines().size(), lines) << "not ready: not even a log line";
  EXPECT_EQ(h().log().count("ad not ready"), 1);
  EXPECT_EQ(h().log().count("hello it's bad ad unit"), 1);
  EXPECT_TRUE(video->shows.empty());
  EXPECT_EQ(mediation->calls.size(), before) << "not ready: no show and no load either";
  EXPECT_FALSE(ads.IsCheckVideoRewardedReady());
  EXPECT_FALSE(ads.IsMediationInterstitialReady());
}

// Finished and skipped videos both bring back the banner and the medium rectangle, while a failed
// one brings back neither. A null line means that the result must log nothing at all.
TEST_F(Ads, VideoInterstitialResults) {
  struct Case {
    VideoShowResult result;
    const char* line;
    int bannerShows;
  };
  const Case cases[] = {
      {VideoShowResult::Finished, "Ad Finished. Rewarding player...", 1},
      {VideoShowResult::Skipped, nullptr, 1},
      {VideoShowResult::Failed, "I swear this has never happened to me before", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    AdsManager& ads = startAds();
    h().step();
    video->ready = {"Interstitial_Android"};
    ads.ShowVideoAd();
    ASSERT_EQ(video->shows, std::vector<std::string>{"Interstitial_Android"});
    // Only the lines added by the result count, so whatever start-up logged is left out.
    const std::size_t linesBefore = h().log().lines().size();
    video->finishVideo(c.result);
    EXPECT_EQ(mediation->count("showBanner first-banner"), c.bannerShows);
    EXPECT_EQ(mediation->count("showMRec first-mrec"), c.bannerShows);
    EXPECT_EQ(h().log().lines().size() - linesBefore, c.line ? 1u : 0u);
    if (c.line) {
      EXPECT_EQ(h().log().lines().back(), c.line);
    }
    EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 0) << "an interstitial pays nothing";
  }
}

// Each finished video pays 1000 and raises the claim flag, so two give 2000. Any other result pays
// nothing and lowers the flag, even when it was raised by an earlier video.
TEST_F(Ads, RewardedVideosPayOnlyWhenFinished) {
  AdsManager& ads = startAds();
  video->ready = {"Rewarded_Android"};
  for (int i = 0; i < 2; ++i) {
    ads.ShowVideoAd_Rewarded();
    video->finishVideo(VideoShowResult::Finished);
  }
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 2000);
  EXPECT_TRUE(ads.isRewardedFinished);
  // Each of the two rounds asks the network once to load the same placement again, so the next
  // video can be offered.
  EXPECT_EQ(video->loads, (std::vector<std::string>{"Rewarded_Android", "Rewarded_Android"}));

  ads.ShowVideoAd_Rewarded();
  video->finishVideo(VideoShowResult::Skipped);
  EXPECT_EQ(h().log().count("Ad skipped. Son, I am dissapointed in you"), 1);
  EXPECT_FALSE(ads.isRewardedFinished) << "cleared even though a reward was unclaimed";
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 2000);

  // Raised by hand because the skipped video has just lowered it; otherwise the check after the
  // failure would pass without proving anything.
  ads.isRewardedFinished = true;
  ads.ShowVideoAd_Rewarded();
  video->finishVideo(VideoShowResult::Failed);
  EXPECT_FALSE(ads.isRewardedFinished);
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 2000);
}

// With a balance of INT32_MAX - 10 a reward of 1000 does not fit in an int, so the balance stops
// at INT32_MAX and never turns negative.
TEST_F(Ads, RewardCoinsNeverWrapTheBalance) {
  struct Case {
    int before, after;
  };
  // The rule itself is the coin helper's; this is that the reward goes through it.
  for (Case c : {Case{0, 1000}, Case{INT32_MAX - 10, INT32_MAX}}) {
    SCOPED_TRACE(c.before);
    AdsManager& ads = startAds();
    h().prefs().setInt(game::keys::kTotalScore, c.before);
    video->ready = {"Rewarded_Android"};
    ads.ShowVideoAd_Rewarded();
    video->finishVideo(VideoShowResult::Finished);
    EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), c.after);
  }
}

// A network may report the end of one show twice. The second report must find nothing left to do:
// the balance is 1000, not 2000, and the banner returns once, not twice.
TEST_F(Ads, AShowResultReportedTwiceIsActedOnOnce) {
  AdsManager& ads = startAds();
  video->ready = {"Rewarded_Android", "Interstitial_Android"};
  ads.ShowVideoAd_Rewarded();
  video->finishVideoTwice(VideoShowResult::Finished);
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 1000);
  EXPECT_EQ(h().log().count("Ad Finished. Rewarding player..."), 1);
  ads.ShowVideoAd();
  video->finishVideoTwice(VideoShowResult::Skipped);
  EXPECT_EQ(mediation->count("showBanner first-banner"), 1);
}

// The exception is thrown inside the network's show call. ShowVideoAd is called directly, so an
// exception that escaped would fail the test at that line; it has to end up as an entry of level
// Exception instead.
TEST_F(Ads, AnErrorInsideAVideoCallIsLoggedAndSwallowed) {
  AdsManager& ads = startAds();
  video->ready = {"Interstitial_Android"};
  video->throwOnShow = true;
  ads.ShowVideoAd();
  bool sawException = false;
  for (auto& e : h().log().entries())
    sawException |= e.level == eng::LogLevel::Exception &&
                    e.text.find("video network fell over") != std::string::npos;
  EXPECT_TRUE(sawException);
}

// An empty remote value is taken as it is and does not fall back to the scene's or the built-in
// id, so the banner id ends up empty. The display id is copied into two fields.
TEST_F(Ads, ACompletedFetchCopiesTheRemoteIdsEvenWhenEmpty) {
  start();
  remote->served = {{"banner", ""},
                    {"medium_banner", "remote-mrec"},
                    {"interestial", "remote-inter"},
                    {"interestial_admob", "remote-display"}};
  remote->active = remote->served;  // as an earlier activation left them
  ASSERT_TRUE(h().loadJson("Splash", kAdsScene));
  h().step();
  AdsManager& ads = *AdsManager::Instance();
  EXPECT_EQ(h().log().count("Fetch completed successfully!"), 1);
  EXPECT_EQ(ads.bannerID_Mediation, "");
  EXPECT_EQ(ads.medRecID_Mediation, "remote-mrec");
  EXPECT_EQ(ads.interstitialID_Mediation, "remote-inter");
  EXPECT_EQ(ads.interstitial_id_display, "remote-display");
  EXPECT_EQ(ads.interestial_id_remote_display, "remote-display");
}

TEST_F(Ads, AFailedFetchFallsBackToTheBuiltInMediationIds) {
  start();
  // Holding the fetch leaves a gap between loading the scene and the result, in which the display
  // id can be set before the outcome is handled.
  remote->hold = true;
  remote->outcome = eng::TaskStatus::Canceled;
  ASSERT_TRUE(h().loadJson("Splash", kAdsScene));
  AdsManager& ads = *AdsManager::Instance();
  ads.interstitial_id_display = "editor-display";
  remote->release();
  h().step();
  EXPECT_EQ(h().log().count("Fetch canceled."), 1);
  EXPECT_EQ(ads.bannerID_Mediation, settings->mediation.bannerId);
  EXPECT_EQ(ads.interstitialID_Mediation, settings->mediation.interstitialId);
  EXPECT_EQ(ads.medRecID_Mediation, settings->mediation.mediumRectangleId);
  // A known length rules out that the ids above match merely because both sides are empty.
  EXPECT_EQ(settings->mediation.bannerId.size(), 16u) << "the built-in ids are the settings'";
  // The fallback covers only the three mediation ids; the display id keeps what it held before the
  // fetch ended.
  EXPECT_EQ(ads.interstitial_id_display, "editor-display");
}

TEST_F(Ads, OnNetworksThatWereNeverStartedEveryOperationReturnsAndNothingShows) {
  start();
  // Put in place before the scene loads, so the manager meets these networks from its start-up on.
  eng::provideUnstartedAdNetworks(h().engine().services());
  ASSERT_TRUE(h().loadJson("Splash", kAdsScene));
  AdsManager& ads = *AdsManager::Instance();
  ads.ShowBanner_Mediation();
  ads.HideBanner_Mediation();
  ads.ShowMedRectangle_Mediation();
  ads.HideMedRectangle_Mediation();
  ads.ShowInterstitial_Mediation();
  ads.RequestDisplayInterstitial();
  ads.display_ShowInterstitial();
  ads.ShowVideoAd();
  ads.ShowVideoAd_Rewarded();
  EXPECT_FALSE(ads.IsMediationInterstitialReady());
  EXPECT_FALSE(ads.IsDisplayInterstitialLoaded());
  EXPECT_FALSE(ads.IsCheckVideoRewardedReady());
  // A network that was never started answers "not ready", so the video calls take the same path,
  // with the same log lines, as for an ad that has not loaded.
  EXPECT_EQ(h().log().count("ad not ready"), 1);
  EXPECT_EQ(h().log().count("hello it's bad ad unit"), 1);
  // A few frames give any late result the chance to arrive before the balance is checked.
  h().step(3);
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 0);
}

TEST_F(Ads, WithoutAnyNetworkEveryOperationStillReturns) {
  start();
  // The registry is emptied before the manager exists, so it finds no network at start-up or in
  // any later call. Readiness queries must then answer no, and the show calls must do nothing.
  h().engine().services().clear();
  ASSERT_TRUE(h().loadJson("Splash", kAdsScene));
  AdsManager& ads = *AdsManager::Instance();
  ads.ShowBanner_Mediation();
  ads.ShowInterstitial_Mediation();
  ads.RequestDisplayInterstitial();
  ads.display_ShowInterstitial();
  ads.ShowVideoAd();
  ads.ShowVideoAd_Rewarded();
  EXPECT_FALSE(ads.IsMediationInterstitialReady());
  EXPECT_FALSE(ads.IsDisplayInterstitialLoaded());
  EXPECT_FALSE(ads.IsCheckVideoRewardedReady());
}

// Pausing, resuming and completing a level must work when nobody created a manager: the missing
// one is logged, and the game flow goes on.
TEST_F(Ads, ScenesWithoutARegisteredManagerLogAndCarryOn) {
  start();
  ASSERT_TRUE(h().loadJson("GamePlay", test::gameplaySceneJson()));
  h().step();
  auto* gm = get<Managers::GameManager>("Level");
  gm->Pause();
  gm->Resumegame();
  gm->Complete();
  // The complete panel is checked only after 1.1 seconds of game time, so the level's own sequence
  // has to run through without the manager.
  run(1.1f);
  EXPECT_TRUE(active("UI/CompletePanel"));
  EXPECT_TRUE(h().log().contains("GAME: no AdsManager is registered"));
}

}  // namespace
