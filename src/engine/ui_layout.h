/// The solved layout of the UI: every active object under a root Canvas with its rect and clip in
/// window pixels, in draw order (canvas sortOrder, then scene order, parents before children,
/// earlier siblings before later). The draw list and the hit tests both read this one solve, so
/// what is hit is what is drawn. Every node's object is active in the hierarchy, so its
/// components count as live when enabled. Pointers are valid until the scene next changes.
#pragma once

#include <glm/vec2.hpp>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/ui.h"

namespace eng {

class GameObject;
class Scene;

struct UiNode {
  GameObject* object = nullptr;
  UiRect rect;  ///< the object's own rect
  UiRect clip;  ///< what of the screen may show it (the screen, narrowed by clipping ancestors)
  float scale = 1.f;  ///< pixels per reference unit, including transform scales
};

class UiLayout {
 public:
  std::vector<UiNode> nodes;

  const UiNode* find(const GameObject* object) const;
  /// Topmost node whose raycast-target graphic contains `p` (inside its clip too); null if none.
  const UiNode* hitTest(glm::vec2 p) const;

 private:
  // Built on the first find(): most frames only hit-test and never look an object up.
  mutable std::unordered_map<const GameObject*, std::size_t> index_;
};

/// Solves the UI of `scenes` (drawn in that order at equal sort order) for a screen size.
UiLayout solveUiLayout(std::span<Scene* const> scenes, glm::ivec2 screen);
/// The rect of a RectTransform inside a parent rect, before any transform scale.
UiRect solveRect(const UiRect& parent, const RectTransform& rt);

}  // namespace eng
