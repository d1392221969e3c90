/// The shipped game headless, for tests that open one of its scenes and work its screens: a fresh
/// data folder per game, the scene opened with a gameplay level chosen and preferences stored
/// first, objects found by path (the surviving scene too), widgets clicked and frames stepped, the
/// main menu walked through its panels. Also the one rectangle test those screens are checked with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/game_app.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace test {

/// Whether two window rects share any pixel.
inline bool overlap(const eng::UiRect& a, const eng::UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

class HeadlessGameTest : public ::testing::Test {
 protected:
  void SetUp() override { eng::setLogEcho(false); }
  void TearDown() override { game_.reset(); }

  /// The game started on `scene` with gameplay `level` chosen, in an empty data folder of its
  /// own that `prepareData` may fill first; `prefs` are stored before the scene loads.
  void open(const std::string& scene, std::optional<int> level = {},
            const std::function<void(eng::Engine&)>& prefs = {},
            const std::function<void(const std::filesystem::path&)>& prepareData = {}) {
    game_.reset();
    const std::filesystem::path data = root_ / ("game-" + std::to_string(++games_));
    std::filesystem::create_directories(data);
    if (prepareData) prepareData(data);
    app::Options o;
    o.headless = true;
    o.dataDir = data.string();
    o.scene = scene;
    o.level = level;
    game_ = std::make_unique<app::GameApp>(o);
    if (prefs) prefs(engine());
    ASSERT_TRUE(game_->loadFirstScene());
  }
  eng::Engine& engine() { return game_->engine(); }

  eng::GameObject* find(const std::string& path) {
    if (eng::GameObject* o = findAnyObject(engine().scene(), path)) return o;
    return findAnyObject(engine().scenes().persistent(), path);
  }
  bool shown(const std::string& path) {
    eng::GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng::host(engine()).frame(1.f / 60.f);
  }
  void click(const std::string& path) {
    eng::GameObject* o = find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(eng::uiClick(*o)) << path;
    frames(2);
  }

  /// Preferences for `open` on the main menu that let everyMenuPanel reach every panel: Play goes
  /// straight to mode selection, and the time trials are open.
  static void unlockEveryPanel(eng::Engine& e) {
    e.prefs().setInt("ModeLoadingAdShown", 1);
    e.prefs().setInt("UnlockedLevel10", 1);
  }
  /// Walks the main menu (opened with unlockEveryPanel) through each of its panels as a player
  /// does, the settings' keys screen and its key prompt included, and calls `check` with each
  /// panel's path while that panel shows.
  void everyMenuPanel(const std::function<void(const std::string& panel)>& check) {
    const struct {
      const char* open;
      const char* panel;
      const char* close;
    } panels[] = {
        {"Canvas/Main/Settings", "Canvas/SettingsPanel", nullptr},
        {"Canvas/SettingsPanel/Box/Keys", "Canvas/KeysPanel", nullptr},
        {"Canvas/KeysPanel/Box/Rows/Throttle", "Canvas/KeysPanel/Capture",
         "Canvas/KeysPanel/Capture/Box/Cancel"},
        {"Canvas/KeysPanel/Box/Close", "Canvas/SettingsPanel", "Canvas/SettingsPanel/Box/Close"},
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
      check(p.panel);
      if (p.close) click(p.close);
    }
  }

  TempDir root_{"curbline-headless-game"};
  int games_ = 0;
  std::unique_ptr<app::GameApp> game_;
};

}  // namespace test
