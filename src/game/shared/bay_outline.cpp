/*
 * Derives the bay's top face from the finish pad's transform and box size, finds the active pad,
 * and bounds the projected corners on screen. Nothing is kept between calls.
 */
#include "game/shared/bay_outline.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "game/shared/gameplay_roles.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace game {

BayOutline bayOutline(const FinishPad& pad) {
  const eng::Transform& t = pad.gameObject().transform();
  const auto* box = pad.gameObject().getComponent<eng::BoxCollider>();
  const glm::vec3 half = (box ? box->size() : glm::vec3(1.f)) * 0.5f;
  BayOutline out;
  const glm::vec2 rim[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  // Corners are built in the pad's local space, at the box's top, and then carried into the world
  // by its transform.
  for (int i = 0; i < 4; ++i)
    out.corners[i] = t.transformPoint({rim[i].x * half.x, half.y, rim[i].y * half.z});
  out.centre = t.transformPoint({0.f, half.y, 0.f});
  glm::vec3 along = t.transformDirection({0.f, 0.f, 1.f});
  along.y = 0.f;
  // A pad whose z axis stands vertical has no level direction and keeps the default, +z.
  if (glm::length(along) > 1e-4f) out.along = glm::normalize(along);
  return out;
}

FinishPad* findFinishPad(eng::Engine& engine) {
  for (FinishPad* pad : engine.scene().findObjectsOfType<FinishPad>())
    if (pad->gameObject().activeInHierarchy()) return pad;
  return nullptr;
}

BayOnScreen bayOnScreen(const BayOutline& bay, const eng::Camera& camera, glm::vec2 screen) {
  BayOnScreen out;
  out.inFront = true;
  // Inverted limits, so the first corner replaces both.
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (const glm::vec3& c : bay.corners) {
    const glm::vec3 p = camera.worldToScreenPoint(c, screen);
    // One corner at or behind the camera's plane is enough to spoil the rectangle.
    if (p.z <= 0.f) out.inFront = false;
    lo = glm::min(lo, glm::vec2(p));
    hi = glm::max(hi, glm::vec2(p));
  }
  out.rect = {lo, hi};
  return out;
}

}  // namespace game
