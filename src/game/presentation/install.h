/// The presentation folder's part of the game's installation: the camera rigs, the animated props
/// and the audio manager, registered under the names scene files use.
#pragma once

namespace eng {
class Engine;
class Registry;
}  // namespace eng

namespace game::presentation {

void registerComponents(eng::Registry& registry);
/// registerComponents; the folder creates nothing else.
void install(eng::Engine& engine);

}  // namespace game::presentation
