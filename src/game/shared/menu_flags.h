/// The main menu's class-wide flags that other folders read (MainMenu.isGarage): plain values of
/// the process, never stored, false when it starts. Main thread only.
#pragma once

namespace game {

struct MainMenuFlags {
  /// Set by the menu's garage button; the garage reads it on Select and clears it on Select and
  /// Exit, so it lasts one visit of the garage.
  static inline bool isGarage = false;
  /// Test only: back to the values of a fresh process.
  static void resetForTests() { isGarage = false; }
};

}  // namespace game
