#include "game/presentation/key_shortcut.h"

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ui.h"

void KeyShortcut::reflect(eng::TypeBuilder<KeyShortcut>& t) {
  t.field("action", &KeyShortcut::action)
      .field("keys", &KeyShortcut::keys)
      .field("hint", &KeyShortcut::hint);
}

void KeyShortcut::start() {
  if (!action.empty() && !engine().input().bindings().find(action))
    eng::Log::error("GAME: KeyShortcut on \"" + gameObject().path() + "\": no action \"" + action +
                    "\" is bound (assets/input-bindings.json)");
}

// The click takes the press: a control that the click shows (the resume button of the panel that
// pause opens) updates later in the same frame and must not see the press again.
void KeyShortcut::update() {
  eng::Input& input = engine().input();
  showHint(input);
  if (!action.empty() && input.actionPressed(action) && eng::uiClick(gameObject())) {
    input.consumeActionPress(action);
    return;
  }
  for (const std::string& key : keys)
    if (input.keyPressed(key) && eng::uiClick(gameObject())) {
      input.consumeKeyPress(key);
      return;
    }
}

void KeyShortcut::showHint(const eng::Input& input) {
  eng::Text* text = hint.get();
  if (!text) return;
  std::string shown;
  if (const eng::InputBindings::Action* a = input.bindings().find(action)) {
    if (input.lastDevice() == eng::InputDevice::Keyboard && !a->keys.empty())
      shown = eng::keyLabel(a->keys.front());
    if (input.lastDevice() == eng::InputDevice::Gamepad && !a->pad.empty())
      shown = eng::keyLabel(a->pad.front());
  }
  if (text->text() != shown) text->setText(shown);
}
