/// The ads folder's part of the game's start: registers its components under the names scene
/// files use and creates the long-lived AdsManager (and the debug console when the settings
/// switch it on) in the scene that survives loads.
#pragma once

namespace eng {
class Engine;
class Registry;
}  // namespace eng

namespace game::ads {

void install(eng::Engine& engine);
/// The registration part alone, for tests that create their own AdsManager.
void registerComponents(eng::Registry& registry);

}  // namespace game::ads
