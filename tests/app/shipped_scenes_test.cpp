// Every scene the game ships loads with the game's component types and runs a few frames.
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"

namespace {

TEST(ShippedScenes, EveryFileUnderAssetsScenesLoadsAndRuns) {
  eng::setLogEcho(false);
  auto dataDir =
      std::filesystem::temp_directory_path() / ("curbline-scenes-" + std::to_string(::getpid()));
  int scenes = 0;
  for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CL_SOURCE_DIR) /
                                                         "assets" / "scenes")) {
    if (entry.path().extension() != ".json") continue;
    ++scenes;
    eng::LogCapture log;
    app::Options o;
    o.headless = true;
    o.scene = entry.path().stem().string();
    o.dataDir = dataDir.string();
    app::GameApp game(o);
    ASSERT_TRUE(game.loadFirstScene())
        << o.scene << ": " << (log.lines().empty() ? "" : log.lines().back());
    for (int i = 0; i < 30; ++i) eng::host(game.engine()).frame(1.f / 60.f);
    for (auto& e : log.entries())
      EXPECT_NE(e.level, eng::LogLevel::Exception) << o.scene << ": " << e.text;
  }
  EXPECT_GT(scenes, 0);
  std::filesystem::remove_all(dataDir);
}

}  // namespace
