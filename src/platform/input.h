/// Player input for one frame: the pointer (mouse, or the first touch), named axes, keys and the
/// device acceleration. Game code reads it; the host writes it between frames through InputWriter
/// (platform/host/engine_host.h), and the frame function clears its per-frame edges once the frame
/// has run. While a full-screen view of a service (an ad) holds it, the game reads no input at all;
/// only the UI event system, which drives that view's buttons, still sees the pointer. Main thread
/// only.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <set>
#include <string>

namespace eng {

class Input {
 public:
  /// Pointer position in window pixels, origin bottom-left (the UI's convention).
  glm::vec2 pointerPosition() const { return pointer_; }
  bool pointerHeld() const { return held_ && !heldByOverlay_; }
  bool pointerPressed() const { return pressed_ && !heldByOverlay_; }    ///< went down this frame
  bool pointerReleased() const { return released_ && !heldByOverlay_; }  ///< went up this frame
  /// False until a mouse or finger first reports a position: a headless run without pointer
  /// input has no pointer at all, rather than one resting in the corner.
  bool pointerPresent() const { return present_; }

  /// "Mouse X", "Mouse Y" (drag of the frame), "Horizontal" (steer -1..1), "Vertical"
  /// (throttle 0..1 / brake -1..0), "Handbrake" (0..1). Unknown names read 0.
  float axis(const std::string& name) const;
  /// Key names are lower-case SDL-style names: "f", "space", "left", "escape".
  bool key(const std::string& name) const { return !heldByOverlay_ && keys_.count(name) > 0; }
  /// Went down this frame and no control has acted on the press yet (consumeKeyPress).
  bool keyPressed(const std::string& name) const {
    return !heldByOverlay_ && keysPressed_.count(name) > 0;
  }
  /// A control has acted on this frame's press of `name`: keyPressed() reads false for it for the
  /// rest of the frame, so one press works one control even where two controls share a key (pause
  /// and resume, the focus and a shortcut). The key stays held.
  void consumeKeyPress(const std::string& name) { keysPressed_.erase(name); }
  /// Device acceleration in g, as a phone reports it (x sideways for tilt steering); lying flat
  /// while an overlay holds the input.
  glm::vec3 acceleration() const { return heldByOverlay_ ? kFlat : acceleration_; }

  /// The pointer as the UI event system reads it: the same whether or not a view holds the input.
  struct Pointer {
    glm::vec2 position;
    bool held, pressed, released;
  };
  Pointer uiPointer() const { return {pointer_, held_, pressed_, released_}; }

 private:
  friend class InputWriter;
  friend class InputHold;
  friend class Engine;
  /// Clears the per-frame edges (pressed, released, key presses, drag); the frame function's last
  /// step.
  void endFrame();

  glm::vec2 pointer_{0.f};
  bool held_ = false, pressed_ = false, released_ = false, present_ = false;
  std::map<std::string, float> axes_;
  std::set<std::string> keys_, keysPressed_;
  static constexpr glm::vec3 kFlat{0.f, 0.f, -1.f};
  glm::vec3 acceleration_ = kFlat;
  bool heldByOverlay_ = false;
};

}  // namespace eng
