// CarSelection, the garage: creation, browsing, buying, the not-enough-coins panel, select with
// and without the menu's garage flag, the loading bar, the watch-ad chain, the reward claim and the
// turntable drag, driven through a small garage scene of plain objects.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/ads/ads_manager.h"
#include "game/garage/car_selection.h"
#include "game/shared/menu_flags.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "game/support/scene_entries.h"
#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/ui.h"

namespace {

using nlohmann::json;
namespace keys = game::keys;

using test::entries::component;
using test::entries::object;

// "Garage" (CarSelection), "Turntable/Car0..4", "Specs/S0..4", and the widgets under "UI". The
// loading overlay and the panel start hidden, the lock and the buy button too, as in the game.
std::string garageScene(json controllerFields = json::object()) {
  json cars = json::array(), carRefs = json::array(), specs = json::array(),
       specRefs = json::array();
  // One index ties together a vehicle's object, its path in "cars", its spec panel and its name,
  // so these lists must keep the same order and length.
  for (int i = 0; i < 5; ++i) {
    cars.push_back(object("Car" + std::to_string(i)));
    carRefs.push_back("Turntable/Car" + std::to_string(i));
    specs.push_back(object("S" + std::to_string(i)));
    specRefs.push_back("Specs/S" + std::to_string(i));
  }
  json fields = {{"carsParent", "Turntable"},
                 {"cars", carRefs},
                 {"carsSpecs", specRefs},
                 {"carNames", {"Hatchback", "Sedan", "SUV", "Pickup", "Sports Car"}},
                 {"rightArrow", "UI/Next"},
                 {"leftArrow", "UI/Prev"},
                 {"carNameTxt", "UI/Name"},
                 {"CarCost", "UI/PriceTag/Price"},
                 {"TotalScore", "UI/Coins"},
                 {"lockImage", "UI/Lock"},
                 {"buy", "UI/Buy"},
                 {"select", "UI/Select"},
                 {"notEnoughCoins", "UI/NotEnough"},
                 {"watchAdBtn", "UI/NotEnough/WatchAd"},
                 {"gameLoading", "UI/Loading"},
                 {"loadingSlider", "UI/Loading/Bar"},
                 {"backGroundMusic", "Audio/Music"},
                 {"sound", "Audio/Click"},
                 {"musicVol", 0.6},
                 {"soundVol", 0.8}};
  // The update replaces whole values by key and does not merge lists. A test that passes a
  // four-entry "carNames" therefore gets exactly those four, while "cars" and "carsSpecs" keep
  // five.
  fields.update(controllerFields);
  json ui = object(
      "UI", json::array(),
      json::array(
          {object("Next", json::array({component("Button")})),
           object("Prev", json::array({component("Button")})),
           object("Name", json::array({component("Text")})),
           object("Coins", json::array({component("Text")})),
           object("PriceTag", json::array({component("Image")}),
                  json::array({object("Price", json::array({component("Text")}))})),
           object("Lock", json::array(), json::array(), false),
           object("Buy", json::array(), json::array(), false), object("Select"),
           object("NotEnough", json::array(),
                  json::array({object("WatchAd", json::array({component("Button")}))}), false),
           object("Loading", json::array(),
                  json::array({object("Bar", json::array({component("Slider")}))}), false)}));
  // Both sources start at 0.3, a value that differs from "musicVol" 0.6 and "soundVol" 0.8, so a
  // test can tell a volume the garage has set from one it left alone. Neither plays on awake, so
  // music heard after loading was started by code.
  json audio = object(
      "Audio", json::array(),
      json::array(
          {object("Music", json::array({component("AudioSource", {{"clip", "test_win"},
                                                                  {"loop", true},
                                                                  {"volume", 0.3},
                                                                  {"playOnAwake", false}})})),
           object("Click", json::array({component("AudioSource", {{"clip", "test_click"},
                                                                  {"volume", 0.3},
                                                                  {"playOnAwake", false}})}))}));
  json objects = json::array({object("Garage", json::array({component("CarSelection", fields)})),
                              object("Turntable", json::array(), cars),
                              object("Specs", json::array(), specs), ui, audio});
  return json{{"objects", objects}}.dump();
}

// A scene change needs a registered target to land on. One object is enough, because the tests
// check no more than the name of the scene they arrive in.
const char* kEmptyScene = R"({"objects": [{"name": "Nothing"}]})";

// Fixture for the garage tests. A test that must prepare preferences, ads or the clock first calls
// start() and sets harnessStarted_ itself, then open(). The others call open() directly and let it
// do the starting.
class Garage : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The flags are static and outlive a test, so a garage flag left set by one test would send
    // the next test's Select to the menu instead of into play.
    game::MainMenuFlags::resetForTests();
  }

  /// Starts the harness with `coins`, loads the garage and runs its first frame. The scenes it
  /// leads to exist as empty scenes.
  void open(int coins = 0, json fields = json::object()) {
    // Starting at most once here keeps what a test has prepared, and lets a second open() in one
    // test act as a later visit on the same stored preferences.
    if (!harnessStarted_) start();
    harnessStarted_ = true;
    // Each open() overwrites the stored balance, so a test that reopens the garage has to pass the
    // balance it wants to go on with, as the 3500 of the second visit does.
    h().prefs().setInt(keys::kTotalScore, coins);
    h().engine().scenes().addSource("GamePlay", kEmptyScene);
    h().engine().scenes().addSource("MainMenu", kEmptyScene);
    game::ensureAdsManager(h().engine());
    // A failed assertion returns from open() alone, not from the calling test. The test body would
    // run on and look up objects that are not there, so the first reported failure is the one to
    // read.
    ASSERT_TRUE(h().loadJson("CarSelection", garageScene(std::move(fields))));
    h().step();
  }

  CarSelection& garage() { return *get<CarSelection>("Garage"); }
  /// Mediation calls of one kind, whichever banner id the AdsManager's own fetch left it with.
  int calls(const std::string& kind) {
    int n = 0;
    // rfind with position 0 is a prefix test. The added space ends the word, so "hideBanner"
    // matches "hideBanner <id>" but not a call whose name merely begins the same way.
    for (const std::string& call : mediation->calls) n += call.rfind(kind + " ", 0) == 0;
    return n;
  }
  // Calls the component's method by name instead of pressing a widget. It therefore works on
  // hidden or non-interactable buttons too, which the stale Buy press and the watch-ad table
  // depend on.
  void op(const char* name) { ASSERT_TRUE(h().call("Garage", "CarSelection", name)); }
  bool interactable(const std::string& path) { return get<eng::Button>(path)->interactable(); }
  std::string text(const std::string& path) { return get<eng::Text>(path)->text(); }
  /// The owned look and the locked look are exact opposites over these five.
  std::string look() {
    // The price tag is judged by its Image component being enabled, the other four by their object
    // being active. The tag object itself can stay active while its image is off.
    const bool priceImage = get<eng::Image>("UI/PriceTag")->enabled();
    std::string out;
    out += active("UI/Select") ? 'S' : '-';
    out += active("UI/Buy") ? 'B' : '-';
    out += active("UI/Lock") ? 'L' : '-';
    out += active("UI/PriceTag/Price") ? 'P' : '-';
    out += priceImage ? 'I' : '-';
    return out;
  }
  // Gives the index of each active vehicle in turn. Comparing with "2" thus checks that vehicle 2
  // is shown and that no other is: a vehicle 0 left active would give "02".
  std::string shown() {
    std::string out;
    for (int i = 0; i < 5; ++i) {
      const bool car = active("Turntable/Car" + std::to_string(i));
      EXPECT_EQ(car, active("Specs/S" + std::to_string(i))) << "car and spec panel go together";
      if (car) out += std::to_string(i);
    }
    return out;
  }

  bool harnessStarted_ = false;
};

