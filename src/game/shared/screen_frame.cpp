/*
 * Solves a frame's rect when the screen size changes and otherwise returns the stored one.
 */
#include "game/shared/screen_frame.h"

#include "platform/object.h"

const eng::UiRect& ScreenFrame::rect(const eng::Ref<eng::GameObject>& frame, glm::ivec2 screen) {
  if (screen != screen_) {
    screen_ = screen;
    eng::GameObject* f = frame.get();
    rect_ = f ? eng::uiScreenRect(*f, screen) : eng::UiRect{};
    // A missing frame also ends up here.
    if (rect_.empty()) rect_ = {{0.f, 0.f}, glm::vec2(screen)};
  }
  return rect_;
}
