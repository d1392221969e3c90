// The sandbox ad networks: seeded fills, load answers after their latency, the events of each
// network in order, the overlay's placement and input, and objects or listeners that go early.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "services/sandbox_display.h"
#include "services/sandbox_fixture.h"
#include "services/sandbox_inventory.h"
#include "services/sandbox_mediation.h"
#include "services/sandbox_overlay.h"
#include "services/sandbox_video.h"

namespace {

using eng::AdPosition;
using eng::UiRect;
using test::SandboxTest;

// Writes each callback down as one line of text, in order of arrival, so a test can compare a
// whole sequence at once. Several callbacks leave out the ad unit id, so those lines cannot tell
// two units apart.
class Events : public eng::MediationListener {
 public:
  std::vector<std::string> seen;
  void onSdkInitialized() override { seen.push_back("initialized"); }
  void onInterstitialLoaded(const std::string& id) override { seen.push_back("loaded " + id); }
  // An empty id leaves two spaces in a row, as in "load failed  InvalidRequest (-5001)", and the
  // expected texts rely on that.
  void onInterstitialLoadFailed(const std::string& id, const std::string& e) override {
    seen.push_back("load failed " + id + " " + e);
  }
  void onInterstitialDisplayed(const std::string&) override { seen.push_back("displayed"); }
  void onInterstitialClicked(const std::string&) override { seen.push_back("clicked"); }
  void onInterstitialHidden(const std::string&) override { seen.push_back("hidden"); }
  void onInterstitialDisplayFailed(const std::string&, const std::string& e) override {
    seen.push_back("display failed " + e);
  }
  void onRewardedLoaded(const std::string&) override { seen.push_back("rewarded loaded"); }
  void onRewardedDisplayed(const std::string&) override { seen.push_back("rewarded displayed"); }
  void onRewardedRevenuePaid(const std::string&) override { seen.push_back("revenue paid"); }
  void onRewardedHidden(const std::string&) override { seen.push_back("rewarded hidden"); }
  void onRewardReceived(const std::string&, int amount, const std::string& label) override {
    seen.push_back("reward " + std::to_string(amount) + " " + label);
  }
};

TEST(SandboxInventory, FillRateAndSeedDecideWhichLoadsFill) {
  // Builds a new inventory on each call, so every sequence starts from its seed. The unit has to
  // be listed in adUnits, or its loads would fail as unknown whatever the rate.
  auto fills = [](double rate, std::uint32_t seed) {
    eng::SandboxAdBehaviour b;
    b.fillRate = rate;
    b.seed = seed;
    b.adUnits = {"unit"};
    eng::sandbox::Inventory inventory(b);
    std::string out;
    // decideLoad returns the error of a failed load and an empty optional for a fill, hence the
    // dash for a true result.
    for (int i = 0; i < 32; ++i) out += inventory.decideLoad("unit") ? '-' : 'F';
    return out;
  };
  EXPECT_EQ(fills(1.0, 1), std::string(32, 'F'));
  EXPECT_EQ(fills(0.0, 1), std::string(32, '-'));
  // Both letters must occur in the 32 draws, so a rate of one half may not collapse into all fills
  // or all failures.
  const std::string half = fills(0.5, 7);
  EXPECT_EQ(half, fills(0.5, 7)) << "the same seed gives the same fills";
  EXPECT_NE(half, fills(0.5, 8));
  EXPECT_NE(half.find('F'), std::string::npos);
  EXPECT_NE(half.find('-'), std::string::npos);
}

TEST(SandboxInventory, FailuresReportTheirCodesInTurnAndIdsItDoesNotKnowNeverFill) {
  eng::SandboxAdBehaviour b;
  b.fillRate = 0.0;
  // The codes are handed out in a cycle: three failures in a row give NoFill, Timeout, then NoFill
  // again.
  b.loadFailureCodes = {"NoFill", "Timeout"};
  b.adUnits = {"unit"};
  eng::sandbox::Inventory inventory(b);
  EXPECT_EQ(inventory.decideLoad("unit"), eng::AdError::NoFill);
  EXPECT_EQ(inventory.decideLoad("unit"), eng::AdError::Timeout);
  EXPECT_EQ(inventory.decideLoad("unit"), eng::AdError::NoFill);
  EXPECT_EQ(inventory.decideLoad("other"), eng::AdError::UnknownAdUnit);
  EXPECT_EQ(inventory.decideLoad(""), eng::AdError::InvalidRequest);

  b.fillRate = 1.0;
  // Changing the behaviour does not restart the cycle of codes. A restart would make the forced
  // failure below report NoFill instead of Timeout.
  inventory.setBehaviour(b);
  // With a fill rate of 1.0 this request is the sole reason for the next load to fail.
  inventory.failNextLoad();
  EXPECT_EQ(inventory.decideLoad("unit"), eng::AdError::Timeout) << "the next code in turn";
  EXPECT_EQ(inventory.decideLoad("unit"), std::nullopt) << "only the next one fails";
}

// Adds lookups for the overlay's objects and shortcuts to the mediation network on top of the
// shared fixture. Tests call begin() before they use any of them.
class SandboxAds : public SandboxTest {
 protected:
  eng::sandbox::SandboxMediation& mediation() { return unit->mediation(); }
  eng::sandbox::AdOverlay& overlay() { return unit->overlay(); }
  // Null when there is no full-screen ad, which is how a test tells that the ad has been removed.
  eng::GameObject* fullScreen() { return h().object("SandboxAds/FullScreen"); }
  /// A view is on screen; one never shown has no widgets yet.
  bool shown(const std::string& path) {
    eng::GameObject* o = h().object(path);
    return o && o->activeInHierarchy();
  }
  // Measures against a 1280 by 720 screen with the origin at the bottom left. A missing object is
  // recorded as a failure and yields an empty rectangle, so the test carries on without following
  // a null pointer.
  UiRect rectOf(const std::string& path) {
    eng::GameObject* o = h().object(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? eng::uiScreenRect(*o, {1280, 720}) : UiRect{};
  }
  std::string interstitial() { return settings.mediation.interstitialId; }
  void startMediation(Events& events) {
    // The listener is set before initialize() so that the "initialized" event is recorded too.
    // Tests that compare the full list expect it as the first entry.
    mediation().setListener(&events);
    mediation().setSdkKey(settings.mediation.sdkKey);
    mediation().initialize();
  }
};

TEST_F(SandboxAds, LoadsAnswerOnceTheirLatencyHasPassed) {
  struct Case {
    std::string id;
    bool initialize;
    std::string answer;
  };
  // The table below reads settings through interstitial(), so begin() has to come before it. The
  // loop calls begin() again to start each row afresh.
  begin();
  const Case cases[] = {
      {"", false, "load failed " + std::string() + " NotInitialized (-5003)"},
      {interstitial(), true, "loaded " + interstitial()},
      {"not-a-unit", true, "load failed not-a-unit UnknownAdUnit (-5002)"},
      {"", true, "load failed  InvalidRequest (-5001)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    begin();
    Events events;
    mediation().setListener(&events);
    if (c.initialize) {
      mediation().setSdkKey(settings.mediation.sdkKey);
      mediation().initialize();
    }
    mediation().loadInterstitial(c.id);
    // Stops 0.1 s before the latency ends. The step further down adds 0.2 s, which lands 0.1 s
    // after it.
    h().stepSeconds(settings.sandbox.mediation.loadLatencySeconds - 0.1f);
    // Initialization reports through the same listener, and its timing is not under test here, so
    // it is taken out before comparing.
    std::erase(events.seen, "initialized");
    // The row without initialization is left out because this check does not fix when its error
    // has to arrive.
    if (c.initialize) {
      EXPECT_TRUE(events.seen.empty()) << "nothing before the latency";
    }
    h().stepSeconds(0.2f);
    std::erase(events.seen, "initialized");
    EXPECT_EQ(events.seen, std::vector<std::string>{c.answer});
    // rfind with position 0 is a prefix test: "loaded ..." matches and "load failed ..." does not,
    // so the unit must be ready exactly when the answer was a fill.
    EXPECT_EQ(mediation().isInterstitialReady(c.id), c.answer.rfind("loaded", 0) == 0);
  }
}

TEST_F(SandboxAds, AnInterstitialTakesTheScreenAndTheInputUntilItIsClosed) {
  begin();
  Events events;
  startMediation(events);
  // A scene button under the ad: the ad must keep the pointer from it.
  ASSERT_TRUE(h().loadJson("Game", R"({"objects": [{"name": "Canvas",
    "components": [{"type": "Canvas"}], "children": [{"name": "Play", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                           "sizeDelta": [0, 0]}},
      {"type": "Image"}, {"type": "Button"}]}]}]})"));
  // The button stretches over the whole canvas, so a tap that got through the ad would be counted
  // here.
  int plays = 0;
  h().component<eng::Button>("Canvas/Play")->onClick().addListener([&] { ++plays; });
  mediation().loadInterstitial(interstitial());
  h().stepSeconds(1.f);
  // Drops the initialization and load events, leaving the final comparison to cover the show
  // alone.
  events.seen.clear();
  mediation().showInterstitial(interstitial());
  h().step();
  ASSERT_NE(fullScreen(), nullptr);
  EXPECT_EQ(rectOf("SandboxAds/FullScreen"), (UiRect{{0, 0}, {1280, 720}}));
  EXPECT_FALSE(mediation().isInterstitialReady(interstitial())) << "a shown ad is used up";

  const eng::Input& input = engine().input();
  // The values are set on the host, below the engine's input, and stay held while the ad is up.
  h().host().input().setAxis("Vertical", 1.f);
  h().host().input().setKey("w", true);
  EXPECT_EQ(input.axis("Vertical"), 0.f) << "the game reads no input while the ad shows";
  EXPECT_FALSE(input.key("w"));
  // The tap lands on the ad itself: it is reported as "clicked" and must not reach the button
  // underneath.
  h().tap("SandboxAds/FullScreen/Card");
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(h().component<eng::Text>("SandboxAds/FullScreen/Countdown")->text(), "Close in 5");
  // The Close button already exists during the countdown but is inactive, so the object must be
  // found and its own flag checked.
  EXPECT_FALSE(h().object("SandboxAds/FullScreen/Close")->activeSelf());

  h().stepSeconds(float(settings.sandbox.mediation.showSeconds) + 0.1f);
  ASSERT_TRUE(h().object("SandboxAds/FullScreen/Close")->activeSelf());
  h().tap("SandboxAds/FullScreen/Close");
  h().step(2);
  EXPECT_EQ(fullScreen(), nullptr);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"displayed", "clicked", "hidden"}));
  // The axis was not set again after the ad closed. The held value simply becomes visible once the
  // overlay lets go of the input.
  EXPECT_EQ(input.axis("Vertical"), 1.f) << "the input is the game's again";
  // The same button now takes the tap, which shows that the earlier count of zero was due to the
  // ad.
  h().tap("Canvas/Play");
  EXPECT_EQ(plays, 1);
}

