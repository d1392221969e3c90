/// The gameplay folder's part of game::install: its components, registered under the names scene
/// files use, and the "GamePlay" scene, assembled from its scene file and the level files.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace eng {
class Engine;
class Registry;
}  // namespace eng

namespace vehiclekit {
class VehicleController;
}

namespace game::gameplay {

void registerComponents(eng::Registry& registry);
/// registerComponents, then what the folder creates.
void install(eng::Engine& engine);

/// Stores the level (0..14) and the garage vehicle (0..4) that the next gameplay scene plays, as
/// the menus and the garage would; an index left empty keeps the stored one.
void chooseLevel(eng::Engine& engine, std::optional<int> level, std::optional<int> car);

/// The level that the active gameplay scene plays, once its controller has switched it on: its
/// index, the garage vehicle, "" while it runs or "completed" / "failed" once it has ended, its
/// driven seconds and the player's vehicle (null if it has none). False outside a gameplay level.
bool playedLevel(eng::Engine& engine, int& level, int& car, std::string& result, float& seconds,
                 vehiclekit::VehicleController*& vehicle);
/// Makes a gear request (0 drive, 1 reverse, 2 park) on the scene's gear button, as a press would;
/// false when the scene has none.
bool requestGear(eng::Engine& engine, int gear);

/// Puts an Autopilot on the loaded gameplay level. The returned function leaves `result` empty
/// while it drives, then sets "completed", "failed" or "stuck" and the level's game seconds.
std::function<void(std::string& result, float& seconds)> startAutopilot(eng::Engine& engine);

}  // namespace game::gameplay