// Position by position these are Select, Buy, Lock, Price and the price tag's image, in the order
// look() appends them. A change of order there has to be made in both strings.
constexpr const char* kOwned = "S----";
constexpr const char* kLocked = "-BLPI";

TEST_F(Garage, CreationOnAFreshInstallation) {
  start();
  harnessStarted_ = true;
  h().engine().time().setTimeScale(0.f);  // as a level left while paused leaves it
  // Because harnessStarted_ is already true, open() does not start the harness again, and the zero
  // time scale set above is still in force when the garage is created.
  open();
  EXPECT_EQ(h().engine().time().timeScale(), 1.f);
  EXPECT_EQ(h().prefs().getInt(keys::carUnlocked(0)), 1) << "vehicle 0 is always owned";
  EXPECT_EQ(shown(), "0");
  EXPECT_FALSE(interactable("UI/Prev"));
  EXPECT_TRUE(interactable("UI/Next"));
  EXPECT_EQ(text("UI/Name"), "Hatchback");
  EXPECT_EQ(text("UI/PriceTag/Price"), "");
  EXPECT_EQ(text("UI/Coins"), "0");
  EXPECT_EQ(look(), kOwned);
  EXPECT_EQ(garage().x, 0);
  EXPECT_TRUE(get<eng::AudioSource>("Audio/Music")->isPlaying());
}

