/// Player input for one frame: every pointer (the mouse and each finger on the screen), named
/// axes, keys and gamepad buttons, the actions bound to them, the device acceleration, and which
/// device the player used last. Game code reads it; the host writes it between frames through
/// InputWriter (platform/host/engine_host.h), and the frame function clears its per-frame edges
/// once the frame has run. While a full-screen view of a service (an ad) holds it, the game reads
/// no input at all; only the UI event system, which drives that view's buttons, still sees the
/// pointers. docs/input.md has the whole model. Main thread only.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_bindings.h"

namespace eng {

class Engine;

/// What the player touched last, for the hints a screen shows: key names, gamepad buttons or
/// none (touch). The mouse counts as the keyboard's.
enum class InputDevice { Keyboard, Gamepad, Touch };

using PointerId = std::int64_t;

/// One pointer in one frame. A finger is one from the frame it touches down to the frame it
/// lifts (released is set there, held is not); the mouse stays one once it has moved.
struct Pointer {
  static constexpr PointerId kMouse = 0;  ///< fingers count up from 1; an id is never reused
  PointerId id = kMouse;
  glm::vec2 position{0.f};  ///< window pixels, origin bottom-left (the UI's convention)
  glm::vec2 moved{0.f};     ///< how far it moved in this frame's input
  bool held = false;
  bool pressed = false;   ///< went down this frame
  bool released = false;  ///< went up this frame
  /// Went down on a UI graphic (the UI event system's hit test), which then owns it: it drags no
  /// camera ("Mouse X") until it lifts.
  bool onUi = false;
};

/// A rumble the game asked for, as the host hands it to the gamepads.
struct RumbleRequest {
  float strength = 0.f;  ///< 0..1
  float seconds = 0.f;
};

class Input {
 public:
  /// Every pointer of this frame, in the order they first appeared; none while a view holds the
  /// input. The references last until the host's next write.
  const std::vector<Pointer>& pointers() const { return heldByOverlay_ ? kNone : pointers_; }

  /// The main pointer, as a one-pointer screen reads it: the first pointer down until it lifts;
  /// with none down, the mouse where it hovers. Later fingers never take over a press under way.
  glm::vec2 pointerPosition() const { return primary_.position; }
  bool pointerHeld() const { return primary_.held && !heldByOverlay_; }
  bool pointerPressed() const { return primary_.pressed && !heldByOverlay_; }    ///< this frame
  bool pointerReleased() const { return primary_.released && !heldByOverlay_; }  ///< this frame
  /// False until a mouse or finger first reports a position: a headless run without pointer
  /// input has no pointer at all, rather than one resting in the corner.
  bool pointerPresent() const { return present_; }

  /// "Mouse X", "Mouse Y": the drag of the frame, from the pointers no UI graphic owns.
  /// "Horizontal" (steer -1..1), "Vertical" (throttle 0..1 / brake -1..0), "Handbrake" (0..1):
  /// what the host wrote (a stick, a script) plus the held keys of the actions bound to the axis,
  /// clamped to -1..1. Unknown names read 0.
  float axis(const std::string& name) const;
  /// Key names are lower-case SDL-style names: "f", "space", "left", "escape"; gamepad buttons
  /// read as keys too ("pad a", "pad start").
  bool key(const std::string& name) const { return !heldByOverlay_ && keys_.count(name) > 0; }
  /// Went down this frame and no control has acted on the press yet (consumeKeyPress).
  bool keyPressed(const std::string& name) const {
    return !heldByOverlay_ && keysPressed_.count(name) > 0;
  }
  /// A control has acted on this frame's press of `name`: keyPressed() reads false for it for the
  /// rest of the frame, so one press works one control even where two controls share a key (pause
  /// and resume, the focus and a shortcut). The key stays held.
  void consumeKeyPress(const std::string& name) { keysPressed_.erase(name); }
  /// Every key and button that went down this frame unconsumed, by name: what a screen that
  /// waits for "any key" reads.
  const std::set<std::string>& keysPressed() const {
    return heldByOverlay_ ? kNoKeys : keysPressed_;
  }

  /// A key or button bound to the action is held / went down this frame unconsumed.
  bool actionHeld(std::string_view action) const;
  bool actionPressed(std::string_view action) const;
  /// consumeKeyPress for every key and button bound to the action.
  void consumeActionPress(std::string_view action);
  InputBindings& bindings() { return bindings_; }
  const InputBindings& bindings() const { return bindings_; }

  /// Device acceleration in g, as a phone reports it (x sideways for tilt steering), tilted
  /// further by the keys of the actions bound to the "Tilt" axis; lying flat while an overlay
  /// holds the input.
  glm::vec3 acceleration() const;

  /// The device of the player's last press or movement; the keyboard until any.
  InputDevice lastDevice() const { return lastDevice_; }

  /// Asks every gamepad that can to rumble at `strength` (0..1) for `seconds`; a stronger or
  /// longer request in the same frame wins. Nothing happens without such a pad.
  void rumble(float strength, float seconds);

  /// The pointers as the UI event system reads them: the same whether or not a view holds the
  /// input.
  const std::vector<Pointer>& uiPointers() const { return pointers_; }

 private:
  friend class InputWriter;
  friend class InputHold;
  friend class Engine;
  friend void uiProcessInput(Engine& engine);
  /// Clears the per-frame edges (pressed, released, key presses, drag) and forgets lifted
  /// fingers; the frame function's last step.
  void endFrame();
  /// The UI event system's mark on a pointer that went down on a graphic.
  void setOnUi(PointerId id);
  Pointer& pointerSlot(PointerId id);
  float boundAxis(std::string_view name) const;

  static inline const std::vector<Pointer> kNone{};
  static inline const std::set<std::string> kNoKeys{};
  std::vector<Pointer> pointers_;
  Pointer primary_;
  bool present_ = false;
  std::map<std::string, float> axes_;
  std::set<std::string> keys_, keysPressed_;
  InputBindings bindings_;
  static constexpr glm::vec3 kFlat{0.f, 0.f, -1.f};
  glm::vec3 acceleration_ = kFlat;
  InputDevice lastDevice_ = InputDevice::Keyboard;
  RumbleRequest rumble_;
  bool heldByOverlay_ = false;
};

}  // namespace eng
