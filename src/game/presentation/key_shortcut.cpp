#include "game/presentation/key_shortcut.h"

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/input.h"
#include "platform/ui.h"

void KeyShortcut::reflect(eng::TypeBuilder<KeyShortcut>& t) {
  t.field("keys", &KeyShortcut::keys);
}

// The click takes the press: a control that the click shows (the resume button of the panel that
// pause opens) updates later in the same frame and must not see the press again.
void KeyShortcut::update() {
  eng::Input& input = engine().input();
  for (const std::string& key : keys)
    if (input.keyPressed(key) && eng::uiClick(gameObject())) {
      input.consumeKeyPress(key);
      return;
    }
}
