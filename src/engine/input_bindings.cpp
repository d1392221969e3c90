/*
 * Holds which keys trigger each action: defaults from a JSON file, with the player's stored
 * choices laid over them. load checks the whole file, applies the stored codes and then undoes
 * choices that clash; rebind and resetToDefaults change the live list and save it through store.
 * actions_ and defaults_ keep the same order and length, because undoClash and store pair their
 * entries by index. Within a group a key belongs to one action at most, while different groups may
 * share it.
 */
#include "platform/input_bindings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/key_names.h"
#include "platform/asset_file.h"
#include "platform/json_read.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace eng {
namespace {

using json = nlohmann::json;
using Action = InputBindings::Action;

constexpr std::size_t kMaxActions = 64;
constexpr std::size_t kMaxKeysPerAction = 4;
constexpr std::size_t kMaxNameBytes = 32;
constexpr std::size_t kMaxLabelBytes = 64;
constexpr int kMaxDepth = 8;
// A stored binding: the keyboard key's code in the low half, the gamepad button's in the high
// half; 0 in a half keeps the defaults file's keys for that device.
constexpr int kPadShift = 16;
constexpr int kCodeMask = 0xffff;

std::string prefKey(const std::string& action) {
  return "Bind." + action;
}

bool nameForm(const std::string& s) {
  // The bytes are taken as unsigned char because isalnum is undefined for negative values other
  // than EOF.
  return !s.empty() && s.size() <= kMaxNameBytes &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A problem with the defaults file, thrown inside the reader and turned into its one error line.
struct FileError {
  std::string problem;
};

// The limit counts bytes, so 64 bytes hold 32 letters of two bytes each.
std::string text(const json& doc, const char* field, std::size_t maxBytes) {
  const auto it = doc.find(field);
  if (it == doc.end() || !it->is_string() || it->get<std::string>().empty() ||
      it->get<std::string>().size() > maxBytes)
    throw FileError{"\"" + std::string(field) + "\" must be a text of 1 to " +
                    std::to_string(maxBytes) + " characters"};
  return it->get<std::string>();
}

std::vector<std::string> keyList(const json& doc, const char* field, bool pad) {
  const auto it = doc.find(field);
  // A missing list is allowed: the action then has no key on that device.
  if (it == doc.end()) return {};
  if (!it->is_array() || it->size() > kMaxKeysPerAction)
    throw FileError{"\"" + std::string(field) + "\" must be a list of at most " +
                    std::to_string(kMaxKeysPerAction) + " names"};
  std::vector<std::string> out;
  for (const json& k : *it) {
    // An entry that is not a text is dumped as JSON, so that the error can still show it.
    const std::string name = k.is_string() ? k.get<std::string>() : k.dump();
    if (!k.is_string() || keyCode(name) == 0 || isPadKey(name) != pad)
      throw FileError{"\"" + std::string(field) + "\" holds " + json(name).dump() + ", which is " +
                      (pad ? "not a gamepad button" : "not a bindable key")};
    if (std::find(out.begin(), out.end(), name) != out.end())
      throw FileError{"\"" + std::string(field) + "\" names " + json(name).dump() + " twice"};
    out.push_back(name);
  }
  return out;
}

Action readAction(const json& doc) {
  if (!doc.is_object()) throw FileError{"must be an object"};
  // Unknown fields are refused, so a misspelled one is reported instead of silently leaving its
  // default.
  for (const auto& [key, value] : doc.items())
    if (key != "name" && key != "label" && key != "group" && key != "keys" && key != "pad" &&
        key != "axis" && key != "value")
      throw FileError{"unknown key \"" + key + "\""};
  Action a;
  a.name = text(doc, "name", kMaxNameBytes);
  if (!nameForm(a.name)) throw FileError{"\"name\" must be letters and digits only"};
  a.label = text(doc, "label", kMaxLabelBytes);
  a.group = text(doc, "group", kMaxNameBytes);
  a.keys = keyList(doc, "keys", false);
  a.pad = keyList(doc, "pad", true);
  if (doc.contains("axis")) a.axis = text(doc, "axis", kMaxNameBytes);
  if (const auto v = doc.find("value"); v != doc.end()) {
    // A value that is no number becomes 0, which the range check below refuses with the same
    // message.
    const double d = v->is_number() ? v->get<double>() : 0.0;
    if (a.axis.empty()) throw FileError{"\"value\" needs an \"axis\""};
    if (!(std::abs(d) > 0.0 && std::abs(d) <= 1.0))
      throw FileError{"\"value\" must be a number from -1 to 1 other than 0"};
    a.axisValue = static_cast<float>(d);
  }
  return a;
}

bool holds(const Action& a, std::string_view key) {
  const auto& list = isPadKey(key) ? a.pad : a.keys;
  return std::find(list.begin(), list.end(), key) != list.end();
}

// except is compared by address, so it must point into the list being searched; a copy of the
// action would be found as its own rival.
const Action* holderIn(const std::vector<Action>& all, std::string_view group, std::string_view key,
                       const Action* except) {
  for (const Action& a : all)
    if (&a != except && a.group == group && holds(a, key)) return &a;
  return nullptr;
}

// out is assigned only after every check has passed; on failure it is untouched and error holds
// the reason.
bool parseDefaults(const std::filesystem::path& file, std::vector<Action>& out,
                   std::string& error) {
  const auto body = readAssetText(file, error);
  if (!body) return false;
  json doc;
  if (!parseJsonDocument(*body, file.string(), kMaxDepth, doc, error)) return false;
  std::vector<Action> actions;
  std::size_t at = 0;
  try {
    if (!doc.is_object() || doc.size() != 1 || !doc.contains("actions") ||
        !doc["actions"].is_array())
      throw FileError{"expects an object with one key, \"actions\", a list"};
    if (doc["actions"].size() > kMaxActions)
      throw FileError{"lists more than " + std::to_string(kMaxActions) + " actions"};
    for (const json& entry : doc["actions"]) {
      // Counts from 1, so a problem in the third entry reads "action 3: ...".
      ++at;
      actions.push_back(readAction(entry));
      for (std::size_t i = 0; i + 1 < actions.size(); ++i)
        if (actions[i].name == actions.back().name) throw FileError{"repeats an earlier name"};
    }
    // A clash concerns two actions and names both, so its message goes without a number. This
    // check waits until all the entries are read, as actions must no longer move while their
    // addresses are compared.
    at = 0;
    for (const Action& a : actions)
      for (const auto* list : {&a.keys, &a.pad})
        for (const std::string& key : *list)
          if (const Action* other = holderIn(actions, a.group, key, &a))
            throw FileError{json(key).dump() + " is bound to both " + a.name + " and " +
                            other->name + " of group " + json(a.group).dump()};
  } catch (const FileError& e) {
    error = file.string() + ": " + (at ? "action " + std::to_string(at) + ": " : std::string()) +
            e.problem;
    return false;
  }
  out = std::move(actions);
  return true;
}

}  // namespace

bool isPadKey(std::string_view key) {
  return key.substr(0, 4) == "pad ";
}

std::string keyLabel(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"escape", "Esc"},         {"return", "Enter"},       {"pageup", "Page Up"},
      {"pagedown", "Page Down"}, {"capslock", "Caps Lock"}, {"keypad enter", "Keypad Enter"}};
  for (auto [name, label] : kNamed)
    if (key == name) return std::string(label);
  const bool pad = isPadKey(key);
  // "pad lb" becomes "LB", "pad up" becomes "D-pad Up", "pad start" becomes "Start" and "left
  // shift" becomes "Left Shift".
  std::string out(pad ? key.substr(4) : key);
  // The d-pad's arrows are told from the keyboard's; the other short pad names are initials (LB,
  // RS); everything else starts each word with a capital.
  const bool arrow = pad && (out == "up" || out == "down" || out == "left" || out == "right");
  // "up" has two letters as well, so the arrows are ruled out before the length decides.
  const bool initials = pad && !arrow && out.size() <= 2;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (initials || i == 0 || out[i - 1] == ' ')
      out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  return arrow ? "D-pad " + out : out;
}

