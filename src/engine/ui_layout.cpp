// Layout solve: reference-unit rects from anchors, mapped to window pixels through the canvas
// scale and the transform scales of the chain.

#include "engine/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/object.h"
#include "platform/scene.h"

namespace eng {
namespace {

// A point in an object's local (reference-unit) space maps to pixels as origin + scale * p.
struct Frame {
  glm::vec2 origin{0.f};
  glm::vec2 scale{1.f};
  glm::vec2 apply(glm::vec2 p) const { return origin + scale * p; }
};

UiRect intersect(const UiRect& a, const UiRect& b) {
  UiRect r{glm::max(a.min, b.min), glm::min(a.max, b.max)};
  r.max = glm::max(r.max, r.min);  // disjoint rects give an empty one, not an inverted one
  return r;
}

// Walks one canvas subtree at a time, appending to the caller's layout. layoutCanvas starts the
// walk, then visit and layoutObject call each other down the tree, passing on the local rect,
// frame and clip.
class Solver {
 public:
  explicit Solver(UiLayout& out) : out_(out) {}

  void layoutObject(GameObject& o, const UiRect& parentLocal, const Frame& parentFrame,
                    const UiRect& clip) {
    RectTransform* rt = o.getComponent<RectTransform>();
    // Without a RectTransform an object takes its parent's whole rect and scales about the centre.
    UiRect local = rt ? solveRect(parentLocal, *rt) : parentLocal;
    glm::vec2 pivot = rt ? local.min + local.size() * rt->pivot() : local.center();
    glm::vec3 s3 = o.transform().localScale();
    // With scale 2, pivot 50 and an identity parent frame, the origin is (1 - 2) * 50 = -50, so
    // the pivot stays put: -50 + 2 * 50 = 50.
    glm::vec2 s{s3.x, s3.y};
    // Scaling about the pivot: q -> s * q + (1 - s) * pivot, then the parent's frame.
    Frame frame{parentFrame.apply((glm::vec2(1.f) - s) * pivot), parentFrame.scale * s};
    visit(o, local, frame, clip, rt && rt->clipChildren());
  }

  void layoutCanvas(GameObject& o, const Canvas& canvas, glm::ivec2 screen) {
    float scale = canvas.scaleFactor(screen.x, screen.y);
    glm::vec2 px(static_cast<float>(screen.x), static_cast<float>(screen.y));
    UiRect screenRect{{0.f, 0.f}, px};
    // Dividing by the scale keeps the root rect filling the window: 1920 pixels at scale 2 are 960
    // units, which the frame maps back to 1920.
    UiRect local{{0.f, 0.f}, px / scale};
    RectTransform* rt = o.getComponent<RectTransform>();
    visit(o, local, Frame{{0.f, 0.f}, {scale, scale}}, screenRect, rt && rt->clipChildren());
  }

 private:
  void visit(GameObject& o, const UiRect& local, const Frame& frame, const UiRect& clip,
             bool clipChildren) {
    glm::vec2 a = frame.apply(local.min), b = frame.apply(local.max);
    // A negative transform scale swaps the corners, so they are sorted again to keep min below
    // max.
    UiRect rect{glm::min(a, b), glm::max(a, b)};
    // Added before the children are visited, since drawing and hitTest rely on parents preceding
    // them. The node keeps the incoming clip; its own clipping narrows only its descendants.
    out_.nodes.push_back({&o, rect, clip, std::abs(frame.scale.y)});
    UiRect childClip = clipChildren ? intersect(clip, rect) : clip;
    for (GameObject* child : o.transform().children())
      if (child->activeSelf()) layoutObject(*child, local, frame, childClip);
  }

  UiLayout& out_;
};

struct CanvasRoot {
  GameObject* object;
  const Canvas* canvas;
};

// The outermost enabled canvases of a subtree; inactive branches hold no visible UI.
void collectCanvases(GameObject& o, std::vector<CanvasRoot>& out) {
  if (!o.activeSelf()) return;
  // The search stops at the first canvas on a branch. A canvas nested in an enabled one is laid
  // out as a plain object, its sortOrder unused; under a disabled one it is dropped too.
  if (Canvas* c = o.getComponent<Canvas>()) {
    if (c->enabled()) out.push_back({&o, c});
    return;
  }
  for (GameObject* child : o.transform().children()) collectCanvases(*child, out);
}

}  // namespace

// With a parent spanning 0 to 100, both anchors and the pivot at 0.5, sizeDelta 40 and position
// 10, the pivot lands at 60 and the rect spans 40 to 80. Anchors 0 and 1 with sizeDelta -20 and
// position 0 stretch instead, giving 10 to 90.
UiRect solveRect(const UiRect& parent, const RectTransform& rt) {
  glm::vec2 size = parent.size();
  glm::vec2 anchorMin = parent.min + size * rt.anchorMin();
  glm::vec2 anchorMax = parent.min + size * rt.anchorMax();
  glm::vec2 own = anchorMax - anchorMin + rt.sizeDelta();
  glm::vec2 pivot = anchorMin + (anchorMax - anchorMin) * rt.pivot() + rt.anchoredPosition();
  glm::vec2 min = pivot - own * rt.pivot();
  return {min, min + own};
}

UiLayout solveUiLayout(std::span<Scene* const> scenes, glm::ivec2 screen) {
  UiLayout layout;
  if (screen.x <= 0 || screen.y <= 0) return layout;
  std::vector<CanvasRoot> canvases;
  for (Scene* scene : scenes)
    if (scene)
      for (GameObject* root : scene->roots()) collectCanvases(*root, canvases);
  // Stability matters: canvases with equal sortOrder must keep the scene and hierarchy order they
  // were collected in.
  std::stable_sort(canvases.begin(), canvases.end(), [](const CanvasRoot& a, const CanvasRoot& b) {
    return a.canvas->sortOrder() < b.canvas->sortOrder();
  });
  Solver solver(layout);
  for (const CanvasRoot& c : canvases) solver.layoutCanvas(*c.object, *c.canvas, screen);
  return layout;
}

const UiNode* UiLayout::find(const GameObject* object) const {
  // The index is built once and not refreshed, so nodes must be complete before the first call.
  if (index_.empty() && !nodes.empty()) {
    index_.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) index_[nodes[i].object] = i;
  }
  auto it = index_.find(object);
  return it == index_.end() ? nullptr : &nodes[it->second];
}

const UiNode* UiLayout::hitTest(glm::vec2 p) const {
  // Runs from last drawn to first, so the topmost match wins; nodes without an enabled
  // raycast-target graphic let the point through to those below.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (!it->rect.contains(p) || !it->clip.contains(p)) continue;
    for (auto& c : it->object->components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget() && g->enabled())
        return &*it;
  }
  return nullptr;
}

}  // namespace eng
