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

/// How an Autopilot's run stands: `result` is empty while it drives, then "completed", "failed"
/// or "stuck", with the level's game seconds; `settled` once the ending has reached its panel,
/// and `reward`, the coins the run added to "TotalScore".
struct PilotReading {
  std::string result;
  float seconds = 0.f;
  bool settled = false;
  int reward = 0;
};
/// Puts an Autopilot on the loaded gameplay level; the returned function reads it.
std::function<PilotReading()> startAutopilot(eng::Engine& engine);

}  // namespace game::gameplay
