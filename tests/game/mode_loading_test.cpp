// The mode loading screen (its fill, its one interstitial, the hand-over to the mode selection)
// and the showroom's level button with its lock and loading bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/ads/ads_manager.h"
#include "game/menus/level_clicked.h"
#include "game/shared/pref_keys.h"
#include "game/shared/scene_names.h"
#include "game/support/menu_fixture.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/ui.h"

namespace {

namespace keys = game::keys;

// Drives the loading screen directly and watches two ad sources, the display fake and the video
// fake, along with the banner calls.
class ModeLoading : public test::MenuTest {
 protected:
  float fill() { return get<eng::Image>("Panels/loadingModePanel/Fill")->fillAmount(); }
  int bannerCalls(const std::string& what) {
    return static_cast<int>(std::count_if(mediation->calls.begin(), mediation->calls.end(),
                                          [&](const auto& c) { return c.rfind(what, 0) == 0; }));
  }
  // Activates the panel without going through Play, so neither the remote flag nor the stored key
  // decides whether it appears.
  void showScreen() { h().object("Panels/loadingModePanel")->setActive(true); }
  // Adds up both ad sources, so a second ad is noticed whichever of them served it.
  int interstitials() { return display->shown + static_cast<int>(video->shows.size()); }
};

TEST_F(ModeLoading, TheBarFillsOverTheDelayAsksForOneAdPastFortyPercentThenGivesWay) {
  start();
  video->ready.insert("Interstitial_Android");
  openMenu(3.f);
  showScreen();
  // Negative means no ad seen yet, so the checks inside the loop run once, on the frame where the
  // ad appears.
  float adAt = -1.f;
  float previous = fill();
  // 149 frames stop just short of the 3 seconds. The bar gains about 0.007 a frame, so the first
  // value past 0.4 lies well below 0.42.
  for (int frame = 1; frame <= 149; ++frame) {
    h().step();
    EXPECT_GE(fill(), previous) << frame;
    previous = fill();
    if (adAt < 0.f && interstitials() == 1) {
      adAt = fill();
      EXPECT_GT(adAt, 0.4f);
      EXPECT_LT(adAt, 0.42f) << "on the first frame past 40 %";
      EXPECT_EQ(h().prefs().getInt(keys::kModeLoadingAdShown), 1);
    }
    ASSERT_TRUE(active("Panels/loadingModePanel")) << frame;
  }
  // Needed besides the check in the loop, which would be skipped silently if no ad ever came.
  EXPECT_EQ(interstitials(), 1);
  EXPECT_EQ(bannerCalls("showBanner"), 0);
  EXPECT_GE(bannerCalls("hideBanner"), 149) << "hidden on every frame of the fill";
  // These frames complete the delay: the panel gives way, and the banner is shown again for the
  // first time.
  h().step(2);
  EXPECT_FALSE(active("Panels/loadingModePanel"));
  EXPECT_TRUE(active("Panels/modeSelection"));
  EXPECT_EQ(bannerCalls("showBanner"), 1);
  EXPECT_EQ(interstitials(), 1);
}

// The video is the fallback when no display ad is loaded. With neither available one log line is
// written, and the key is still stored, so a missing ad does not bring the screen back.
TEST_F(ModeLoading, ALoadedDisplayInterstitialIsPreferredAndTheKeyIsStoredEitherWay) {
  struct Case {
    const char* name;
    bool displayLoaded, videoReady;
    int displayShows;
    bool videoShown;
  } cases[] = {{"display loaded", true, true, 1, false},
               {"display not loaded", false, true, 0, true},
               {"nothing ready", false, false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    display->loadSucceeds = c.displayLoaded;
    if (c.videoReady) video->ready.insert("Interstitial_Android");
    openMenu(1.f);
    // The display ad must be requested before the screen runs; loadSucceeds decides whether that
    // request leaves one loaded.
    AdsManager::Instance()->RequestDisplayInterstitial();
    showScreen();
    run(1.2f);
    EXPECT_EQ(display->shown, c.displayShows);
    EXPECT_EQ(video->shows.size(), c.videoShown ? 1u : 0u);
    EXPECT_EQ(h().log().count("ad not ready"), c.videoReady || c.displayLoaded ? 0 : 1);
    EXPECT_EQ(h().prefs().getInt(keys::kModeLoadingAdShown), 1);
    EXPECT_TRUE(active("Panels/modeSelection"));
  }
}

TEST_F(ModeLoading, ADelayOfZeroOrLessEndsAtOnceWithoutAnAd) {
  for (float delay : {0.f, -2.f}) {
    SCOPED_TRACE(delay);
    start();
    // A video is ready, so the count of zero comes from the delay and not from a lack of ads.
    video->ready.insert("Interstitial_Android");
    openMenu(delay);
    showScreen();
    h().step();
    EXPECT_FALSE(active("Panels/loadingModePanel"));
    EXPECT_TRUE(active("Panels/modeSelection"));
    EXPECT_EQ(interstitials(), 0);
    EXPECT_EQ(h().prefs().getInt(keys::kModeLoadingAdShown), 0) << "the next Play shows it again";
  }
}

TEST_F(ModeLoading, AScreenShownAgainStartsFromItsCurrentFillAndAsksNoSecondAd) {
  start();
  video->ready.insert("Interstitial_Android");
  openMenu(2.f);
  showScreen();
  // Half of the 2 second delay takes the bar to about 0.5, past the 40 % mark, so the one ad has
  // already been asked for.
  run(1.f);
  h().object("Panels/loadingModePanel")->setActive(false);
  const float left = fill();
  showScreen();
  h().step();
  EXPECT_GE(fill(), left);
  // Longer than a complete fill, so the screen finishes wherever it resumed from.
  run(2.1f);
  EXPECT_TRUE(active("Panels/modeSelection"));
  EXPECT_EQ(interstitials(), 1);
}

// The showroom button: a lock object, an overlay and a bar, loading "Train Selection".
std::string showroomJson(bool locked) {
  // The flag is spliced in as the lock's active state. The component's fields refer to objects by
  // path, so renaming an object here means changing its field too.
  return std::string(R"({"objects": [
    {"name": "Lock", "active": )") +
         (locked ? "true" : "false") + R"(},
    {"name": "Loading", "active": false, "children": [
      {"name": "Bar", "components": [{"type": "Slider"}]}]},
    {"name": "Showroom", "components": [{"type": "LevelClicked", "fields": {
      "lockObject": "Lock", "gameLoading": "Loading", "loadingSlider": "Loading/Bar"}}]}]})";
}

