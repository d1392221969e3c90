// The ads as the player sees them, rendered in a hidden window of the real game: the placements
// of the fallback table at their moments in the shipped garage (its banner after its fetch, its
// Select, its watch-ad button) and at pause, checked pixel by pixel where they must appear. With
// CL_AD_SCREENSHOTS=<folder> set, each screen is also saved there as PNG (docs/ads/ holds the
// pictures made that way). Needs a display: run under xvfb-run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ads_app_fixture.h"
#include "game/gameplay/game_manager.h"
#include "platform/host/window.h"
#include "render/gl_renderer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;

class AdScreens : public test::AdsAppTest {
 protected:
  /// The garage in a window; null without a display (`unavailable_` says why).
  CarSelection* open(const std::string& settings,
                     const std::map<std::string, std::string>& remoteChanges = {}) {
    if (!std::getenv("DISPLAY")) {
      unavailable_ = "no DISPLAY; run under xvfb-run";
      return nullptr;
    }
    makeAdsGame(settings, false, remoteChanges);
    render::WindowOptions w;
    w.width = kWidth, w.height = kHeight, w.hidden = true, w.vsync = false;
    window_ = render::makeWindow(engine(), w);
    if (!window_) {
      unavailable_ = "no OpenGL window on this display";
      return nullptr;
    }
    return &openGarage();
  }
  void closeGame() override {
    window_.reset();
    AdsAppTest::closeGame();
  }
  void press(const std::string& key) {
    eng::EngineHost host(engine());
    host.input().setKey(key, true);
    host.frame(kFrameDt);
    host.input().setKey(key, false);
    run(0.2f);
  }

  /// Saves the screen when asked to, and reads it back.
  render::Image screen(const std::string& name) {
    window_->render(engine());
    if (const char* folder = std::getenv("CL_AD_SCREENSHOTS")) {
      EXPECT_TRUE(window_->saveScreenshot(fs::path(folder) / (name + ".png")));
    }
    return window_->renderer().readPixels();
  }
  /// The colour drawn at `p` (window pixels, origin bottom-left) is the one the Image at `path`
  /// gives the renderer (its colour times its widget's tint).
  void expectDrawn(const render::Image& image, const std::string& path, glm::vec2 p) {
    eng::GameObject* o = overlay(path);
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
    return eng::uiScreenRect(*overlay(path), {kWidth, kHeight});
  }
  /// A point inside a view, clear of its corners and its texts.
  glm::vec2 inside(const std::string& path) {
    eng::UiRect r = rect(path);
    return {r.max.x - 20.f, r.min.y + 20.f};
  }

  std::unique_ptr<render::Window> window_;
  std::string unavailable_;
};

const char* kAllFill = "{}";
const char* kDisplayEmpty = R"({"sandbox": {"display": {"fillRate": 0}}})";
const char* kOnlyVideo =
    R"({"sandbox": {"display": {"fillRate": 0}, "mediation": {"fillRate": 0}}})";

TEST_F(AdScreens, TheGaragesBannerAtTheTopCentreAndThePauseRectangleAtTheBottomLeft) {
  if (!open(kAllFill)) GTEST_SKIP() << unavailable_;
  render::Image banner = screen("01-garage-banner-after-its-fetch");
  EXPECT_EQ(rect("SandboxAds/Mediation banner"), (eng::UiRect{{480, 670}, {800, 720}}));
  expectDrawn(banner, "SandboxAds/Mediation banner", inside("SandboxAds/Mediation banner"));

  // The level behind the garage, paused with Escape as a player pauses it.
  ASSERT_TRUE(engine().scenes().loadImmediately("GamePlay"));
  auto& level = *find("GameLogic")->getComponent<Managers::GameManager>();
  ASSERT_TRUE(runUntil([&] { return level.fetchIsCompleted; })) << "the level's fetch did not end";
  run(3.5f);  // past the level's banner
  press("escape");
  ASSERT_TRUE(overlayShown("SandboxAds/Mediation medium rectangle"));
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
    CarSelection* garage = open(c.settings);
    if (!garage) GTEST_SKIP() << unavailable_;
    garage->Select();
    run(1.f);
    render::Image image = screen(c.shot);
    EXPECT_EQ(shownNetwork(), c.network);
    expectDrawn(image, "SandboxAds/FullScreen", {8, 8});
    expectDrawn(image, "SandboxAds/FullScreen/Card", inside("SandboxAds/FullScreen/Card"));
  }
}

