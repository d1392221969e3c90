/*
 * Turns the host's reports of pointers, keys, axes and tilt into the state a game reads during a
 * frame. InputWriter fills the private state of Input, and the queries combine it with the key
 * bindings. endFrame then clears what lasts one frame (presses, releases, pointer movement), while
 * held keys and the other axes stay until the host writes them again. While heldByOverlay_ is set,
 * the action, axis and acceleration queries answer as if nothing were touched, though the writer
 * goes on recording.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "platform/host/engine_host.h"

namespace eng {

namespace {
constexpr float kPointerAxisScale = 0.1f;  // axis units per pixel of pointer movement
constexpr float kTiltKeyG = 0.5f;          // a held tilt key leans the "phone" by 30 degrees
constexpr std::string_view kTiltAxis = "Tilt";

template <class Set>
bool anyIn(const Set& set, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return set.count(n); });
}
}  // namespace

bool Input::actionHeld(std::string_view action) const {
  const InputBindings::Action* a = bindings_.find(action);
  return a && !heldByOverlay_ && (anyIn(keys_, a->keys) || anyIn(keys_, a->pad));
}

bool Input::actionPressed(std::string_view action) const {
  const InputBindings::Action* a = bindings_.find(action);
  return a && !heldByOverlay_ && (anyIn(keysPressed_, a->keys) || anyIn(keysPressed_, a->pad));
}

// Erases the key names themselves, so another action sharing one of these keys loses its press for
// this frame too; actionHeld is unaffected.
void Input::consumeActionPress(std::string_view action) {
  if (const InputBindings::Action* a = bindings_.find(action))
    for (const auto* names : {&a->keys, &a->pad})
      for (const std::string& n : *names) keysPressed_.erase(n);
}

// The held keys' share of an axis; NAN when no action moves it, so that a host's value is read as
// it was written.
float Input::boundAxis(std::string_view name) const {
  // One matching action is enough to make the sum 0, even with no key down; held keys of values -1
  // and 1 also cancel to 0.
  float sum = NAN;
  for (const InputBindings::Action& a : bindings_.actions()) {
    if (a.axis != name) continue;
    if (std::isnan(sum)) sum = 0.f;
    if (anyIn(keys_, a.keys) || anyIn(keys_, a.pad)) sum += a.axisValue;
  }
  return sum;
}

float Input::axis(const std::string& name) const {
  if (heldByOverlay_) return 0.f;
  auto it = axes_.find(name);
  float value = it == axes_.end() ? 0.f : it->second;
  if (name == "Mouse X" || name == "Mouse Y") {
    const int c = name == "Mouse X" ? 0 : 1;
    for (const Pointer& p : pointers_)
      if (!p.onUi) value += p.moved[c] * kPointerAxisScale;
    return value;
  }
  const float keys = boundAxis(name);
  return std::isnan(keys) ? value : std::clamp(value + keys, -1.f, 1.f);
}

glm::vec3 Input::acceleration() const {
  if (heldByOverlay_) return kFlat;
  // With opposite tilt keys held, the sum is 0 and the host's own reading is returned.
  const float keys = boundAxis(kTiltAxis);
  if (std::isnan(keys) || keys == 0.f) return acceleration_;
  // A phone lying face up reads (0, 0, -1) g; tilting it sideways moves gravity into x.
  const float t = std::clamp(acceleration_.x + keys * kTiltKeyG, -1.f, 1.f);
  // From a reading with x at 0, one key of value 1 gives t = 0.5 and z = -0.866, a vector of
  // length 1. The clamp above keeps the root's argument from going negative.
  return {t, 0.f, -std::sqrt(1.f - t * t)};
}

void Input::rumble(float strength, float seconds) {
  if (!std::isfinite(strength) || !std::isfinite(seconds) || strength <= 0.f || seconds <= 0.f)
    return;
  // Requests made before the host takes them merge by the larger of each part: 0.2 for 1 second
  // and 0.8 for 0.1 seconds become 0.8 for 1 second.
  rumble_.strength = std::max(rumble_.strength, std::min(strength, 1.f));
  rumble_.seconds = std::max(rumble_.seconds, seconds);
}

void Input::endFrame() {
  // primary_ is a copy of a pointer, so its edges need clearing apart from the list's.
  primary_.pressed = primary_.released = false;
  primary_.moved = glm::vec2(0.f);
  // A lifted touch stays listed for the frame that shows its release. The mouse stays listed while
  // not held, so its next report has a position to move from.
  std::erase_if(pointers_, [](const Pointer& p) { return p.id != Pointer::kMouse && !p.held; });
  for (Pointer& p : pointers_) {
    p.pressed = p.released = false;
    p.moved = glm::vec2(0.f);
    // Kept until the release has been seen, so a drag that began on the UI does not turn the mouse
    // axes halfway through.
    if (!p.held) p.onUi = false;
  }
  keysPressed_.clear();
  axes_["Mouse X"] = 0.f;
  axes_["Mouse Y"] = 0.f;
}

void Input::setOnUi(PointerId id) {
  for (Pointer& p : pointers_)
    if (p.id == id) p.onUi = true;
}

Pointer& Input::pointerSlot(PointerId id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return p;
  Pointer& p = pointers_.emplace_back();
  p.id = id;
  return p;
}

void InputWriter::writePointer(PointerId id, glm::vec2 position, bool held, InputDevice device) {
  Input& in = input_;
  // Must be asked before pointerSlot, which adds the missing pointer.
  const bool known = std::any_of(in.pointers_.begin(), in.pointers_.end(),
                                 [id](const Pointer& p) { return p.id == id; });
  Pointer& p = in.pointerSlot(id);
  // A first report has nothing to have moved from.
  if (known) p.moved += position - p.position;
  const bool wasHeld = p.held;
  // A report that changes nothing leaves the device alone, so a resting mouse does not take over
  // from a gamepad in use.
  if (!known || position != p.position || held != wasHeld) in.lastDevice_ = device;
  p.position = position;
  if (held && !wasHeld) p.pressed = true;
  if (!held && wasHeld) p.released = true;
  p.held = held;
  in.present_ = true;
  // The main pointer goes to a press, or to the hovering mouse, only while no press holds it.
  if (in.primary_.id == id || (!in.primary_.held && !wasHeld)) in.primary_ = p;
}

void InputWriter::setPointer(glm::vec2 position, bool held) {
  writePointer(Pointer::kMouse, position, held, InputDevice::Keyboard);
}

void InputWriter::setTouch(PointerId id, glm::vec2 position, bool held) {
  writePointer(id, position, held, InputDevice::Touch);
}

void InputWriter::setAxis(const std::string& name, float value) {
  input_.axes_[name] = value;
}

void InputWriter::setKey(const std::string& name, bool down) {
  Input& in = input_;
  // A repeated down report is no new press. Letting go leaves the press recorded, so a tap that
  // fits between two frames is still seen.
  if (down && !in.keys_.count(name)) {
    in.keysPressed_.insert(name);
    in.lastDevice_ = isPadKey(name) ? InputDevice::Gamepad : InputDevice::Keyboard;
  }
  if (down)
    in.keys_.insert(name);
  else
    in.keys_.erase(name);
}

void InputWriter::setAcceleration(glm::vec3 a) {
  input_.acceleration_ = a;
}

RumbleRequest InputWriter::takeRumble() {
  RumbleRequest r = input_.rumble_;
  input_.rumble_ = {};
  return r;
}

}  // namespace eng
