#include "platform/input.h"

namespace eng {

namespace {
constexpr float kPointerAxisScale = 0.1f;  // axis units per pixel of pointer movement
}

float Input::axis(const std::string& name) const {
  if (heldByOverlay_) return 0.f;
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.f : it->second;
}

void Input::beginFrame() {
  pressed_ = released_ = false;
  keysPressed_.clear();
  axes_["Mouse X"] = 0.f;
  axes_["Mouse Y"] = 0.f;
}

void Input::setPointer(glm::vec2 position, bool held) {
  axes_["Mouse X"] += (position.x - pointer_.x) * kPointerAxisScale;
  axes_["Mouse Y"] += (position.y - pointer_.y) * kPointerAxisScale;
  pointer_ = position;
  if (held && !held_) pressed_ = true;
  if (!held && held_) released_ = true;
  held_ = held;
}

void Input::setKey(const std::string& name, bool down) {
  if (down && !keys_.count(name)) keysPressed_.insert(name);
  if (down)
    keys_.insert(name);
  else
    keys_.erase(name);
}

}  // namespace eng
