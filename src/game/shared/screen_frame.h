/// ScreenFrame: where a UI rect (the part of the screen that the driving controls leave free)
/// lies on the screen, for the views that frame the bay in it and the arrow that runs round it. The
/// rect is solved again only when the screen's size changes: solving the layout costs what a
/// headless frame saves.
#pragma once

#include <glm/vec2.hpp>

#include "platform/handle.h"
#include "platform/ui.h"

namespace eng {
class GameObject;
}

class ScreenFrame {
 public:
  /// The rect of `frame` on a screen of `screen` pixels; the whole screen without a frame or when
  /// the frame is not laid out.
  const eng::UiRect& rect(const eng::Ref<eng::GameObject>& frame, glm::ivec2 screen);

 private:
  glm::ivec2 screen_{0};
  eng::UiRect rect_;
};
