// The windowed runtime's screenshot mode, on a real (hidden) window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/game_app.h"
#include "app/window_driver.h"
#include "app/window_runtime.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "support/temp_dir.h"

namespace {

// The shared stuck limit as a plain count of seconds, so that it compares directly with the
// engine's real-time clock.
constexpr double kStuck = std::chrono::duration<double>(test::kStuckAfter).count();

// Stops scaled time at once, as a finished level does, and ends the run once the test is stuck, so
// that a screenshot that never fires fails the test instead of hanging it.
struct Freezer : eng::Component {
  static void reflect(eng::TypeBuilder<Freezer>&) {}
  // From the first start on, scaled time no longer advances, so a screenshot delay counted in
  // scaled time would never reach its 0.3 s.
  void start() override { engine().time().setTimeScale(0.f); }
  void update() override {
    // Real time runs on at time scale 0, so this limit still trips. Quitting ends the run, and the
    // test's upper bound on real time then reports it.
    if (engine().time().realtimeSinceStartup() > kStuck) engine().quit();
  }
};

TEST(WindowRuntime, TheScreenshotFiresAfterRealSecondsWhileTimeStandsStill) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const test::TempDir root("curbline-window-runtime");
  std::filesystem::create_directories(root / "assets" / "scenes");
  // The stream is a temporary, closed at the end of the statement, so the scene is fully on disk
  // before the game looks for it.
  std::ofstream(root / "assets" / "scenes" / "Frozen.json")
      << R"({"objects": [{"name": "F", "components": [{"type": "Freezer"}]}]})";
  std::ofstream(root / "assets" / "remote-config.json") << "{}";
  std::filesystem::copy_file(std::filesystem::path(CL_SOURCE_DIR) / "assets" / "settings.json",
                             root / "assets" / "settings.json",
                             std::filesystem::copy_options::overwrite_existing);
  eng::setLogEcho(false);
  eng::LogCapture log;
  app::Options o;
  o.scene = "Frozen";
  o.assetsDir = (root / "assets").string();
  o.dataDir = (root / "data").string();
  o.screenshot = (root / "shot.png").string();
  o.afterSeconds = 0.3f;
  {
    app::GameApp game(o);
    // The scene file names this type, so it must be registered before the first scene loads.
    game.engine().registry().add<Freezer>("Freezer");
    render::WindowOptions w;
    w.width = 320, w.height = 180, w.hidden = true, w.vsync = false;
    auto window = render::makeWindow(game.engine(), w);
    if (!window) GTEST_SKIP() << "no OpenGL window on this display";
    ASSERT_TRUE(game.loadFirstScene());
    EXPECT_EQ(app::runWindow(game, o, *window, app::StartupMarks{}), 0);
    EXPECT_EQ(game.engine().time().timeScale(), 0.f);
    EXPECT_LT(game.engine().time().realtimeSinceStartup(), kStuck) << "ended by the time limit";
    // The lower bound sits 0.05 s under the requested 0.3 s, which leaves room for how the delay
    // is measured while still catching a shot taken at once.
    EXPECT_GE(game.engine().time().realtimeSinceStartup(), 0.25) << "fired before 0.3 s";
  }
  EXPECT_TRUE(std::filesystem::exists(o.screenshot));
  EXPECT_TRUE(log.contains("screenshot: " + o.screenshot));
  eng::setLogEcho(true);
}

}  // namespace
