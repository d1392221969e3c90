/// KeyShortcut: clicks the Button or Toggle on its own object when one of its keys goes down, as
/// the pointer would (nothing happens while the widget is inactive or not interactable), so every
/// on-screen control can also be reached from the keyboard or a gamepad ("pad x", "pad start").
/// A press clicks one control only: the shortcut that clicks with it consumes it, so another
/// shortcut (or the focus) on the same key sees nothing in that frame. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/reflect.h"

class KeyShortcut : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<KeyShortcut>& t);

  std::vector<std::string> keys;  ///< lower-case key names, as the input reports them

 protected:
  void update() override;
};