TEST_F(AdScreens, AnInterstitialOffersItsCloseButtonAfterItsCountdown) {
  CarSelection* garage = open(kDisplayEmpty);
  if (!garage) GTEST_SKIP() << unavailable_;
  garage->Select();
  run(5.5f);
  render::Image image = screen("06-interstitial-close-button");
  ASSERT_EQ(shownNetwork(), "Mediation");
  expectDrawn(image, "SandboxAds/FullScreen/Close",
              rect("SandboxAds/FullScreen/Close").center() + glm::vec2(0, 18));
  tapOverlay("SandboxAds/FullScreen/Close");
  EXPECT_EQ(overlay("SandboxAds/FullScreen"), nullptr);
}

TEST_F(AdScreens, TheWatchAdButtonsVideoShowsItsProgressAndAVideoBringsBackTheBanners) {
  // The mediation banners fill, its interstitial is an id it does not know: the video serves.
  CarSelection* garage = open(kDisplayEmpty, {{"interestial", "unknown-interstitial"}});
  if (!garage) GTEST_SKIP() << unavailable_;
  garage->OnClickWatchAD();
  run(4.f);
  render::Image video = screen("07-watch-ad-rewarded-video");
  ASSERT_EQ(shownNetwork(), "Video");
  EXPECT_GT(
      overlay("SandboxAds/FullScreen/Progress/Fill")->getComponent<eng::Image>()->fillAmount(),
      0.3f);
  eng::UiRect bar = rect("SandboxAds/FullScreen/Progress/Fill");
  expectDrawn(video, "SandboxAds/FullScreen/Progress/Fill", {bar.min.x + 4.f, bar.center().y});
  tapOverlay("SandboxAds/FullScreen/Skip");

  garage->Select();  // the video interstitial this time, skipped at once
  run(1.f);
  ASSERT_EQ(shownNetwork(), "Video");
  tapOverlay("SandboxAds/FullScreen/Skip");
  run(0.3f);
  render::Image after = screen("08-after-a-video-banner-and-rectangle");
  expectDrawn(after, "SandboxAds/Mediation banner", inside("SandboxAds/Mediation banner"));
  expectDrawn(after, "SandboxAds/Mediation medium rectangle",
              inside("SandboxAds/Mediation medium rectangle"));
}

TEST_F(AdScreens, F1OpensTheDebugConsoleWhenTheSettingsAllowIt) {
  if (!open(R"({"debugConsole": true, "sandbox": {"display": {"fillRate": 0}}})"))
    GTEST_SKIP() << unavailable_;
  ASSERT_NE(overlay("DebugConsole/Panel/Frame/Left/Placements"), nullptr);
  EXPECT_FALSE(overlay("DebugConsole/Panel")->activeSelf());
  press("f1");
  render::Image image = screen("09-debug-console");
  ASSERT_TRUE(overlay("DebugConsole/Panel")->activeSelf());
  expectDrawn(image, "DebugConsole/Panel/Frame", {40, 40});
  const std::string placements =
      overlay("DebugConsole/Panel/Frame/Left/Placements")->getComponent<eng::Text>()->text();
  EXPECT_NE(placements.find("Display interstitial sandbox-display-interstitial: failed: NoFill"),
            std::string::npos)
      << placements;
  press("f1");
  EXPECT_FALSE(overlay("DebugConsole/Panel")->activeSelf());
}

}  // namespace
