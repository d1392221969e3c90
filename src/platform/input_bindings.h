/// The game's input actions and the keys and gamepad buttons bound to each. The defaults come from
/// `<assets>/input-bindings.json` (docs/input.md); a player's own choices overlay them from the
/// preferences ("Bind.<action>", one int per action) and are written back there at once, so the
/// next run starts with them. Actions of one group never share a key. This is also the call
/// surface of a settings screen: list the actions, rebind one, reset all. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class PreferencesStore;

/// Whether `key` names a gamepad button ("pad a", "pad start") rather than a key of the keyboard.
bool isPadKey(std::string_view key);
/// What a hint or a settings screen shows for a key or button name: "F", "Esc", "Enter",
/// "Space", "Left", "A", "RB", "Start". Names it does not know come back as they are.
std::string keyLabel(std::string_view key);

class InputBindings {
 public:
  struct Action {
    std::string name;   ///< letters and digits; the preference key is "Bind." + name
    std::string label;  ///< what a settings screen calls it ("Steer left")
    std::string group;  ///< actions live together in a group and never share a key within it
    std::vector<std::string> keys;  ///< keyboard key names, as Input::key reads them
    std::vector<std::string> pad;   ///< gamepad button names ("pad y")
    std::string axis;               ///< the axis a held key moves (Input::axis), or empty
    float axisValue = 1.f;          ///< how far it moves that axis
  };

  /// Every action in the order of the defaults file, with the player's bindings applied.
  const std::vector<Action>& actions() const { return actions_; }
  /// The action called `name`, or null.
  const Action* find(std::string_view name) const;

  /// Binds `key` to `action` as its only key of that device (a "pad ..." name replaces the
  /// action's gamepad buttons, any other name its keyboard keys) and stores the choice. False,
  /// with `refusal` the line to show, when the action is unknown, the key cannot be bound, or
  /// another action of the group holds it: "F is already bound to Drive". Nothing changes then.
  bool rebind(std::string_view action, std::string_view key, std::string& refusal);
  /// Every action back to the defaults file's keys, and the stored choices cleared.
  void resetToDefaults();

 private:
  friend class Engine;
  /// Reads the defaults (a refused file logs one "INPUT: " error and binds nothing) and the
  /// player's choices from `prefs`, which must outlive the bindings.
  void load(const std::filesystem::path& file, PreferencesStore& prefs);
  /// The action of `group` other than `except` that holds `key`, or null.
  const Action* holder(std::string_view group, std::string_view key, const Action* except) const;
  /// Undoes one stored choice that clashes with another action's keys; false when none does.
  bool undoClash();
  void store(const Action& action);

  std::vector<Action> defaults_, actions_;
  PreferencesStore* prefs_ = nullptr;
};

}  // namespace eng
