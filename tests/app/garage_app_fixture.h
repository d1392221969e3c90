/// The game as the app builds it, on one of the garage's scenes, in a fresh data folder: the base
/// of the headless and the windowed garage tests. The scenes the garage leads to stand in as empty
/// ones while the branch has none of its own. Paths name objects from a root, inactive included.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game_app.h"
#include "game/shared/menu_flags.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/ui.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace test {

class GarageAppTest : public ::testing::Test {
 protected:
  static constexpr float kFrameDt = 1.f / 60.f;

  void SetUp() override {
    eng::setLogEcho(false);
    game::MainMenuFlags::resetForTests();
  }
  void TearDown() override { closeGame(); }

  /// Builds the game for `scene` with `coins`; the caller loads it with game_->loadFirstScene().
  /// `options` may change the command line further.
  void makeGame(const std::string& scene, bool headless, int coins,
                const std::function<void(app::Options&)>& options = {}) {
    closeGame();
    app::Options o;
    o.headless = headless;
    o.scene = scene;
    o.dataDir = (data_ / ("game-" + std::to_string(++games_))).string();
    if (options) options(o);
    game_ = std::make_unique<app::GameApp>(o);
    auto& scenes = engine().scenes();
    for (const char* name : {"MainMenu", "GamePlay"})
      if (!std::filesystem::exists(scenes.sceneFile(name)))
        scenes.addSource(name, R"({"objects": [{"name": "Stand-in"}]})");
    engine().prefs().setInt(game::keys::kTotalScore, coins);
  }
  virtual void closeGame() { game_.reset(); }

  eng::Engine& engine() { return game_->engine(); }
  eng::GameObject* find(const std::string& path) {
    eng::GameObject* o = findAnyObject(engine().scene(), path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  bool shown(const std::string& path) {
    eng::GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  std::string text(const std::string& path) {
    eng::GameObject* o = find(path);
    return o ? o->getComponent<eng::Text>()->text() : "";
  }

  TempDir data_{"curbline-garage"};
  int games_ = 0;  ///< each game starts on a data folder of its own
  std::unique_ptr<app::GameApp> game_;
};

}  // namespace test
