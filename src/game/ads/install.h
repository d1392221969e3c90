/// The ads folder's part of game::install: its components, registered under the names scene
/// files use, and what lives for the run in the scene that survives loads: the ads manager, and
/// the debug console when the settings switch it on.
#pragma once

namespace eng {
class Engine;
class Registry;
}  // namespace eng

namespace game::ads {

void registerComponents(eng::Registry& registry);
/// registerComponents, then what the folder creates.
void install(eng::Engine& engine);

}  // namespace game::ads
