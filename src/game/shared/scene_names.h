/// Every scene name the game loads, in one place. A name is the file name under assets/scenes/
/// without ".json"; the engine loads scenes by these names.
#pragma once

namespace game::scenes {

/// The first scene of the game: logo, loading line, then the main menu.
inline constexpr const char* kSplash = "Splash";
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kCarSelection = "CarSelection";
inline constexpr const char* kGamePlay = "GamePlay";
inline constexpr const char* kTrainSelection = "Train Selection";
inline constexpr const char* kTrainSimulation = "Train simulation";
/// The shipped driving scenes: the free drive the game starts in, and the test ground.
inline constexpr const char* kDriveAround = "DriveAround";
inline constexpr const char* kSandbox = "Sandbox";

}  // namespace game::scenes
