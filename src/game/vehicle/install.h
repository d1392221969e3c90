/// The vehicle folder's part of game::install: its components, registered under the names scene
/// files use, and the adaptations of the vehicle package.
#pragma once

namespace eng {
class Engine;
class Registry;
}  // namespace eng

namespace game::vehicle {

void registerComponents(eng::Registry& registry);
/// registerComponents, then what the folder creates.
void install(eng::Engine& engine);

}  // namespace game::vehicle
