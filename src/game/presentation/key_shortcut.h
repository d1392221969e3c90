/// KeyShortcut: clicks the Button or Toggle on its own object when a key or gamepad button of its
/// action goes down (the player's bindings, Input::bindings), as the pointer would (nothing
/// happens while the widget is inactive or not interactable), so every on-screen control can also
/// be reached from the keyboard or a gamepad. A press clicks one control only: the shortcut that
/// clicks with it consumes it, so another shortcut (or the focus) on the same key sees nothing in
/// that frame. Its hint shows the action's key for the device the player used last. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class Input;
class Text;
}  // namespace eng

class KeyShortcut : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<KeyShortcut>& t);

  std::string action;             ///< a bound action's name ("Park"); empty: none
  std::vector<std::string> keys;  ///< fixed key names besides the action's, never rebound
  /// Shows the action's first key ("P") after keyboard or mouse input, its first gamepad button
  /// ("RB") after pad input, and nothing after touch, which needs no hint.
  eng::Ref<eng::Text> hint;

 protected:
  void start() override;
  void update() override;

 private:
  void showHint(const eng::Input& input);
};
