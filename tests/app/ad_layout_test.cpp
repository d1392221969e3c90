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

#include "app/game_app.h"
#include "app/window_driver.h"
#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr glm::ivec2 kSizes[] = {{1280, 720}, {800, 600}};
constexpr const char* kBanner = "SandboxAds/Mediation banner";
constexpr const char* kMediumRectangle = "SandboxAds/Mediation medium rectangle";

struct Placed {
  std::string path;
  eng::UiRect rect;
};

bool overlap(const eng::UiRect& a, const eng::UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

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

class AdLayout : public ::testing::Test {
 protected:
  void SetUp() override { eng::setLogEcho(false); }
  void TearDown() override { game_.reset(); }

  /// The shipped game (its settings, remote document and sandbox networks) on `scene`, with
  /// gameplay `level` chosen and `prefs` stored first, on a device that ran it before: the
  /// remote values are active from the start, as a first run's fetch leaves them for the next.
  /// The scene is entered once the ads object has its ids and views, as the splash gives it time
  /// to have them.
  void open(const std::string& scene, std::optional<int> level = {},
            const std::function<void(eng::Engine&)>& prefs = {}) {
    game_.reset();
    const fs::path data = root_ / ("game-" + std::to_string(++games_));
    fs::create_directories(data);
    fs::copy_file(fs::path(CL_SOURCE_DIR) / "assets" / "remote-config.json",
                  data / "remote-config-active.json");
    app::Options o;
    o.headless = true;
    o.dataDir = data.string();
    o.scene = scene;
    o.level = level;
    game_ = std::make_unique<app::GameApp>(o);
    if (prefs) prefs(engine());
    ASSERT_TRUE(game_->loadFirstScene());
    ASSERT_TRUE(until([] {
      const AdsManager* ads = AdsManager::Instance();  // registered by the first frame
      return ads && ads->bannerID_Mediation != AdsManager().bannerID_Mediation;
    })) << "the ads object's fetch did not end";
    ASSERT_TRUE(engine().scenes().loadImmediately(scene));
  }
  eng::Engine& engine() { return game_->engine(); }

  eng::GameObject* find(const std::string& path) {
    if (eng::GameObject* o = test::findAnyObject(engine().scene(), path)) return o;
    return test::findAnyObject(engine().scenes().persistent(), path);
  }
  bool shown(const std::string& path) {
    eng::GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng::host(engine()).frame(1.f / 60.f);
  }
  /// Frames until `done`; the fetches that switch the ads on end on the remote client's thread,
  /// so only test::kStuckAfter of wall-clock time bounds the wait.
  bool until(const std::function<bool()>& done) {
    return test::framesUntil(done, [this] { frames(1); });
  }
  void click(const std::string& path) {
    eng::GameObject* o = find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(eng::uiClick(*o)) << path;
    frames(2);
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

  test::TempDir root_{"curbline-ad-layout"};
  int games_ = 0;  ///< each game starts on a data folder of its own
  std::unique_ptr<app::GameApp> game_;
};

TEST_F(AdLayout, TheMenuBannerCoversNoPanelOfTheMenu) {
  open("MainMenu", {}, [](eng::Engine& e) {
    e.prefs().setInt("ModeLoadingAdShown", 1);  // Play goes straight to mode selection
    e.prefs().setInt("UnlockedLevel10", 1);     // and the time-trial levels open
  });
  expectClear("main panel", {kBanner});
  const struct {
    const char* open;
    const char* panel;
    const char* close;
  } panels[] = {
      {"Canvas/Main/Settings", "Canvas/SettingsPanel", "Canvas/SettingsPanel/Box/Close"},
      {"Canvas/Main/Quit", "Canvas/QuitPanel", "Canvas/QuitPanel/Box/No"},
      {"Canvas/Main/MoreGames", "Canvas/MoreGamesPanel", "Canvas/MoreGamesPanel/Box/Close"},
      {"Canvas/Main/RateUs", "Canvas/RateUsPanel", "Canvas/RateUsPanel/Box/Close"},
      {"Canvas/Main/Privacy", "Canvas/PrivacyPanel", "Canvas/PrivacyPanel/Box/Close"},
      {"Canvas/Main/DailyReward", "Canvas/RewardPanel", "Canvas/RewardPanel/Box/Ok"},
      {"Canvas/Main/Play", "Canvas/ModeSelection", nullptr},
      {"Canvas/ModeSelection/Box/Classic", "Canvas/ClassicLevels", "Canvas/BackClassic"},
      {"Canvas/ModeSelection/Box/TimeTrial", "Canvas/TimeTrialLevels", "Canvas/BackTimeTrial"},
  };
  for (const auto& p : panels) {
    click(p.open);
    ASSERT_TRUE(shown(p.panel)) << p.panel;
    expectClear(p.panel, {kBanner});
    if (p.close) click(p.close);
  }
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