TEST_F(Garage, MusicAndClickVolumesFollowTheStoredSwitches) {
  struct Case {
    float stored;
    float music, click;  // the scene's own volume is 0.3; on is 0.6 and 0.8
  };
  // 1 gives the configured volume and 0 gives silence. 0.5 is neither, and the expected 0.3 shows
  // that such a value leaves the scene's own volume untouched rather than scaling 0.6 or 0.8.
  const Case cases[] = {{1.f, 0.6f, 0.8f}, {0.f, 0.f, 0.f}, {0.5f, 0.3f, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    start();
    harnessStarted_ = true;
    h().prefs().setFloat(keys::kMusic, c.stored);
    h().prefs().setFloat(keys::kSound, c.stored);
    open();
    EXPECT_FLOAT_EQ(get<eng::AudioSource>("Audio/Music")->volume(), c.music);
    EXPECT_FLOAT_EQ(get<eng::AudioSource>("Audio/Click")->volume(), c.click);
  }
}

// Browsing stops at both ends; each row is a sequence of arrow presses from vehicle 0.
TEST_F(Garage, BrowsingTable) {
  struct Case {
    const char* presses;  // N next, P prev
    int owned;            // a vehicle bought earlier, or -1
    int x;
    const char* name;
    const char* price;
    const char* look;
    bool prev, next;  // arrows interactable
  };
  // Presses past an end are dropped, not remembered: five N stop at 4, and one P after them gives
  // 3. The row that owns vehicle 3 still expects the text "7500", since the owned look hides the
  // price without clearing it.
  const Case cases[] = {
      {"N", -1, 1, "Sedan", "2500", kLocked, true, true},
      {"NN", -1, 2, "SUV", "5000", kLocked, true, true},
      {"NNNN", -1, 4, "Sports Car", "10000", kLocked, true, false},
      {"NNNNN", -1, 4, "Sports Car", "10000", kLocked, true, false},
      {"NNNNNP", -1, 3, "Pickup", "7500", kLocked, true, true},
      {"P", -1, 0, "Hatchback", "", kOwned, false, true},
      {"NP", -1, 0, "Hatchback", "", kOwned, false, true},
      {"NPP", -1, 0, "Hatchback", "", kOwned, false, true},
      {"NNN", 3, 3, "Pickup", "7500", kOwned, true, true},
      {"NNNN", 3, 4, "Sports Car", "10000", kLocked, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses);
    start();
    harnessStarted_ = true;
    if (c.owned >= 0) h().prefs().setInt(keys::carUnlocked(c.owned), 1);
    open();
    for (const char* p = c.presses; *p; ++p) op(*p == 'N' ? "Next" : "Prev");
    EXPECT_EQ(garage().x, c.x);
    EXPECT_EQ(shown(), std::to_string(c.x));
    EXPECT_EQ(text("UI/Name"), c.name);
    EXPECT_EQ(text("UI/PriceTag/Price"), c.price);
    EXPECT_EQ(garage().cost, CarSelection::kCosts[c.x]);
    EXPECT_EQ(look(), c.look);
    EXPECT_EQ(interactable("UI/Prev"), c.prev);
    EXPECT_EQ(interactable("UI/Next"), c.next);
    // The stored selection is read after one more frame, while the checks above look at what the
    // arrow presses changed directly.
    h().step();
    EXPECT_EQ(h().prefs().getInt(keys::kCarSelected), c.x) << "the shown vehicle is stored";
  }
}

TEST_F(Garage, BuyingTable) {
  struct Case {
    const char* name;
    int coins, vehicle;
    bool rewardedReady;  // the video network's "rewardedVideo"
    int coinsAfter;
    bool bought, panel, adButton;
  };
  // The price is inclusive: 5000 coins buy vehicle 2 and leave 0, 12000 buy vehicle 4 and leave
  // 12000 - 10000 = 2000, and 4999 buy nothing. A refused purchase leaves the balance as it was,
  // even a negative one.
  const Case cases[] = {
      {"exactly the price", 5000, 2, false, 0, true, false, false},
      {"more than the price", 12000, 4, false, 2000, true, false, false},
      {"one coin short, no video", 4999, 2, false, 4999, false, true, false},
      {"one coin short, video ready", 4999, 2, true, 4999, false, true, true},
      {"nothing, vehicle 1", 0, 1, true, 0, false, true, true},
      {"a balance edited below zero", -5, 1, false, -5, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    harnessStarted_ = true;
    if (c.rewardedReady) video->ready.insert("rewardedVideo");
    video->ready.insert("Rewarded_Android");  // another placement: not what the button stands for
    open(c.coins);
    // Browsing starts at vehicle 0, so the number of Next presses equals the index of the vehicle
    // to buy.
    for (int i = 0; i < c.vehicle; ++i) op("Next");
    op("Buy");
    EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), c.coinsAfter);
    EXPECT_EQ(h().prefs().getInt(keys::carUnlocked(c.vehicle)), c.bought ? 1 : 0);
    EXPECT_EQ(look(), c.bought ? kOwned : kLocked);
    EXPECT_EQ(active("UI/NotEnough"), c.panel);
    // The ad button's state matters just while the panel is open, so the rows that end in a
    // purchase leave it unchecked.
    if (c.panel) {
      EXPECT_EQ(interactable("UI/NotEnough/WatchAd"), c.adButton);
    }
    EXPECT_EQ(text("UI/Coins"), std::to_string(c.coinsAfter));
  }
}

