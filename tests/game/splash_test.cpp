// The splash: the 6 s road to the menu, and the splash interstitial that the splash's own fetch
// and its remote flag switch (its quality rows: tests/app/startup_quality_test.cpp).

#include <gtest/gtest.h>

#include <string>

#include "game/ads/ads_manager.h"
#include "game/menus/preloader.h"
#include "game/shared/scene_names.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"

namespace {

using eng::TaskStatus;

// The menu scene and the AdsManager are set up before the splash loads, so both exist when the
// Preloader starts to run. Tests prepare the fakes between start() and openSplash().
class Splash : public test::GameTest {
 protected:
  void openSplash() {
    h().engine().scenes().addSource(game::scenes::kMainMenu, R"({"objects": [{"name": "Menu"}]})");
    game::ensureAdsManager(h().engine());
    ASSERT_TRUE(h().loadJson(game::scenes::kSplash, R"({"objects": [{"name": "Boot",
        "components": [{"type": "Preloader"}]}]})"));
  }
  // Adds the shows of both networks, so a zero means that neither was used.
  int interstitials() { return display->shown + static_cast<int>(video->shows.size()); }
};

TEST_F(Splash, TheMenuLoadsSixSecondsOfGameTimeAfterTheSplashStarts) {
  start();
  remote->hold = true;  // nothing on the splash waits for the flags
  openSplash();
  // The two runs stop 0.02 s before and 0.02 s after the 6 s mark, so a switch that comes early or
  // late fails.
  run(5.98f);
  EXPECT_EQ(h().scene().name(), game::scenes::kSplash);
  run(0.04f);
  EXPECT_EQ(h().scene().name(), game::scenes::kMainMenu);
}

TEST_F(Splash, TheInterstitialShowsAtFiveSecondsOnlyWhenTheSplashsFetchTurnedItsFlagOn) {
  struct Case {
    const char* name;
    TaskStatus outcome;
    bool hold;
    const char* flag;
    bool displayLoaded;
    int displayShows, videoShows;
  } cases[] = {
      {"flag on, display loaded", TaskStatus::Completed, false, "true", true, 1, 0},
      {"flag on, display not loaded", TaskStatus::Completed, false, "yes", false, 0, 1},
      {"flag off", TaskStatus::Completed, false, "false", true, 0, 0},
      {"fetch failed", TaskStatus::Faulted, false, "true", true, 0, 0},
      {"fetch still out at 5 s", TaskStatus::Completed, true, "true", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    remote->outcome = c.outcome;
    remote->hold = c.hold;
    // The flag is already active before the fetch. In the rows with a failed or held fetch it
    // reads "true" and still no ad may show, which proves that an old value is not enough.
    remote->served = remote->active = {{"splash_interstitial_admobUnity", c.flag}};
    display->loadSucceeds = c.displayLoaded;
    // Video is ready in each row, so the row without a loaded display ad shows the fallback to it.
    video->ready.insert("Interstitial_Android");
    openSplash();
    AdsManager::Instance()->RequestDisplayInterstitial();
    // Nothing may show by 4.9 s; the next check, at 5.1 s, lies just past the 5 s mark.
    run(4.9f);
    EXPECT_EQ(interstitials(), 0);
    run(0.2f);
    EXPECT_EQ(display->shown, c.displayShows);
    EXPECT_EQ(static_cast<int>(video->shows.size()), c.videoShows);
    EXPECT_EQ(get<Preloader>("Boot")->isDataFetched, !c.hold && c.outcome == TaskStatus::Completed);
    run(1.f);
    EXPECT_EQ(h().scene().name(), game::scenes::kMainMenu) << "the menu follows either way";
  }
}

}  // namespace
