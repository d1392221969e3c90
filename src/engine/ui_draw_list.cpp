/*
 * Turns a solved UI layout into a flat list of image quads and text runs. Both entry points pick
 * the scenes, solve the layout and hand it to one shared conversion, which keeps the layout's draw
 * order.
 */
#include "platform/host/ui_draw_list.h"

#include <array>

#include "engine/ui_layout.h"
#include "platform/engine.h"

namespace eng {
namespace {

UiDrawList fromLayout(const UiLayout& layout, int w, int h) {
  UiDrawList list;
  list.screenWidth = w;
  list.screenHeight = h;
  // Only a first guess at the size: a node may add no item or several.
  list.items.reserve(layout.nodes.size());
  for (const UiNode& node : layout.nodes) {
    // Skips this object alone; its children are nodes of their own.
    if (node.rect.empty() || node.clip.empty()) continue;
    GameObject& o = *node.object;
    // Graphics of one object draw in component order.
    for (auto& c : o.components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || !g->enabled()) continue;
      if (auto* image = dynamic_cast<Image*>(g)) {
        const auto* rt = o.getComponent<RectTransform>();
        list.items.push_back(UiQuad{node.rect, node.clip, image->drawColor(), image->sprite(),
                                    image->fillMethod(), image->fillAmount(), image->fillOrigin(),
                                    image->fillClockwise(), image->rotation(),
                                    rt ? rt->pivot() : glm::vec2(0.5f), o.handle()});
      } else if (auto* text = dynamic_cast<Text*>(g)) {
        if (text->text().empty()) continue;
        // Font size and outline width are in reference units, so a size of 20 at scale 1.5 becomes
        // 30 pixels.
        list.items.push_back(UiTextRun{
            node.rect, node.clip, text->text(), static_cast<float>(text->fontSize()) * node.scale,
            text->alignment(), text->drawColor(), text->bold(), text->outlineColor(),
            text->outlineWidth() * node.scale, o.handle()});
      }
    }
  }
  return list;
}

}  // namespace

UiDrawList buildUiDrawList(Scene& scene, int screenWidth, int screenHeight) {
  std::array<Scene*, 1> scenes{&scene};
  return fromLayout(solveUiLayout(scenes, {screenWidth, screenHeight}), screenWidth, screenHeight);
}

UiDrawList buildUiDrawList(Engine& engine, int screenWidth, int screenHeight) {
  // At equal sort order the persistent scene draws over the active one; uiScenes in the input code
  // uses the same order, so hits match what is drawn.
  std::array<Scene*, 2> scenes{&engine.scenes().active(), &engine.scenes().persistent()};
  return fromLayout(solveUiLayout(scenes, {screenWidth, screenHeight}), screenWidth, screenHeight);
}

}  // namespace eng