TEST_F(Garage, ABoughtVehicleStaysOwnedAcrossVisitsAndIsNeverChargedAgain) {
  open(6000);
  // Vehicle 1 costs 2500, so 6000 leaves 3500. That would cover a second charge, so the repeated
  // Buy below is stopped by ownership and not by a lack of coins.
  op("Next");
  op("Buy");
  ASSERT_EQ(h().prefs().getInt(keys::kTotalScore), 3500);
  op("Buy");  // a stale press of a button that the owned look has hidden
  EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), 3500);

  open(3500);  // the next visit opens on vehicle 0 again
  EXPECT_EQ(garage().x, 0);
  op("Next");
  EXPECT_EQ(look(), kOwned);
}

TEST_F(Garage, SelectFromTheGarageButtonStoresTheVehicleAndReturnsToTheMenu) {
  open(0);
  h().prefs().setInt(keys::carUnlocked(2), 1);
  game::MainMenuFlags::isGarage = true;
  op("Next");
  op("Next");
  // The banner may already have been hidden while the garage opened. Comparing with this count
  // limits the check to what Select itself does.
  const int hides = calls("hideBanner");
  op("Select");
  EXPECT_EQ(h().prefs().getInt(keys::kPlayerCarSelected), 2);
  EXPECT_FALSE(game::MainMenuFlags::isGarage) << "the flag lasts one visit";
  EXPECT_FALSE(active("UI/Loading"));
  EXPECT_EQ(calls("hideBanner"), hides);
  // The scene changes on the next step, not inside the Select call.
  h().step();
  EXPECT_EQ(h().scene().name(), "MainMenu");
}

TEST_F(Garage, ExitClearsTheGarageFlagSoTheNextLevelVisitLeadsIntoPlay) {
  // Set before the garage opens, as on the way in from the menu. If Exit left it set, the Select
  // of the second visit would return to the menu and show no loading bar.
  game::MainMenuFlags::isGarage = true;
  open();
  op("Exit");
  EXPECT_FALSE(game::MainMenuFlags::isGarage);
  h().step();
  EXPECT_EQ(h().scene().name(), "MainMenu");

  open();  // a level chosen afterwards
  op("Select");
  EXPECT_TRUE(active("UI/Loading"));
  // The bar gains 0.5 per second, so it needs 1.6 s to reach 0.8. The remaining 0.1 s leaves room
  // for the scene change.
  run(1.7f);
  EXPECT_EQ(h().scene().name(), "GamePlay");
}

