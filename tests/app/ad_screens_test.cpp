// The ads as the player sees them, rendered in a hidden window of the real game: each placement
// of the fallback table at its moment, checked pixel by pixel where it must appear. The moments of
// scenes not built yet are made by stand-ins with the same calls (the garage's Select and
// watch-ad button). With CL_AD_SCREENSHOTS=<folder> set, each screen is also saved there as PNG
// (docs/ads/ holds the pictures made that way). Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "app/game_app.h"
#include "game/ads/ads_manager.h"
#include "game/ads/video_ad_components.h"
#include "game/support/garage_select_stand_in.h"
#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/host/engine_host.h"
#include "platform/host/window.h"
#include "render/gl_renderer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;

class AdScreens : public ::testing::Test {
 protected:
  /// The game in DriveAround with `settings` (a user's settings file) and, when given, a remote
  /// document of its own.
  void open(const std::string& settings,
            const std::map<std::string, std::string>& remoteChanges = {}) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    eng::setLogEcho(false);
    dir_ = fs::temp_directory_path() / ("cl-ad-screens-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "settings.json") << settings;
    app::Options o;
    o.scene = "DriveAround";
    o.dataDir = dir_.string();
    std::ifstream in(fs::path(CL_SOURCE_DIR) / "assets" / "remote-config.json");
    nlohmann::json doc = nlohmann::json::parse(in);
    for (const auto& [key, value] : remoteChanges) doc[key] = value;
    // A device that ran the game before: the last run activated the document, and this run's
    // fetch serves it again.
    std::ofstream(dir_ / "remote-config-active.json") << doc.dump(2);
    std::ofstream(dir_ / "remote.json") << doc.dump(2);
    o.remoteConfig = (dir_ / "remote.json").string();
    game_ = std::make_unique<app::GameApp>(o);
    render::WindowOptions w;
    w.width = kWidth, w.height = kHeight, w.hidden = true, w.vsync = false;
    window_ = render::makeWindow(game_->engine(), w);
    if (!window_) GTEST_SKIP() << "no OpenGL window on this display";
    ASSERT_TRUE(game_->loadFirstScene());
    run(3.f);  // the ads object's fetch, the networks' start and their first loads
    eng::Scene& scene = game_->engine().scene();
    garage_ = scene.createObject("Garage")->addComponent<test::GarageSelectStandIn>();
    scene.createObject("Video")->addComponent<AdsInitializer>();
    run(1.f);
  }
  void TearDown() override {
    window_.reset();
    game_.reset();
    eng::setLogEcho(true);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  /// Game time at 60 frames a second; the window draws only for screen(), which keeps the
  /// software renderer's cost out of the seconds an ad waits.
  void run(float seconds) {
    eng::EngineHost host(game_->engine());
    for (int i = 0; i < int(seconds * 60); ++i) host.frame(1.f / 60.f);
  }
  void press(const std::string& key) {
    eng::EngineHost host(game_->engine());
    host.input().setKey(key, true);
    host.frame(1.f / 60.f);
    host.input().setKey(key, false);
    run(0.2f);
  }
  void tap(const std::string& path) {
    eng::EngineHost host(game_->engine());
    eng::GameObject* o = object(path);
    ASSERT_NE(o, nullptr) << path;
    const glm::vec2 at = eng::uiScreenRect(*o, {kWidth, kHeight}).center();
    for (bool held : {true, false}) {
      host.input().setPointer(at, held);
      host.frame(1.f / 60.f);
    }
    run(0.1f);
  }
  /// An object of the surviving scene by path, inactive ones included.
  eng::GameObject* object(const std::string& path) {
    const std::size_t slash = path.find('/');
    for (eng::GameObject* root : game_->engine().scenes().persistent().roots())
      if (root->name() == path.substr(0, slash))
        return slash == std::string::npos ? root : root->findChild(path.substr(slash + 1));
    return nullptr;
  }
  AdsManager& ads() { return *AdsManager::Instance(); }

  /// Saves the screen when asked to, and reads it back.
  render::Image screen(const std::string& name) {
    window_->render(game_->engine());
    if (const char* folder = std::getenv("CL_AD_SCREENSHOTS")) {
      EXPECT_TRUE(window_->saveScreenshot(fs::path(folder) / (name + ".png")));
    }
    return window_->renderer().readPixels();
  }
  /// The colour drawn at `p` (window pixels, origin bottom-left) is the one the Image at `path`
  /// gives the renderer (its colour times its widget's tint).
  void expectDrawn(const render::Image& image, const std::string& path, glm::vec2 p) {
    eng::GameObject* o = object(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path;
    const eng::Color c = o->getComponent<eng::Image>()->drawColor();
    const std::uint8_t* px = image.pixel(int(p.x), kHeight - 1 - int(p.y));
    const float want[] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(px[i], want[i] * 255.f, 14.f)
          << path << " channel " << i << " at " << p.x << "," << p.y;
    }
  }
  eng::UiRect rect(const std::string& path) {
    return eng::uiScreenRect(*object(path), {kWidth, kHeight});
  }
  /// A point inside a view, clear of its corners and its texts.
  glm::vec2 inside(const std::string& path) {
    eng::UiRect r = rect(path);
    return {r.max.x - 20.f, r.min.y + 20.f};
  }
  std::string title() {
    eng::GameObject* t = object("SandboxAds/FullScreen/Card/Title");
    return t ? t->getComponent<eng::Text>()->text() : "";
  }

  fs::path dir_;
  std::unique_ptr<app::GameApp> game_;
  std::unique_ptr<render::Window> window_;
  test::GarageSelectStandIn* garage_ = nullptr;
};

const char* kAllFill = "{}";
const char* kDisplayEmpty = R"({"sandbox": {"display": {"fillRate": 0}}})";
const char* kOnlyVideo =
    R"({"sandbox": {"display": {"fillRate": 0}, "mediation": {"fillRate": 0}}})";

TEST_F(AdScreens, TheBannerAtTheTopCentreAndTheRectangleAtTheBottomLeft) {
  open(kAllFill);
  ads().ShowBanner_Mediation();  // as a scene's controller does after its fetch
  run(0.5f);
  render::Image banner = screen("01-banner-top-centre");
  EXPECT_EQ(rect("SandboxAds/Mediation banner"), (eng::UiRect{{480, 670}, {800, 720}}));
  expectDrawn(banner, "SandboxAds/Mediation banner", inside("SandboxAds/Mediation banner"));

  ads().ShowMedRectangle_Mediation();  // as the pause panel does
  run(0.5f);
  render::Image both = screen("02-medium-rectangle-at-pause");
  EXPECT_EQ(rect("SandboxAds/Mediation medium rectangle"), (eng::UiRect{{0, 0}, {300, 250}}));
  expectDrawn(both, "SandboxAds/Mediation medium rectangle",
              inside("SandboxAds/Mediation medium rectangle"));
}

TEST_F(AdScreens, TheGaragesSelectFallsBackFromNetworkToNetwork) {
  struct Case {
    const char* settings;
    const char* shot;
    const char* network;
  };
  const Case cases[] = {{kAllFill, "03-select-display-interstitial", "Display"},
                        {kDisplayEmpty, "04-select-falls-back-to-mediation", "Mediation"},
                        {kOnlyVideo, "05-select-falls-back-to-video", "Video"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    open(c.settings);
    garage_->Select();
    run(1.f);
    render::Image image = screen(c.shot);
    EXPECT_EQ(title(), c.network);
    expectDrawn(image, "SandboxAds/FullScreen", {8, 8});
    expectDrawn(image, "SandboxAds/FullScreen/Card", inside("SandboxAds/FullScreen/Card"));
    TearDown();
  }
}

TEST_F(AdScreens, AnInterstitialOffersItsCloseButtonAfterItsCountdown) {
  open(kDisplayEmpty);
  garage_->Select();
  run(5.5f);
  render::Image image = screen("06-interstitial-close-button");
  ASSERT_EQ(title(), "Mediation");
  expectDrawn(image, "SandboxAds/FullScreen/Close",
              rect("SandboxAds/FullScreen/Close").center() + glm::vec2(0, 18));
  tap("SandboxAds/FullScreen/Close");
  EXPECT_EQ(object("SandboxAds/FullScreen"), nullptr);
}

TEST_F(AdScreens, TheRewardedVideoShowsItsProgressAndThenBringsBackTheBanners) {
  // The mediation banners fill, its interstitial is an id it does not know: the video serves.
  open(R"({"sandbox": {"display": {"fillRate": 0}}})", {{"interestial", "unknown-interstitial"}});
  garage_->OnClickWatchAD();
  run(4.f);
  render::Image video = screen("07-rewarded-video");
  ASSERT_EQ(title(), "Video");
  const float progress =
      object("SandboxAds/FullScreen/Progress/Fill")->getComponent<eng::Image>()->fillAmount();
  EXPECT_GT(progress, 0.3f);
  eng::UiRect bar = rect("SandboxAds/FullScreen/Progress/Fill");
  expectDrawn(video, "SandboxAds/FullScreen/Progress/Fill", {bar.min.x + 4.f, bar.center().y});
  tap("SandboxAds/FullScreen/Skip");

  garage_->Select();  // the video interstitial this time, skipped at once
  run(1.f);
  ASSERT_EQ(title(), "Video");
  tap("SandboxAds/FullScreen/Skip");
  run(0.5f);
  render::Image after = screen("08-after-a-video-banner-and-rectangle");
  expectDrawn(after, "SandboxAds/Mediation banner", inside("SandboxAds/Mediation banner"));
  expectDrawn(after, "SandboxAds/Mediation medium rectangle",
              inside("SandboxAds/Mediation medium rectangle"));
}

TEST_F(AdScreens, F1OpensTheDebugConsoleWhenTheSettingsAllowIt) {
  open(R"({"debugConsole": true, "sandbox": {"display": {"fillRate": 0}}})");
  ASSERT_NE(object("DebugConsole/Panel/Frame/Left/Placements"), nullptr);
  EXPECT_FALSE(object("DebugConsole/Panel")->activeSelf());
  press("f1");
  render::Image image = screen("09-debug-console");
  ASSERT_TRUE(object("DebugConsole/Panel")->activeSelf());
  expectDrawn(image, "DebugConsole/Panel/Frame", {40, 40});
  const std::string placements =
      object("DebugConsole/Panel/Frame/Left/Placements")->getComponent<eng::Text>()->text();
  EXPECT_NE(placements.find("Display interstitial sandbox-display-interstitial: failed: NoFill"),
            std::string::npos)
      << placements;
  press("f1");
  EXPECT_FALSE(object("DebugConsole/Panel")->activeSelf());
}

}  // namespace