TEST_F(SandboxAds, ShowsThatCannotHappenReportADisplayFailure) {
  begin();
  Events events;
  startMediation(events);
  // Nothing has been loaded yet, so this show must fail as NotReady.
  mediation().showInterstitial(interstitial());
  mediation().loadInterstitial(interstitial());
  mediation().loadRewarded("sandbox-mediation-rewarded");
  h().stepSeconds(1.f);
  mediation().showRewarded("sandbox-mediation-rewarded");
  // The interstitial is loaded by now, but the rewarded ad holds the screen, so this one fails as
  // AlreadyShowing and keeps its fill.
  mediation().showInterstitial(interstitial());
  h().step();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"initialized", "display failed NotReady (-24)",
                                                   "loaded " + interstitial(), "rewarded loaded",
                                                   "rewarded displayed", "revenue paid",
                                                   "display failed AlreadyShowing (-23)"}));
  EXPECT_TRUE(mediation().isInterstitialReady(interstitial())) << "still there for later";
}

TEST_F(SandboxAds, ARewardedAdRewardsOnlyAWatchedEnd) {
  // The shorter show is set through the callback to begin(), and the 2.1 s step below depends on
  // it.
  begin([](eng::Settings& s) { s.sandbox.mediation.showSeconds = 2.0; });
  Events events;
  startMediation(events);
  mediation().loadRewarded("sandbox-mediation-rewarded");
  h().stepSeconds(1.f);
  mediation().showRewarded("sandbox-mediation-rewarded");
  h().step();
  EXPECT_FALSE(h().object("SandboxAds/FullScreen/Skip")->activeSelf())
      << "rewarded ads are not skipped";
  h().stepSeconds(2.1f);
  h().tap("SandboxAds/FullScreen/Close");
  h().step(2);
  // Guards the iterator arithmetic below, since end() - 2 is invalid on a shorter list.
  ASSERT_GE(events.seen.size(), 2u);
  // The order matters: the reward has to arrive before the ad is reported hidden.
  EXPECT_EQ(std::vector<std::string>(events.seen.end() - 2, events.seen.end()),
            (std::vector<std::string>{"reward 10 Coins", "rewarded hidden"}));
}

