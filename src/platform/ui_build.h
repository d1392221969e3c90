/// Building widget trees from code: rect objects placed by anchors, images, texts and buttons
/// with a caption. For overlays made at run time (ads, the debug console); scenes describe their
/// panels as data instead. Main thread only; the objects belong to the parent's scene.
#pragma once

#include <glm/vec2.hpp>
#include <string>

#include "platform/color.h"
#include "platform/ui.h"

namespace eng::ui {

/// Where a rect sits in its parent (see RectTransform).
struct Box {
  glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.f}, size{100.f};
};

/// Pinned at one anchor point, its pivot there unless given.
Box at(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
Box at(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 pivot);
/// Stretched between two anchors, with insets from the left, right, bottom and top.
Box span(glm::vec2 anchorMin, glm::vec2 anchorMax, float left = 0, float right = 0,
         float bottom = 0, float top = 0);

/// A root object with a canvas of `reference` units that follows the screen height.
GameObject* canvas(Scene& scene, std::string name, glm::vec2 reference, int sortOrder);
GameObject* node(GameObject& parent, std::string name, const Box& box);
/// An Image on `object`; sprite as Image names them ("none", "rounded", "circle").
Image* paint(GameObject& object, Color color, const char* sprite = "rounded");
Text* write(GameObject& parent, std::string name, const Box& box, std::string text, int fontSize,
            TextAlignment alignment, Color color, bool bold = false);
/// A button of `color` with a centred caption.
Button* button(GameObject& parent, std::string name, const Box& box, const char* sprite,
               Color color, std::string caption, int fontSize, Color ink);

}  // namespace eng::ui
