// Ads never cover the game: in the shipped menu, garage and gameplay scenes, with the banners and
// the medium rectangle that the game's own calls show there, no ad view the sandbox overlay lays
// out meets a text, panel, button or other widget the game shows, at 1280x720 and 800x600.
// Solved headless from the anchors, as the window lays them out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/headless_game_fixture.h"
#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "support/harness.h"
#include "support/wait_on_state.h"

namespace {

namespace fs = std::filesystem;

constexpr glm::ivec2 kSizes[] = {{1280, 720}, {800, 600}};
constexpr const char* kBanner = "SandboxAds/Mediation banner";
constexpr const char* kMediumRectangle = "SandboxAds/Mediation medium rectangle";

struct Placed {
  std::string path;
  eng::UiRect rect;
};

using test::overlap;

bool drawsSomething(eng::GameObject& o) {
  return o.getComponent<eng::Text>() || o.getComponent<eng::Image>() ||
         o.getComponent<eng::Button>() || o.getComponent<eng::Toggle>() ||
         o.getComponent<eng::Slider>() || o.getComponent<eng::Scrollbar>();
}

// Every shown widget under `o`; a widget as large as the screen is a backdrop (a shade, a
// loading screen's ground), which lies under everything by design.
void collectWidgets(eng::GameObject& o, glm::ivec2 screen, std::vector<Placed>& out) {
  if (!o.activeInHierarchy()) return;
  if (drawsSomething(o)) {
    const eng::UiRect r = eng::uiScreenRect(o, screen);
    const bool backdrop = r.size().x >= screen.x && r.size().y >= screen.y;
    if (!r.empty() && !backdrop) out.push_back({o.path(), r});
  }
  for (eng::GameObject* c : o.transform().children()) collectWidgets(*c, screen, out);
}

class AdLayout : public test::HeadlessGameTest {
 protected:
  /// The shipped game (its settings, remote document and sandbox networks) on `scene`, with
  /// gameplay `level` chosen and `prefs` stored first, on a device that ran it before: the
  /// remote values are active from the start, as a first run's fetch leaves them for the next.
  /// The scene is entered once the ads object has its ids and views, as the splash gives it time
  /// to have them.
  void open(const std::string& scene, std::optional<int> level = {},
            const std::function<void(eng::Engine&)>& prefs = {}) {
    HeadlessGameTest::open(scene, level, prefs, [](const fs::path& data) {
      fs::copy_file(fs::path(CL_SOURCE_DIR) / "assets" / "remote-config.json",
                    data / "remote-config-active.json");
    });
    ASSERT_TRUE(until([] {
      const AdsManager* ads = AdsManager::Instance();  // registered by the first frame
      return ads && ads->bannerID_Mediation != AdsManager().bannerID_Mediation;
    })) << "the ads object's fetch did not end";
    ASSERT_TRUE(engine().scenes().loadImmediately(scene));
  }
  /// Frames until `done`; the fetches that switch the ads on end on the remote client's thread,
  /// so only test::kStuckAfter of wall-clock time bounds the wait.
  bool until(const std::function<bool()>& done) {
    return test::framesUntil(done, [this] { frames(1); });
  }

  /// The screen as it stands, named `name`: every ad in `ads` shows, and none meets a widget of
  /// the scene at either size.
  void expectClear(const std::string& name, const std::vector<std::string>& ads) {
    SCOPED_TRACE(name);
    for (const std::string& ad : ads) ASSERT_TRUE(until([&] { return shown(ad); })) << ad;
    eng::GameObject* overlay = find("SandboxAds");
    ASSERT_NE(overlay, nullptr);
    for (const glm::ivec2 screen : kSizes) {
      SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
      std::vector<Placed> shownAds;
      for (eng::GameObject* view : overlay->transform().children())
        if (view->activeInHierarchy() && view->name() != "FullScreen")
          shownAds.push_back({view->path(), eng::uiScreenRect(*view, screen)});
      EXPECT_EQ(shownAds.size(), ads.size()) << "the ads the scene shows";
      std::vector<Placed> widgets;
      for (eng::GameObject* root : engine().scene().roots())
        if (root->getComponent<eng::Canvas>()) collectWidgets(*root, screen, widgets);
      EXPECT_GE(widgets.size(), 5u);
      for (const Placed& ad : shownAds)
        for (const Placed& w : widgets)
          EXPECT_FALSE(overlap(ad.rect, w.rect)) << ad.path << " covers " << w.path;
    }
  }
};

TEST_F(AdLayout, TheMenuBannerCoversNoPanelOfTheMenu) {
  open("MainMenu", {}, unlockEveryPanel);
  expectClear("main panel", {kBanner});
  everyMenuPanel([&](const std::string& panel) { expectClear(panel, {kBanner}); });
}

TEST_F(AdLayout, TheGarageBannerCoversNoNameNoPriceAndNoPanel) {
  open("CarSelection");
  expectClear("an owned vehicle", {kBanner});
  click("Canvas/Next");
  ASSERT_TRUE(shown("Canvas/Offer/Buy"));
  expectClear("a locked vehicle", {kBanner});
  click("Canvas/Offer/Buy");
  ASSERT_TRUE(shown("Canvas/NotEnoughCoins"));
  expectClear("not enough coins", {kBanner});
}

TEST_F(AdLayout, TheGameplayBannerAndThePauseRectangleCoverNoControlOrPanel) {
  open("GamePlay", 0);
  expectClear("driving", {kBanner});
  auto* level = find("GameLogic")->getComponent<Managers::GameManager>();
  level->Pause();
  frames(2);
  expectClear("paused", {kBanner, kMediumRectangle});
  level->Resumegame();
  ASSERT_TRUE(until([&] { return !shown(kMediumRectangle); }));
  level->Complete();
  ASSERT_TRUE(until([&] { return shown("Canvas/Complete"); }));
  expectClear("complete", {kBanner});
}

TEST_F(AdLayout, TheTimeTrialClockAndTheFailedPanelLieClearOfTheBanner) {
  open("GamePlay", 10);
  ASSERT_TRUE(until([&] { return shown("Canvas/Driving/Clock"); }));
  expectClear("time trial", {kBanner});
  find("GameLogic")->getComponent<Managers::GameManager>()->Fail();
  ASSERT_TRUE(until([&] { return shown("Canvas/Failed"); }));
  expectClear("failed", {kBanner});
}

}  // namespace
