/// The one entry into the game: everything the app includes of src/game. Install once per engine,
/// after the services are provided and before the first scene loads; what it creates lives as
/// long as the engine.
#pragma once

namespace eng {
class Engine;
class Registry;
}  // namespace eng

namespace game {

/// The scene the game starts in when the command line names none.
const char* firstScene();

/// Registers every component of the game under the names scene files use (each folder its own)
/// and creates the long-lived objects: the ads manager and the vehicle adaptations.
void install(eng::Engine& engine);

/// Registers the components only, creating nothing: for tests that set up the rest themselves.
void registerComponents(eng::Registry& registry);

}  // namespace game