TEST_F(SandboxAds, BannersAndMediumRectanglesSitWhereTheyWereCreated) {
  begin();
  Events events;
  startMediation(events);
  const std::string banner = settings.mediation.bannerId,
                    mrec = settings.mediation.mediumRectangleId;
  // Creating a view also starts its load, so no load call follows. Showing it is a separate
  // request.
  mediation().createBanner(banner, AdPosition::TopCenter);
  mediation().createMRec(mrec, AdPosition::BottomLeft);
  mediation().showBanner(banner);
  h().stepSeconds(1.f);
  // A 320 by 50 banner centred at the top: (1280 - 320) / 2 = 480 on the left, 800 on the right,
  // and 720 - 50 = 670 at the bottom.
  EXPECT_EQ(rectOf("SandboxAds/Mediation banner"), (UiRect{{480, 670}, {800, 720}}));
  EXPECT_TRUE(shown("SandboxAds/Mediation banner"));
  EXPECT_FALSE(shown("SandboxAds/Mediation medium rectangle")) << "loaded but not shown";
  // No step follows these two calls, so showing a loaded view and hiding another must take effect
  // at once.
  mediation().showMRec(mrec);
  mediation().hideBanner(banner);
  EXPECT_EQ(rectOf("SandboxAds/Mediation medium rectangle"), (UiRect{{0, 0}, {300, 250}}));
  EXPECT_FALSE(shown("SandboxAds/Mediation banner"));
  const auto texts =
      h().object("SandboxAds/Mediation medium rectangle")->getComponentsInChildren<eng::Text>();
  // This local hides the shown() helper for the rest of the test, so checks for visibility have to
  // come before it.
  std::string shown;
  // The bar after each text marks where it ends, so a part such as "Mediation|" matches only at
  // the end of a label. The order of the labels does not matter.
  for (eng::Text* t : texts) shown += t->text() + "|";
  for (const std::string& part : {std::string("Test Ad|"), std::string("Mediation|"),
                                  std::string("medium rectangle|"), "ad unit " + mrec + "|"})
    EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
}

