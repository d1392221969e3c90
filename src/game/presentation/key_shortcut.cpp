/*
 * Polls the listed keys every frame and turns a press into a click on the component's own object.
 */
#include "game/presentation/key_shortcut.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

void KeyShortcut::reflect(eng::TypeBuilder<KeyShortcut>& t) {
  t.field("keys", &KeyShortcut::keys);
}

void KeyShortcut::update() {
  const eng::Input& input = engine().input();
  for (const std::string& key : keys)
    if (input.keyPressed(key)) {
      eng::uiClick(gameObject());
      // Two listed keys pressed in the same frame still give one click.
      return;
    }
}
