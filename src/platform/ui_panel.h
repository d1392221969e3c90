/// UiPanel marks a menu panel for keyboard and gamepad navigation (its back button and first
/// widget; docs/ui.md) and lets scene events show or hide it. Main thread only; the Refs are
/// generation-checked.
#pragma once

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace eng {

class UiPanel : public Component {
 public:
  /// What Escape or B presses while this panel is the topmost one shown; null: nothing.
  Ref<Button> backButton;
  /// Where the focus goes when the panel comes up under keyboard or gamepad use; null: the
  /// uppermost, then leftmost reachable widget.
  Ref<Selectable> firstSelected;

  /// Event operations: switch the panel's object on or off.
  void Show();
  void Hide();

  static void reflect(TypeBuilder<UiPanel>& b);
};

}  // namespace eng
