/*
 * Polls the run's control scheme in update and derives both the Image colour and the mark's
 * visibility from that one comparison, so the two agree.
 */
#include "game/presentation/control_scheme_mark.h"

#include "game/shared/control_scheme.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/ui.h"

void ControlSchemeMark::reflect(eng::TypeBuilder<ControlSchemeMark>& t) {
  t.field("scheme", &ControlSchemeMark::scheme)
      .field("selectedColor", &ControlSchemeMark::selectedColor)
      .field("otherColor", &ControlSchemeMark::otherColor)
      .field("mark", &ControlSchemeMark::mark);
}

void ControlSchemeMark::update() {
  const bool selected = game::currentControlScheme(engine()) == scheme;
  // A button without an Image still gets its mark switched, and one without a mark still gets its
  // colour.
  if (eng::Image* image = getComponent<eng::Image>())
    image->setColor(selected ? selectedColor : otherColor);
  if (eng::GameObject* m = mark.get()) m->setActive(selected);
}
