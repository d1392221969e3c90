/// The road of one level as a player takes it, for the end-to-end tests: out of the splash, Play,
/// Classic, level 0, Select in the garage, the autopilot parks, Home on the complete panel, back in
/// the menu. It runs headless or in a window alike (GameRun's presses are then mouse clicks).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/game_run.h"
#include "game/install.h"
#include "platform/ui.h"

namespace test {

/// What the road met on its way, for the caller to judge.
struct LevelRoadSeen {
  bool modeLoading = false;  ///< Play showed the mode-loading screen first
  float lastBar = -1.f;     ///< the loading bar as the frame before the level was asked for left it
  float loadSeconds = 0.f;  ///< game time from Select to the level's first frame
  game::AutopilotStatus autopilot;
  std::string reward;  ///< the complete panel's reward line
};

/// A screen the road has reached, by name ("level", "pause", "complete"): where a windowed run
/// takes its screenshots.
using RoadScreen = std::function<void(const std::string&)>;

inline float sliderValue(GameRun& run, const std::string& path) {
  eng::GameObject* o = run.find(path);
  eng::Slider* s = o ? o->getComponent<eng::Slider>() : nullptr;
  return s ? s->value() : -1.f;
}

/// Plays level 0 from the main panel of `run`'s menu, with the garage's first vehicle, and ends on
/// the menu's first frame after Home. A fatal failure stops it: callers check HasFatalFailure().
inline void playLevelZero(GameRun& run, LevelRoadSeen& seen, const RoadScreen& screen = {}) {
  const auto reached = [&](const std::string& name) {
    if (screen) screen(name);
  };
  ASSERT_TRUE(run.shown("Canvas/Main"));
  run.press("Canvas/Main/Play");
  seen.modeLoading = run.shown("Canvas/ModeLoading");
  ASSERT_TRUE(run.until([&] { return run.shown("Canvas/ModeSelection"); }, 5.f));
  run.press("Canvas/ModeSelection/Box/Classic");
  ASSERT_TRUE(run.shown("Canvas/ClassicLevels"));
  EXPECT_TRUE(run.shown("Canvas/BackModeSel")) << "stays under the level panel";
  run.press("Canvas/ClassicLevels/Box/Level0/Button");
  EXPECT_EQ(run.prefs().getInt("CurrentLevel"), 0);
  ASSERT_TRUE(run.untilScene("CarSelection", 1.f));
  EXPECT_EQ(run.prefs().getInt("CCar0Unlocked"), 1) << "the first vehicle is always owned";
  run.press("Canvas/Offer/Select");
  ASSERT_TRUE(run.shown("Canvas/Loading")) << "Select after a level shows the loading bar";
  EXPECT_EQ(run.prefs().getInt("PlayerCarSelected"), 0);

  // The bar fills in the garage's fixed steps, and the step that takes it to 0.8 asks for the
  // level, which comes at the end of that frame.
  const double selected = run.engine().time().time();
  for (int i = 0; i < 5 * 60 && run.scene() == "CarSelection"; ++i) {
    seen.lastBar = sliderValue(run, "Canvas/Loading/Bar");
    run.frames();
  }
  ASSERT_TRUE(run.untilScene("GamePlay", 0.f));
  seen.loadSeconds = static_cast<float>(run.engine().time().time() - selected);
  reached("level");

  run.press("Canvas/Driving/Pause");
  ASSERT_TRUE(run.shown("Canvas/Pause"));
  reached("pause");
  run.press("Canvas/Pause/Box/Resume");
  ASSERT_TRUE(run.shown("Canvas/Driving"));

  // As the app's --autopilot does; the status reader goes with the scene, so it is read only here.
  const auto status = game::startAutopilot(run.engine());
  ASSERT_TRUE(run.until(
      [&] {
        seen.autopilot = status();
        return !seen.autopilot.result.empty();
      },
      120.f));
  ASSERT_TRUE(seen.autopilot.completed()) << seen.autopilot.result;
  ASSERT_TRUE(run.until([&] { return run.shown("Canvas/Complete"); }, 3.f));
  seen.reward = run.text("Canvas/Complete/Box/Reward");
  reached("complete");
  run.press("Canvas/Complete/Box/Home");
  ASSERT_TRUE(run.untilScene("MainMenu", 1.f));
}

}  // namespace test
