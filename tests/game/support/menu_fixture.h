/// What the menu tests share: a small "MainMenu" scene holding the MainMenu and ModeLoadingScript
/// components with every field wired to a plain object, toggle, text, button or image, and a
/// stand-in "CarSelection" scene for the menu's level and garage buttons to load.
#pragma once

#include <string>

#include "game/support/game_fixture.h"

namespace test {

/// "Menu" (MainMenu, sound "Audio/Click", music "Audio/Music"), panels "Panels/<field name>",
/// locks "Locks/L0".."Locks/L14" (L0 hidden) and "Locks/TimeTrial", widgets "UI/Music",
/// "UI/Sound" (toggles), "UI/Score", "UI/Controller", "UI/Clock" (texts), "UI/FreeCoins",
/// "UI/Daily" (buttons), reward containers "Reward/Day1".."Reward/Day7"; the loading screen
/// "Panels/loadingModePanel" carries the ModeLoadingScript with its fill image "Fill" and a
/// loadingDelay of `loadingDelay`.
std::string menuSceneJson(float loadingDelay = 3.f);

class MenuTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// start() and openMenu() in one.
  Harness& startMenu(float loadingDelay = 3.f, int memoryMB = 2048);
  /// After start() (and whatever the test sets up): the stand-in garage scene, an AdsManager and
  /// the menu fixture; then one frame.
  void openMenu(float loadingDelay = 3.f);
  /// Loads the menu fixture again (a later visit in the same run) and steps one frame.
  void reloadMenu(float loadingDelay = 3.f);
};

}  // namespace test