class ShowroomButton : public test::MenuTest {
 protected:
  LevelClicked& button() { return *get<LevelClicked>("Showroom"); }
  float bar() { return get<eng::Slider>("Loading/Bar")->value(); }
};

TEST_F(ShowroomButton, AClickWhileLockedDoesNothing) {
  start();
  ASSERT_TRUE(h().loadJson("Menu", showroomJson(true)));
  ASSERT_TRUE(h().call("Showroom", "LevelClicked", "OnPointerClick"));
  // Waits a second so that a delayed reaction would show as well.
  run(1.f);
  EXPECT_FALSE(active("Loading"));
  EXPECT_EQ(button().load(), nullptr);
}

TEST_F(ShowroomButton, AClickShowsTheOverlayAndLoadsTheShowroomInTheBackground) {
  start();
  // Registers a source under the target name, without which the load would fail as in the last
  // test.
  h().engine().scenes().addSource(game::scenes::kTrainSelection, R"({"objects": [{"name": "A"}]})");
  ASSERT_TRUE(h().loadJson("Menu", showroomJson(false)));
  ASSERT_TRUE(h().call("Showroom", "LevelClicked", "OnPointerClick"));
  EXPECT_TRUE(active("Loading"));
  // Holds its own share of the load, because the scene switch below replaces the scene the button
  // belongs to.
  std::shared_ptr<eng::SceneLoad> load = button().load();
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->sceneName(), "Train Selection");
  // A headless background load switches one frame after the request.
  h().step();
  ASSERT_TRUE(load->isDone());
  EXPECT_FALSE(load->failed());
  EXPECT_EQ(h().scene().name(), "Train Selection");
}

TEST_F(ShowroomButton, ASceneThatCannotLoadClosesTheOverlayAgain) {
  start();
  // No source is registered for the showroom this time, which is what makes the load fail.
  ASSERT_TRUE(h().loadJson("Menu", showroomJson(false)));
  ASSERT_TRUE(h().call("Showroom", "LevelClicked", "OnPointerClick"));
  // Stops at the first frame with the overlay closed and fails if 600 frames pass without that.
  ASSERT_TRUE(h().stepUntil([&] { return !active("Loading"); }, 600));
  // The bar is back at zero and the menu is still the current scene, so the button can be used
  // again.
  EXPECT_EQ(bar(), 0.f);
  EXPECT_EQ(h().scene().name(), "Menu");
  EXPECT_TRUE(h().log().contains("Train Selection"));
}

}  // namespace
