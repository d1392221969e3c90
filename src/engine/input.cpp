/*
 * Keeps the input state that a frame reads. Held state lasts until the writer changes it, while
 * presses, releases and pointer movement last until endFrame() clears them, so the host writes
 * through InputWriter between frames.
 */
#include "platform/input.h"

#include "platform/host/engine_host.h"

namespace eng {

namespace {
constexpr float kPointerAxisScale = 0.1f;  // axis units per pixel of pointer movement
}

float Input::axis(const std::string& name) const {
  if (heldByOverlay_) return 0.f;
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.f : it->second;
}

void Input::endFrame() {
  pressed_ = released_ = false;
  keysPressed_.clear();
  axes_["Mouse X"] = 0.f;
  axes_["Mouse Y"] = 0.f;
}

void InputWriter::setPointer(glm::vec2 position, bool held) {
  Input& in = input_;
  // Adds up, so several moves before one frame count together: 20 pixels and then 10 give 3.0 axis
  // units.
  in.axes_["Mouse X"] += (position.x - in.pointer_.x) * kPointerAxisScale;
  in.axes_["Mouse Y"] += (position.y - in.pointer_.y) * kPointerAxisScale;
  in.pointer_ = position;
  in.present_ = true;
  if (held && !in.held_) in.pressed_ = true;
  if (!held && in.held_) in.released_ = true;
  in.held_ = held;
}

void InputWriter::setAxis(const std::string& name, float value) {
  input_.axes_[name] = value;
}

void InputWriter::setKey(const std::string& name, bool down) {
  Input& in = input_;
  // Only the change from up to down counts, so a repeated down for a held key is no new press.
  if (down && !in.keys_.count(name)) in.keysPressed_.insert(name);
  if (down)
    in.keys_.insert(name);
  else
    in.keys_.erase(name);
}

void InputWriter::setAcceleration(glm::vec3 a) {
  input_.acceleration_ = a;
}

}  // namespace eng
