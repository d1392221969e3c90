/// The one entry into the game: everything the app includes of src/game. Install once per engine,
/// after the services are provided and before the first scene loads; what it creates lives as
/// long as the engine.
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

namespace game {

/// The scene the game starts in when the command line names none.
const char* firstScene();

/// Registers every component of the game under the names scene files use (each folder its own)
/// and creates the long-lived objects: the ads manager and the vehicle adaptations.
void install(eng::Engine& engine);

/// Registers the components only, creating nothing: for tests that set up the rest themselves.
void registerComponents(eng::Registry& registry);

/// The gameplay scene, which plays the stored level with the stored vehicle.
const char* gameplayScene();
/// Stores the level (0..14) and the garage vehicle (0..4) the next gameplay scene plays, as the
/// menus and the garage do; an index left empty keeps the stored one.
void chooseLevel(eng::Engine& engine, std::optional<int> level, std::optional<int> car);
/// Makes camera view `view` (0 chase, 1 inside, 2 top, 3 orbit) of the loaded gameplay scene live;
/// false when the scene has no camera manager. Call after the scene's first frame.
bool selectView(eng::Engine& engine, int view);

/// How the autopilot's run stands: `result` is empty while it drives, then "completed", "failed"
/// or "stuck"; `seconds` is the game time from the level's start to its end. `settled` comes once
/// the ending has reached its panel (a completion has then paid and stored its reward), and
/// `reward` is what the run added to "TotalScore".
struct AutopilotStatus {
  std::string result;
  float seconds = 0.f;
  bool settled = false;
  int reward = 0;
  bool completed() const { return result == "completed"; }
};
/// Puts the autopilot on the loaded gameplay level; the returned function reads its status and
/// must not be called once the scene has gone.
std::function<AutopilotStatus()> startAutopilot(eng::Engine& engine);

/// The level the active scene plays, for recording and replaying runs: its index (0..14), the
/// garage vehicle (0..4), and how it stands (`result` "" while it runs, then "completed" or
/// "failed"; `seconds` driven so far). Empty outside a gameplay level that has started.
struct PlayedLevel {
  int level = 0, car = 0;
  AutopilotStatus status;
  vehiclekit::VehicleController* vehicle = nullptr;  ///< the player's; null if it has none
};
std::optional<PlayedLevel> playedLevel(eng::Engine& engine);
/// Listens to the gameplay levels played on `engine`: `started` on a level's first frame (once
/// playedLevel() answers), `ended` as its completion or failure begins, and `gearRequested` with
/// each gear request (0 drive, 1 reverse, 2 park) on its gear button before it is applied, whoever
/// made it (a press, the pause panel's resume, the autopilot). Replaces earlier listeners; empty
/// functions remove them.
void listenToRuns(eng::Engine& engine, std::function<void()> started, std::function<void()> ended,
                  std::function<void(int gear)> gearRequested);
/// Makes a gear request on the active scene's gear button as a press would; false without one.
bool requestGear(eng::Engine& engine, int gear);

}  // namespace game
