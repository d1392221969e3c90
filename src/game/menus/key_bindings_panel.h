/// KeyBindingsPanel: the settings screen that lists every input action with its keys and pad
/// buttons and lets the player bind another. Pressing an action's row opens the `capture` panel;
/// the next key or pad button that goes down becomes the action's own (Escape or B cancels through
/// the capture panel's back button). A key another action already holds is refused, and
/// `message` shows the line that names that action. Reset puts every action back to its
/// defaults. The rows are built from the bindings when the panel first shows, under `rows`.
#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/ui.h"

class KeyBindingsPanel : public eng::Component {
 public:
  KeyBindingsPanel() = default;
  static void reflect(eng::TypeBuilder<KeyBindingsPanel>& t);

  /// Event operations: every action back to the defaults; stop waiting for a key.
  void ResetToDefaults();
  void CancelCapture();

  /// The action whose row was pressed last and which waits for a key; empty when none does.
  const std::string& capturing() const { return capturing_; }

  // Editor fields.
  eng::Ref<eng::GameObject> rows;  ///< where the rows go, two columns filling it from the top
  eng::Ref<eng::GameObject> capture;
  eng::Ref<eng::Text> prompt;   ///< on the capture panel: which action waits for a key
  eng::Ref<eng::Text> message;  ///< the last refusal, or what changed

 protected:
  void onEnable() override;
  void update() override;

 private:
  void buildRows();
  void refresh();
  void choose(const std::string& action);
  void say(const std::string& line);

  std::vector<eng::Ref<eng::Text>> rowLabels_;  ///< one per action, in the bindings' order
  std::string capturing_;
};