TEST_F(SandboxAds, ABannerThatDidNotFillAsksAgainLater) {
  begin([](eng::Settings& s) { s.sandbox.mediation.fillRate = 0.0; });
  Events events;
  startMediation(events);
  const std::string banner = settings.mediation.bannerId;
  mediation().createBanner(banner, AdPosition::TopCenter);
  // Asked for once. The view must remember the request, because nothing calls showBanner again
  // after the retry fills.
  mediation().showBanner(banner);
  h().stepSeconds(1.f);
  EXPECT_FALSE(shown("SandboxAds/Mediation banner"));
  // Edits a copy of the current behaviour and hands it back, so everything but the fill rate stays
  // the same.
  eng::SandboxAdBehaviour b = unit->behaviour(eng::AdNetworkKind::Mediation);
  b.fillRate = 1.0;
  unit->setBehaviour(eng::AdNetworkKind::Mediation, b);
  // One second has already gone by, so this brings the time since createBanner to
  // kBannerRetrySeconds. The failed answer came a latency after creation, so the retry is not due
  // yet.
  h().stepSeconds(float(eng::sandbox::SandboxMediation::kBannerRetrySeconds) - 1.f);
  EXPECT_FALSE(shown("SandboxAds/Mediation banner"));
  h().stepSeconds(2.f);  // the retry, then its latency
  EXPECT_TRUE(shown("SandboxAds/Mediation banner"));
}

