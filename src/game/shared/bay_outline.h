/// Where the level's parking bay lies on screen and in the world: the top face of the finish pad's
/// box. The views that frame the bay, the pointers that show the way to it and the minimap read
/// it. Pure functions of the scene as it stands; main thread.
#pragma once

#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/ui.h"

namespace eng {
class Camera;
class Engine;
}  // namespace eng

namespace game {

class FinishPad;

struct BayOutline {
  std::array<glm::vec3, 4> corners;  ///< the top face, in order round its rim (world)
  glm::vec3 centre{0.f};
  glm::vec3 along{0.f, 0.f, 1.f};  ///< unit, level: the bay's length, from its way in
};

/// The outline of `pad`: its object's BoxCollider (a unit box without one), in the world.
BayOutline bayOutline(const FinishPad& pad);

/// The first finish pad that is active in the hierarchy, of the active scene; null when none.
/// It searches the whole scene: keep the answer (a Ref) rather than asking every frame.
FinishPad* findFinishPad(eng::Engine& engine);

/// The outline as `camera` shows it on a screen of `screen` pixels: the rectangle round its
/// projected corners (window pixels, origin bottom-left), not clipped to the screen. `inFront` is
/// false when a corner lies behind the camera, and the rectangle then means nothing.
struct BayOnScreen {
  eng::UiRect rect;
  bool inFront = false;
};
BayOnScreen bayOnScreen(const BayOutline& bay, const eng::Camera& camera, glm::vec2 screen);

}  // namespace game