TEST_F(Garage, TheLoadingBarLoadsGameplayOnceWhenItReachesPointEight) {
  open();
  EXPECT_EQ(get<eng::Slider>("UI/Loading/Bar")->value(), 0.f) << "the hidden bar stands still";
  op("Select");
  h().step(40);  // 40 fixed steps of 0.02 s: half the fixed step each
  EXPECT_NEAR(get<eng::Slider>("UI/Loading/Bar")->value(), 0.4f, 1e-4f);
  // 78 steps of 0.01 make 0.78, just under the threshold. This would catch a bar that loads early.
  h().step(38);
  EXPECT_EQ(h().scene().name(), "CarSelection") << "0.78: not yet";
  EXPECT_FALSE(garage().load);
  // At 0.8 (give or take the float sum) the load is asked for once, and the scene changes at the
  // end of that frame.
  ASSERT_TRUE(h().stepUntil([&] { return h().scene().name() == "GamePlay"; }, 3));
  EXPECT_EQ(h().log().count("SCENE:"), 0);
}

// One row of the Select table: first what the remote flag and the three ad sources offer, then how
// many ads each source is expected to show and whether the "ad not ready" line is logged.
struct SelectAdCase {
  const char* name;
  bool fetched;
  const char* flag;
  bool display, mediationReady, videoReady;
  int displayShows, mediationShows, videoShows;
  bool adNotReadyLine;
};

TEST_F(Garage, SelectForPlayHidesTheBannerAndShowsTheFirstAvailableInterstitial) {
  // The order is display, mediation, video, and the first ready source ends the search, so no row
  // shows two ads. The last two rows have each source ready and still expect neither an ad nor a
  // log line, because without a fetched "true" flag the search does not begin.
  const SelectAdCase cases[] = {
      {"display loaded", true, "true", true, true, true, 1, 0, 0, false},
      {"mediation next", true, "true", false, true, true, 0, 1, 0, false},
      {"video last", true, "true", false, false, true, 0, 0, 1, false},
      {"nothing ready", true, "true", false, false, false, 0, 0, 0, true},
      {"flag off", true, "false", true, true, true, 0, 0, 0, false},
      {"no completed fetch", false, "true", true, true, true, 0, 0, 0, false},
  };
  for (const SelectAdCase& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    harnessStarted_ = true;
    // Holding the fetch back gives the last row its unfinished state. The flag is served as "true"
    // even there, so the missing completion alone has to keep the ads away.
    remote->hold = !c.fetched;
    remote->served = remote->active = {{"interestial_gameplay_loading", c.flag}};
    mediation->interstitialReady = c.mediationReady;
    if (c.videoReady) video->ready.insert("Interstitial_Android");
    // The ads object requests a display interstitial when it starts; whether it loads is the
    // case's.
    display->loadSucceeds = c.display;
    open();
    if (c.display) AdsManager::Instance()->RequestDisplayInterstitial();
    // This frame comes before Select so that the fetch result can reach the garage first.
    // interestial_loading is expected to be true just when the fetch completed with the flag
    // "true".
    h().step();
    const int hides = calls("hideBanner");
    op("Select");
    EXPECT_EQ(garage().interestial_loading, c.fetched && std::string(c.flag) == "true");
    EXPECT_EQ(calls("hideBanner"), hides + 1);
    EXPECT_EQ(display->shown, c.displayShows);
    EXPECT_EQ(calls("showInterstitial"), c.mediationShows);
    EXPECT_EQ(static_cast<int>(video->shows.size()), c.videoShows);
    EXPECT_EQ(h().log().count("ad not ready"), c.adNotReadyLine ? 1 : 0);
    EXPECT_TRUE(active("UI/Loading"));
  }
}

