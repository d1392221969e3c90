/// The presentation folder's entry: registers the camera rigs, the animated props and the audio
/// manager under the names scene files use. Call once per engine, before scenes load.
#pragma once

namespace eng {
class Engine;
}

namespace game::presentation {

void install(eng::Engine& engine);

}  // namespace game::presentation
