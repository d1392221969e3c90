/// The gameplay folder's part of game::install: its components, registered under the names scene
/// files use, and the "GamePlay" scene, assembled from its scene file and the level files.
#pragma once

namespace eng {
class Engine;
class Registry;
}  // namespace eng

namespace game::gameplay {

void registerComponents(eng::Registry& registry);
/// registerComponents, then what the folder creates.
void install(eng::Engine& engine);

}  // namespace game::gameplay
