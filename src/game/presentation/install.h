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

/// Makes camera view `view` of the scene's CamManager live (from its default view, switching as
/// the camera button does); false when the scene has no manager. Call after the first frame.
bool selectView(eng::Engine& engine, int view);

}  // namespace game::presentation
