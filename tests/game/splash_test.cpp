// The splash: the quality table by memory, the 6 s road to the menu, and the splash interstitial
// that the splash's own fetch and its remote flag switch.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/ads/ads_manager.h"
#include "game/menus/device_spec.h"
#include "game/menus/preloader.h"
#include "game/shared/scene_names.h"
#include "game/support/game_fixture.h"
#include "platform/engine.h"
#include "platform/quality.h"

namespace {

using eng::TaskStatus;

using DeviceSpec = test::GameTest;

// Each case starts a new engine with its own memory size. The pairs 1200/1201 and 2048/2049 sit on
// both sides of the two limits where the texture limit changes, from 3 to 2 and from 2 to 1.
TEST_F(DeviceSpec, LowersTheQualityByMemory) {
  const struct {
    int memoryMB;
    int textureLimit;  // level 0 gives 1
    int pixelLights;
    bool shadows;
  } cases[] = {{512, 3, 0, false},  {1100, 3, 0, false}, {1199, 3, 0, false},
               {1200, 3, 0, false},  // between the written rows: with the small devices
               {1201, 2, 0, false}, {2048, 2, 0, false}, {2049, 1, 0, false},
               {16384, 1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.memoryMB);
    start(c.memoryMB);
    // Starting from level 5 makes the level 0 expected below prove that Device_Spec ran and
    // lowered it.
    h().engine().quality().setLevel(5);
    ASSERT_TRUE(h().loadJson("Boot", R"({"objects": [{"name": "Spec", "components": [
                                          {"type": "Device_Spec"}]}]})"));
    const eng::QualitySettings& q = h().engine().quality();
    EXPECT_EQ(q.level, 0);
    EXPECT_EQ(q.textureLimit, c.textureLimit);
    EXPECT_EQ(q.pixelLights, c.pixelLights);
    EXPECT_EQ(q.shadows, c.shadows);
  }
  EXPECT_EQ(Device_Spec::textureLimitFor(0), std::optional<int>(3)) << "no memory reported";
}

class Splash : public test::GameTest {
 protected:
  // Needs start() first, since it works on the running engine. The menu's source is registered
  // before the splash opens, so the later change of scene has something to load.
  void openSplash() {
    h().engine().scenes().addSource(game::scenes::kMainMenu, R"({"objects": [{"name": "Menu"}]})");
    game::ensureAdsManager(h().engine());
    ASSERT_TRUE(h().loadJson(game::scenes::kSplash, R"({"objects": [{"name": "Boot",
        "components": [{"type": "Preloader"}]}]})"));
  }
  // Sums both networks, so a zero means that neither the display nor the video side has shown
  // anything.
  int interstitials() { return display->shown + static_cast<int>(video->shows.size()); }
};

// The two runs bracket the limit: 5.98 s is still the splash, and 5.98 + 0.04 = 6.02 s is past it.
TEST_F(Splash, TheMenuLoadsSixSecondsOfGameTimeAfterTheSplashStarts) {
  start();
  remote->hold = true;  // nothing on the splash waits for the flags
  openSplash();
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
    // Outcome and hold are read when a fetch is made, so they have to be set before openSplash().
    remote->outcome = c.outcome;
    remote->hold = c.hold;
    // The flag is already active before the fetch. The failed and held cases therefore show that
    // an old "true" is not enough to bring up the ad.
    remote->served = remote->active = {{"splash_interstitial_admobUnity", c.flag}};
    display->loadSucceeds = c.displayLoaded;
    // A video is ready in every case, so zero video shows can't be put down to a missing ad.
    video->ready.insert("Interstitial_Android");
    openSplash();
    AdsManager::Instance()->RequestDisplayInterstitial();
    run(4.9f);
    EXPECT_EQ(interstitials(), 0);
    // Goes from 4.9 s to 5.1 s, across the 5 s mark. The last run ends at 6.1 s, after the menu is
    // due.
    run(0.2f);
    EXPECT_EQ(display->shown, c.displayShows);
    EXPECT_EQ(static_cast<int>(video->shows.size()), c.videoShows);
    EXPECT_EQ(get<Preloader>("Boot")->isDataFetched, !c.hold && c.outcome == TaskStatus::Completed);
    run(1.f);
    EXPECT_EQ(h().scene().name(), game::scenes::kMainMenu) << "the menu follows either way";
  }
}

}  // namespace