TEST_F(Garage, TheBannerFollowsItsFlagOnlyAfterACompletedFetch) {
  struct Case {
    eng::TaskStatus status;
    const char* flag;
    int shows, hides;
  };
  // A completed fetch leads to exactly one call, a show for "true" and a hide for "false". After a
  // faulted or cancelled fetch neither is expected, even though the active values say "true".
  const Case cases[] = {{eng::TaskStatus::Completed, "true", 1, 0},
                        {eng::TaskStatus::Completed, "false", 0, 1},
                        {eng::TaskStatus::Faulted, "true", 0, 0},
                        {eng::TaskStatus::Canceled, "true", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    start();
    harnessStarted_ = true;
    remote->outcome = c.status;
    remote->served = remote->active = {{"banner_ad_car_selection", c.flag}};
    open();
    h().step();
    EXPECT_EQ(garage().fetchIsCompleted, c.status == eng::TaskStatus::Completed);
    EXPECT_EQ(calls("showBanner"), c.shows);
    EXPECT_EQ(calls("hideBanner"), c.hides);
  }
}

TEST_F(Garage, TheWatchAdButtonShowsTheFirstAvailableAdAndOnlyTheVideoPays) {
  struct Case {
    const char* name;
    bool display, mediationReady, rewardedReady;
    int displayShows, mediationShows;
    bool videoShown;
    int coins;  // after a finished video
  };
  // The chain has the same order as the one behind Select, but its last link is a rewarded video.
  // Showing a display or mediation interstitial leaves the balance at 0, while the finished video
  // adds 1000.
  const Case cases[] = {
      {"display loaded", true, true, true, 1, 0, false, 0},
      {"mediation next", false, true, true, 0, 1, false, 0},
      {"rewarded video last", false, false, true, 0, 0, true, 1000},
      {"nothing ready", false, false, false, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    harnessStarted_ = true;
    mediation->interstitialReady = c.mediationReady;
    // This is the placement the chain shows. The button's interactable state depends on
    // "rewardedVideo" instead, which is not made ready here, so the method is called directly
    // rather than through the button.
    if (c.rewardedReady) video->ready.insert("Rewarded_Android");
    // The ads object requests a display interstitial when it starts; whether it loads is the
    // case's.
    display->loadSucceeds = c.display;
    open();
    if (c.display) AdsManager::Instance()->RequestDisplayInterstitial();
    // With 0 coins, trying to buy the 2500-coin vehicle 1 is what opens the panel.
    op("Next");
    op("Buy");
    ASSERT_TRUE(active("UI/NotEnough"));
    op("OnClickWatchAD");
    EXPECT_EQ(display->shown, c.displayShows);
    EXPECT_EQ(calls("showInterstitial"), c.mediationShows);
    // This must be an assertion, since finishing a video that was never shown would make the
    // balance check below meaningless.
    ASSERT_EQ(!video->shows.empty(), c.videoShown);
    if (c.videoShown) video->finishVideo(eng::VideoShowResult::Finished);
    EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), c.coins);
    EXPECT_EQ(h().log().count("hello it's bad ad unit"), c.name == std::string("nothing ready"));
  }
}

TEST_F(Garage, TheRewardClaimPaysOnceForAVideoFinishedHereAndNeverPastTheTop) {
  struct Case {
    const char* name;
    int coins;
    bool finishedBefore;  // a video finished before the garage opened (the menu's free coins)
    bool finishedHere;
    int after;
  };
  // The claim is worth 2500, so 100 becomes 2600. From INT_MAX - 10 a plain addition would
  // overflow, and the expected result is a balance held at INT_MAX.
  const Case cases[] = {{"finished here", 100, false, true, 2600},
                        {"not finished", 100, false, false, 100},
                        {"finished before the garage opened", 100, true, false, 100},
                        {"near the top", INT_MAX - 10, false, true, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    harnessStarted_ = true;
    // Set before open(), so this stands for a reward earned elsewhere. The garage must not pay for
    // it, whereas the same flag set after open() is worth a claim.
    game::ensureAdsManager(h().engine()).isRewardedFinished = c.finishedBefore;
    open(c.coins);
    if (c.finishedHere) AdsManager::Instance()->isRewardedFinished = true;
    op("GiveReward");
    EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), c.after);
    // The claim uses up the flag, and that is why the second GiveReward finds nothing to pay.
    EXPECT_FALSE(AdsManager::Instance()->isRewardedFinished);
    op("GiveReward");
    EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), c.after) << "a second claim pays nothing";
    EXPECT_EQ(text("UI/Coins"), std::to_string(c.after));
  }
}

// The turntable's yaw relative to its rotation at the press, in degrees about the downward axis.
float turnSincePress(const glm::quat& atPress, const glm::quat& now) {
  const glm::quat rel = glm::inverse(atPress) * now;
  const glm::vec3 side = rel * glm::vec3(1.f, 0.f, 0.f);
  // A turn about -y by +a carries +x towards +z.
  return glm::degrees(std::atan2(side.z, side.x));
}

