/*
 * Builds one button row per input action and rebinds an action from the next press. A row's click
 * goes to choose, which stores the action's name in capturing_ and shows the capture panel; update
 * then waits for a press, tries the rebind, reports the outcome and closes the panel. An empty
 * capturing_ means nothing is waiting. Row labels and actions are matched by index, so both must
 * keep the same order.
 */
#include "game/menus/key_bindings_panel.h"

#include <fmt/format.h>

#include <string_view>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/input.h"
#include "platform/input_bindings.h"
#include "platform/scene.h"

namespace {

constexpr float kRowHeight = 60.f;  // a row's pitch, reference units
constexpr float kRowGap = 8.f;
constexpr float kColumnGap = 24.f;

// "Steer left: Left, A" and, with pad buttons, ", pad Y" after them.
std::string rowText(const eng::InputBindings::Action& a) {
  // The string built so far decides the separator: A alone gives "A", A with pad Y gives "A, pad
  // Y", and pad Y alone gives "pad Y".
  std::string keys;
  for (const std::string& k : a.keys) keys += (keys.empty() ? "" : ", ") + eng::keyLabel(k);
  for (const std::string& k : a.pad) keys += (keys.empty() ? "pad " : ", pad ") + eng::keyLabel(k);
  return fmt::format("{}: {}", a.label, keys.empty() ? "none" : keys);
}

}  // namespace

void KeyBindingsPanel::reflect(eng::TypeBuilder<KeyBindingsPanel>& t) {
  t.field("rows", &KeyBindingsPanel::rows)
      .field("capture", &KeyBindingsPanel::capture)
      .field("prompt", &KeyBindingsPanel::prompt)
      .field("message", &KeyBindingsPanel::message)
      .op("ResetToDefaults", &KeyBindingsPanel::ResetToDefaults)
      .op("CancelCapture", &KeyBindingsPanel::CancelCapture);
}

void KeyBindingsPanel::onEnable() {
  // Rows are built once and only refreshed afterwards. Without a `rows` object the list stays
  // empty, so the next enable tries again.
  if (rowLabels_.empty()) buildRows();
  // Drops a capture left over from when the panel was last disabled, which would otherwise take
  // the first press now.
  CancelCapture();
  say("");
  refresh();
}

void KeyBindingsPanel::buildRows() {
  eng::GameObject* parent = rows.get();
  if (!parent) return;
  const auto& actions = engine().input().bindings().actions();
  // Rounded up, so the left column gets the extra row: 7 actions give 4 and 3.
  const std::size_t perColumn = (actions.size() + 1) / 2;
  const eng::RectTransform* area = parent->getComponent<eng::RectTransform>();
  const float width = area ? area->sizeDelta().x : 1000.f;
  const float columnWidth = (width - kColumnGap) / 2.f;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    // Offsets from the parent's top centre to the row's centre. A width of 1000 gives columns of
    // 488 at x -256 and 256, and the first two rows sit at y -30 and -90.
    const float x = (i < perColumn ? -1.f : 1.f) * (columnWidth + kColumnGap) / 2.f;
    const float y = -kRowHeight * (static_cast<float>(i % perColumn) + 0.5f);
    const std::string entry = fmt::format(
        R"({{"name": "{}", "prefab": "ui/button", "overrides": {{".": {{
             "RectTransform.anchorMin": [0.5, 1], "RectTransform.anchorMax": [0.5, 1],
             "RectTransform.anchoredPosition": [{}, {}],
             "RectTransform.sizeDelta": [{}, {}]}},
             "Label": {{"Text.fontSize": "caption", "Text.alignment": "middleLeft"}}}}}})",
        actions[i].name, x, y, columnWidth, kRowHeight - kRowGap);
    eng::GameObject* row = scene().instantiate(entry, parent, "key bindings");
    if (!row) return;
    // Captured by value, because the listener runs long after this loop has ended.
    const std::string action = actions[i].name;
    if (auto* button = row->getComponent<eng::Button>())
      button->onClick().addListener([this, action] { choose(action); });
    eng::Text* label = nullptr;
    for (eng::GameObject* c : row->transform().children())
      if (c->name() == "Label") label = c->getComponent<eng::Text>();
    // Added even when no label was found, so that entry i still belongs to action i; refresh skips
    // the null ones.
    rowLabels_.emplace_back(label);
  }
}

void KeyBindingsPanel::refresh() {
  const auto& actions = engine().input().bindings().actions();
  for (std::size_t i = 0; i < actions.size() && i < rowLabels_.size(); ++i)
    if (eng::Text* t = rowLabels_[i].get()) t->setText(rowText(actions[i]));
}

void KeyBindingsPanel::choose(const std::string& action) {
  const eng::InputBindings::Action* a = engine().input().bindings().find(action);
  if (!a) return;
  capturing_ = action;
  if (eng::Text* t = prompt.get())
    t->setText(fmt::format("Press a key or pad button for {}", a->label));
  if (eng::GameObject* c = capture.get()) c->setActive(true);
}

void KeyBindingsPanel::update() {
  if (capturing_.empty()) return;
  eng::Input& in = engine().input();
  if (in.keysPressed().empty()) return;
  // The press that opened the capture panel was consumed by the button it clicked, so the first
  // press seen here is the player's answer.
  const std::string key = *in.keysPressed().begin();
  // `key` is a copy, so it stays valid whatever consuming the press does to the set it came from.
  in.consumeKeyPress(key);
  std::string refusal;
  if (in.bindings().rebind(capturing_, key, refusal)) {
    const eng::InputBindings::Action* a = in.bindings().find(capturing_);
    say(fmt::format("{} is now {}", a ? a->label : capturing_, eng::keyLabel(key)));
  } else {
    say(refusal);
  }
  // Capture ends after a refusal too; the player presses the row again for another try.
  CancelCapture();
  refresh();
}

void KeyBindingsPanel::ResetToDefaults() {
  engine().input().bindings().resetToDefaults();
  CancelCapture();
  say("Every key is back to its default");
  refresh();
}

void KeyBindingsPanel::CancelCapture() {
  capturing_.clear();
  if (eng::GameObject* c = capture.get()) c->setActive(false);
}

void KeyBindingsPanel::say(const std::string& line) {
  if (eng::Text* t = message.get()) t->setText(line);
}
