// Every scene and prefab the game ships (whatever lies under assets/scenes and assets/prefabs)
// loads with the game's component types and runs 10 s of game time without a single error line.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFrameDt = 1.f / 60.f;
constexpr int kFrames = 10 * 60;

struct Shipped {
  std::string scene;   ///< the scene to load
  std::string prefab;  ///< empty for a scene file; else the prefab the scene places alone
  std::string label() const { return prefab.empty() ? scene : "prefab " + prefab; }
};

std::vector<Shipped> shippedContent() {
  const fs::path assets = fs::path(CL_SOURCE_DIR) / "assets";
  std::vector<Shipped> out;
  for (const auto& e : fs::directory_iterator(assets / "scenes"))
    if (e.path().extension() == ".json") out.push_back({e.path().stem().string(), {}});
  for (const auto& e : fs::directory_iterator(assets / "prefabs"))
    if (e.path().extension() == ".json")
      out.push_back({"PrefabAlone_" + e.path().stem().string(), e.path().stem().string()});
  return out;
}

TEST(ShippedScenes, EveryShippedSceneAndPrefabRunsTenSecondsWithoutAnErrorLine) {
  eng::setLogEcho(false);
  const test::TempDir root("curbline-scenes");
  const std::vector<Shipped> content = shippedContent();
  int scenes = 0, prefabs = 0;
  for (const Shipped& item : content) {
    SCOPED_TRACE(item.label());
    (item.prefab.empty() ? scenes : prefabs) += 1;
    eng::LogCapture log;
    app::Options o;
    o.headless = true;
    o.scene = item.scene;
    // Each item starts on a data folder of its own.
    o.dataDir = (root / std::to_string(scenes + prefabs)).string();
    app::GameApp game(o);
    // A prefab stands alone on a floor, so that a vehicle has something to rest on.
    if (!item.prefab.empty())
      game.engine().scenes().addSource(item.scene, R"({"objects": [
            {"name": "Floor", "position": [0, -0.5, 0], "components": [
              {"type": "BoxCollider", "fields": {"size": [200, 1, 200]}}]},
            {"name": "Item", "prefab": ")" + item.prefab +
                                                       R"(", "position": [0, 1, 0]}]})");
    ASSERT_TRUE(game.loadFirstScene()) << (log.lines().empty() ? "" : log.lines().back());
    eng::EngineHost host(game.engine());
    for (int i = 0; i < kFrames; ++i) host.frame(kFrameDt);
    for (const eng::LogEntry& e : log.entries())
      if (e.level != eng::LogLevel::Info)
        ADD_FAILURE() << (e.level == eng::LogLevel::Error ? "error: " : "exception: ") << e.text;
  }
  EXPECT_GE(scenes, 2) << "DriveAround and Sandbox ship";
  EXPECT_GE(prefabs, 5) << "the five vehicles ship";
}

}  // namespace
