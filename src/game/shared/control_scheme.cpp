/*
 * Shows a text and clears it later unless another message has taken the line.
 */
#include "game/shared/control_scheme.h"

namespace game {

eng::Routine controllerMessage(eng::Ref<eng::Text> line, int index, const unsigned& latest,
                               unsigned mine) {
  if (eng::Text* t = line.get()) t->setText(kControllerMessages[index]);
  co_await eng::WaitSeconds{1.f};
  // latest is a reference, read here after the wait: mine 1 against latest 2 keeps the newer text.
  if (mine != latest) co_return;
  if (eng::Text* t = line.get()) t->setText("");
}

}  // namespace game