// The pointer leads into actions_, which load and resetToDefaults reassign: look the action up
// again after either.
const Action* InputBindings::find(std::string_view name) const {
  for (const Action& a : actions_)
    if (a.name == name) return &a;
  return nullptr;
}

const Action* InputBindings::holder(std::string_view group, std::string_view key,
                                    const Action* except) const {
  return holderIn(actions_, group, key, except);
}

void InputBindings::load(const std::filesystem::path& file, PreferencesStore& prefs) {
  // Kept by address for later saves, so the store must outlive these bindings or be replaced by
  // another load.
  prefs_ = &prefs;
  std::string error;
  if (!parseDefaults(file, defaults_, error)) {
    Log::error("INPUT: " + error + "; no keys are bound");
    // With no actions left, nothing below touches the preferences, so the player's stored choices
    // survive a broken file.
    defaults_.clear();
  }
  actions_ = defaults_;
  for (Action& a : actions_) {
    // Keyboard code 5 with button code 300 is stored as 300 * 65536 + 5 = 19660805; the mask and
    // the shift take the two apart again.
    const int stored = prefs.getInt(prefKey(a.name));
    const std::string_view key = keyName(stored & kCodeMask);
    const std::string_view button = keyName((stored >> kPadShift) & kCodeMask);
    // A half that names no key, or a key of the other device, is ignored and the default list
    // stays.
    if (!key.empty() && !isPadKey(key)) a.keys = {std::string(key)};
    if (!button.empty() && isPadKey(button)) a.pad = {std::string(button)};
  }
  // This ends because each round returns one changed list to its default and changes no other.
  // Default lists cannot clash among themselves, as parseDefaults refuses such a file.
  while (undoClash()) {
  }
}