TEST_F(SandboxAds, DisplayObjectsLoadShowCloseAndMayGoAtAnyTime) {
  begin();
  eng::DisplayNetwork& display = unit->display();
  display.initialize({});
  int closed = 0;
  auto ad = display.createInterstitial(settings.display.testInterstitialId);
  ad->setOnClosed([&] { ++closed; });
  // Loading is not immediate: the object still reports unloaded until time has been stepped past
  // the latency.
  ad->load();
  EXPECT_FALSE(ad->isLoaded());
  h().stepSeconds(1.f);
  ASSERT_TRUE(ad->isLoaded());
  ad->show();
  h().step();
  EXPECT_EQ(h().component<eng::Text>("SandboxAds/FullScreen/Card/Title")->text(), "Display");
  h().stepSeconds(float(settings.sandbox.display.showSeconds) + 0.1f);
  h().tap("SandboxAds/FullScreen/Close");
  h().step(2);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(ad->isLoaded()) << "shown once";

  // Gone while loading, or while showing: nothing runs for it afterwards.
  auto early = display.createInterstitial(settings.display.testInterstitialId);
  early->load();
  // Destroyed before its answer is due, so the pending load finds no object when the clock moves
  // on.
  early.reset();
  auto showing = display.createInterstitial(settings.display.testInterstitialId);
  // Raises the same counter as the first ad, so a callback running after the object is gone would
  // turn the expected 1 into 2.
  showing->setOnClosed([&] { ++closed; });
  showing->load();
  h().stepSeconds(1.f);
  showing->show();
  showing.reset();
  h().stepSeconds(float(settings.sandbox.display.showSeconds) + 0.1f);
  h().tap("SandboxAds/FullScreen/Close");
  h().step(2);
  EXPECT_EQ(closed, 1);

  auto view = display.createBanner(settings.display.testBannerId, eng::BannerSize::Standard,
                                   AdPosition::Top);
  view->load();
  // Moved while the load is still pending. The right edge then meets the screen's edge: 1280 - 320
  // = 960.
  view->setPosition(AdPosition::TopRight);
  view->show();
  h().stepSeconds(1.f);
  EXPECT_EQ(rectOf("SandboxAds/Display banner"), (UiRect{{960, 670}, {1280, 720}}));
  view.reset();
  // The lookup comes after one step, which gives the overlay a frame to remove the widgets.
  h().step();
  EXPECT_EQ(h().object("SandboxAds/Display banner"), nullptr) << "destroyed with its object";

  // The network goes first: the caller's objects stay safe to use.
  auto orphan = display.createInterstitial(settings.display.testInterstitialId);
  engine().services().clear();
  // The display reference was taken from unit and must not be used past this point. The lines
  // below touch orphan alone.
  unit.reset();
  orphan->load();
  orphan->show();
  EXPECT_FALSE(orphan->isLoaded());
}

// Records both initialization and placement events in one list, so their order relative to each
// other can be checked. Error names are kept and the longer messages dropped.
class VideoEvents : public eng::VideoAdListener, public eng::VideoInitListener {
 public:
  std::vector<std::string> seen;
  void onInitializationComplete() override { seen.push_back("initialized"); }
  void onInitializationFailed(const std::string& e, const std::string&) override {
    seen.push_back("init failed " + e);
  }
  void onVideoAdLoaded(const std::string& p) override { seen.push_back("loaded " + p); }
  void onVideoAdFailedToLoad(const std::string& p, const std::string& e,
                             const std::string&) override {
    seen.push_back("load failed " + p + " " + e);
  }
  void onVideoAdShowFailure(const std::string& p, const std::string& e,
                            const std::string&) override {
    seen.push_back("show failed " + p + " " + e);
  }
  void onVideoAdShowStart(const std::string& p) override { seen.push_back("start " + p); }
  void onVideoAdShowComplete(const std::string& p, eng::VideoCompletionState s) override {
    // Any state other than Completed is written down as skipped.
    seen.push_back("complete " + p +
                   (s == eng::VideoCompletionState::Completed ? " completed" : " skipped"));
  }
};