TEST_F(Garage, DraggingTurnsTheTurntableByItsShareOfTheScreenWidth) {
  struct Case {
    const char* name;
    float dx, dy;  // pointer movement in pixels on a 1000 px wide screen
    float degrees;
  };
  // A drag over the full width is worth 350 degrees, so the expected turn is 350 * dx / 1000. For
  // example 500 px gives 175, and -100 px gives -35.
  const Case cases[] = {{"half the width right", 500.f, 0.f, 175.f},
                        {"a tenth left", -100.f, 0.f, -35.f},
                        {"vertical only", 0.f, 300.f, 0.f},
                        {"diagonal: only x counts", 200.f, -150.f, 70.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    harnessStarted_ = true;
    h().host().device().setScreenSize(1000, 600);
    open();
    auto& table = h().object("Turntable")->transform();
    // Starting at a yaw of 30 degrees shows that the drag is added to the rotation found at the
    // press. Code that set an absolute angle would pass from 0 but fail here.
    table.setRotation(eng::Transform::fromEuler({0.f, 30.f, 0.f}));
    const glm::quat atPress = table.rotation();
    auto in = h().host().input();
    // The press and the movement need a frame each: the first records the starting point and
    // rotation, and the second turns the table by the distance from there.
    in.setPointer({300.f, 200.f}, true);
    h().step();
    in.setPointer({300.f + c.dx, 200.f + c.dy}, true);
    h().step();
    EXPECT_NEAR(turnSincePress(atPress, table.rotation()), c.degrees, 0.05f);
    const glm::vec3 up = table.rotation() * glm::vec3(0.f, 1.f, 0.f);
    EXPECT_NEAR(up.y, 1.f, 1e-5f) << "the turn is about the vertical only";
  }
}

TEST_F(Garage, ASecondDragContinuesFromWhereTheFirstLeftTheTurntable) {
  start();
  harnessStarted_ = true;
  h().host().device().setScreenSize(1000, 600);
  open();
  auto& table = h().object("Turntable")->transform();
  const glm::quat before = table.rotation();
  auto in = h().host().input();
  // Press, move and release each get their own frame. Without the release frame the second drag
  // would look like one long movement of the first.
  const auto drag = [&](float from, float to) {
    in.setPointer({from, 100.f}, true);
    h().step();
    in.setPointer({to, 100.f}, true);
    h().step();
    in.setPointer({to, 100.f}, false);
    h().step();
  };
  drag(100.f, 200.f);  // 35 degrees
  // The pointer jumps 500 px between the drags. Measured from the first press, the table would end
  // at 350 * 700 / 1000 = 245 degrees instead of 70.
  drag(700.f, 800.f);  // 35 more, measured from the second press
  EXPECT_NEAR(turnSincePress(before, table.rotation()), 70.f, 0.05f);
  h().step(5);
  EXPECT_NEAR(turnSincePress(before, table.rotation()), 70.f, 0.05f) << "released: it stays";
}

TEST_F(Garage, APressWithoutAStartOrAScreenWidthDoesNotTurnTheTurntable) {
  struct Case {
    const char* name;
    bool heldBeforeTheGarage;
    int width;
  };
  const Case cases[] = {{"held since the menu", true, 1000}, {"zero screen width", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    harnessStarted_ = true;
    h().host().device().setScreenSize(c.width, 600);
    auto in = h().host().input();
    // The press begins before the garage exists, so the garage never sees its start. The later
    // move from 900 to 400 would be worth -175 degrees if it were taken for a drag.
    if (c.heldBeforeTheGarage) {
      in.setPointer({900.f, 100.f}, true);
      h().step();
    }
    open();
    auto& table = h().object("Turntable")->transform();
    const glm::quat before = table.rotation();
    if (!c.heldBeforeTheGarage) {
      // Here the garage does see the press begin, so the move to 400 gets as far as the division
      // by the screen width, which is 0. The table must neither turn nor pick up a NaN.
      in.setPointer({10.f, 100.f}, true);
      h().step();
    }
    in.setPointer({400.f, 100.f}, true);
    h().step(2);
    const glm::quat now = table.rotation();
    EXPECT_FALSE(std::isnan(now.w));
    EXPECT_NEAR(turnSincePress(before, now), 0.f, 1e-3f);
  }
}

TEST_F(Garage, ASceneThatListsOtherThanFiveVehiclesDoesNotLoad) {
  start();
  harnessStarted_ = true;
  // loadJson is called directly because open() asserts that loading succeeds. The other lists
  // still have five entries, so the logged complaint has to name carNames.
  EXPECT_FALSE(h().loadJson("CarSelection",
                            garageScene({{"carNames", {"Hatchback", "Sedan", "SUV", "Pickup"}}})));
  EXPECT_TRUE(h().log().contains("field carNames: lists 4 entries"));
}

}  // namespace