// A stored choice that a newer defaults file gave to another action goes back to the defaults,
// one at a time, since undoing one brings back default keys that may clash in turn.
bool InputBindings::undoClash() {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    Action& a = actions_[i];
    for (bool pad : {false, true}) {
      std::vector<std::string>& list = pad ? a.pad : a.keys;
      const std::vector<std::string>& original = pad ? defaults_[i].pad : defaults_[i].keys;
      // Only a list that differs from its default can give way. If two actions hold the same
      // stored key, the earlier one in the list loses it.
      if (list == original || list.empty()) continue;
      const Action* other = holder(a.group, list.front(), &a);
      if (!other) continue;
      Log::error("INPUT: " + a.name + "'s stored " + keyLabel(list.front()) + " is " + other->name +
                 "'s now; " + a.name + " is back to its default " + (pad ? "buttons" : "keys"));
      list = original;
      // Saved at once, so the same clash is not found and logged again at the next load. A choice
      // for the other device is kept.
      store(a);
      return true;
    }
  }
  return false;
}

// A key held by another action of the group is refused, not taken away from it. On success the new
// key replaces the whole list for its device, so an action with two default keys is left with one;
// the other device's list stays.
bool InputBindings::rebind(std::string_view action, std::string_view key, std::string& refusal) {
  const Action* found = find(action);
  if (!found) {
    refusal = "No action is called " + json(std::string(action)).dump();
    return false;
  }
  if (keyCode(key) == 0) {
    refusal = keyLabel(key) + " cannot be bound";
    return false;
  }
  if (const Action* other = holder(found->group, key, found)) {
    refusal = keyLabel(key) + " is already bound to " + other->label;
    return false;
  }
  // find gives a const pointer, so its offset is used to reach the element that can be changed.
  Action& a = actions_[static_cast<std::size_t>(found - actions_.data())];
  (isPadKey(key) ? a.pad : a.keys) = {std::string(key)};
  store(a);
  return true;
}

void InputBindings::resetToDefaults() {
  actions_ = defaults_;
  // Storing each action overwrites the earlier choices, which would otherwise return at the next
  // load.
  for (const Action& a : actions_) store(a);
}

void InputBindings::store(const Action& a) {
  if (!prefs_) return;
  // The index comes from the address, so a must be an element of actions_ itself, not a copy.
  const Action& def = defaults_[static_cast<std::size_t>(&a - actions_.data())];
  int value = 0;
  // The first key is enough: load and rebind leave a changed list with exactly one. A list equal
  // to its default stores 0, so it follows a later change of the defaults file.
  if (a.keys != def.keys && !a.keys.empty()) value |= keyCode(a.keys.front());
  if (a.pad != def.pad && !a.pad.empty()) value |= keyCode(a.pad.front()) << kPadShift;
  const std::string k = prefKey(a.name);
  // Zero is written only over an earlier choice, so an action that was never rebound adds no
  // entry.
  if (value != 0 || prefs_->getInt(k) != 0) prefs_->setInt(k, value);
}

}  // namespace eng