TEST_F(SandboxAds, VideosEndFinishedWhenWatchedAndSkippedWhenSkipped) {
  struct Case {
    const char* press;
    eng::VideoShowResult result;
  };
  for (Case c : {Case{"Close", eng::VideoShowResult::Finished},
                 Case{"Skip", eng::VideoShowResult::Skipped}}) {
    SCOPED_TRACE(c.press);
    begin();
    eng::VideoNetwork& video = unit->video();
    std::vector<eng::VideoShowResult> results;
    // Called before initialize() on purpose: the callback must still get a result, and that result
    // is Failed.
    video.show("Rewarded_Android", [&](eng::VideoShowResult r) { results.push_back(r); });
    // The third argument turns per-placement loading off, so placements load without being asked.
    // The null listener means that nobody hears about initialization.
    video.initialize(settings.video.gameId, true, false, nullptr);
    EXPECT_FALSE(video.isReady("Rewarded_Android"));
    h().stepSeconds(1.f);
    ASSERT_TRUE(video.isReady("Rewarded_Android")) << "loaded by itself without per-placement";
    EXPECT_EQ(results, std::vector{eng::VideoShowResult::Failed}) << "not initialised then";
    results.clear();
    video.show("Rewarded_Android", [&](eng::VideoShowResult r) { results.push_back(r); });
    h().step();
    ASSERT_NE(h().object("SandboxAds/FullScreen/Progress/Fill"), nullptr);
    h().stepSeconds(float(settings.sandbox.video.showSeconds) / 2);
    const float half =
        h().component<eng::Image>("SandboxAds/FullScreen/Progress/Fill")->fillAmount();
    // The tolerance leaves room for time advancing in whole steps, so the bar need not stand at
    // exactly one half.
    EXPECT_NEAR(half, 0.5f, 0.05f);
    // A watched video runs through its second half and a little more before Close is pressed,
    // while the other case presses Skip halfway through.
    if (c.result == eng::VideoShowResult::Finished)
      h().stepSeconds(float(settings.sandbox.video.showSeconds) / 2 + 0.1f);
    h().tap(std::string("SandboxAds/FullScreen/") + c.press);
    h().step(2);
    EXPECT_EQ(results, std::vector{c.result});
    h().stepSeconds(1.f);
    EXPECT_TRUE(video.isReady("Rewarded_Android")) << "loaded again after the show";
  }
}

TEST_F(SandboxAds, VideoListenersHearTheirPlacementAndNothingOnceGone) {
  begin();
  eng::VideoNetwork& video = unit->video();
  VideoEvents events;
  // This game id is rejected with InvalidArgument, and the failure must not stop the valid call
  // that follows from succeeding.
  video.initialize("123", true, true, &events);
  video.initialize(settings.video.gameId, true, true, &events);
  video.load("Interstitial_Android", &events);
  video.load("Nowhere", &events);
  h().stepSeconds(1.f);
  EXPECT_FALSE(video.isReady("Rewarded_Android")) << "per-placement: only what was asked for";
  // Not loaded, so this show fails as NotReady. It must not take the screen from the loaded
  // placement shown next.
  video.showWithListener("Rewarded_Android", &events);
  video.showWithListener("Interstitial_Android", &events);
  h().stepSeconds(float(settings.sandbox.video.showSeconds) + 0.1f);
  h().tap("SandboxAds/FullScreen/Close");
  h().step(2);
  EXPECT_EQ(events.seen,
            (std::vector<std::string>{
                "init failed InvalidArgument", "initialized", "loaded Interstitial_Android",
                "load failed Nowhere UnknownAdUnit", "show failed Rewarded_Android NotReady",
                "start Interstitial_Android", "complete Interstitial_Android completed"}));

  // Kept on the heap so that it can be destroyed between the load request and its answer.
  auto gone = std::make_unique<VideoEvents>();
  video.load("Rewarded_Android", gone.get());
  gone.reset();
  h().stepSeconds(1.f);  // the answer finds no listener, and nothing breaks
  // The load belongs to the network and not to the listener, so it still completes and leaves the
  // placement ready.
  EXPECT_TRUE(video.isReady("Rewarded_Android"));
}

TEST_F(SandboxAds, TheControlsShowEachPlacementAndChangeTheNextLoad) {
  begin();
  Events events;
  startMediation(events);
  mediation().loadInterstitial(interstitial());
  // Looks the placement up afresh on each call, matching both its kind and its ad unit, and
  // returns "absent" when there is no such entry.
  auto state = [&] {
    for (const eng::PlacementStatus& p : unit->placements())
      if (p.placement == "interstitial" && p.adUnitId == interstitial()) return p.state;
    return std::string("absent");
  };
  EXPECT_EQ(state(), "loading");
  h().stepSeconds(1.f);
  EXPECT_EQ(state(), "ready");
  mediation().showInterstitial(interstitial());
  // The state changes within the call to show, with no step in between, just as "loading" appears
  // right after the load request.
  EXPECT_EQ(state(), "showing");
  h().stepSeconds(float(settings.sandbox.mediation.showSeconds) + 0.1f);
  h().tap("SandboxAds/FullScreen/Close");
  h().step(2);
  // The earlier ad was used up by its show, so the next load starts anew and takes the forced
  // failure. The state then carries the error's name and code.
  unit->failNextLoad(eng::AdNetworkKind::Mediation);
  mediation().loadInterstitial(interstitial());
  h().stepSeconds(1.f);
  EXPECT_EQ(state(), "failed: NoFill (204)");
}

}  // namespace
