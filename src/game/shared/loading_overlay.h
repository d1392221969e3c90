/// The loading overlays of the menus and the garage: an overlay with a bar covers the screen while
/// a scene loads in the background. A load that fails (the scene manager logs why) must not leave
/// the player under an overlay that never goes.
#pragma once

#include <memory>

namespace eng {
class GameObject;
class SceneLoad;
class Slider;
}  // namespace eng

namespace game {

/// When `load` has failed: forgets it, hides `overlay`, empties `bar` (either may be null, as
/// editor fields may be) and answers true. Otherwise changes nothing and answers false.
bool closeFailedLoad(std::shared_ptr<eng::SceneLoad>& load, eng::GameObject* overlay,
                     eng::Slider* bar);

}  // namespace game
