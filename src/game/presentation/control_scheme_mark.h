/// ControlSchemeMark: on one control-scheme button, shows at all times whether its scheme is the
/// one the run drives with: while it is, the button's Image takes `selectedColor` and `mark` (a
/// check) shows; otherwise the Image takes `otherColor` and `mark` hides. Checked every frame, so
/// a choice made on another screen, or before this one opened, shows at once. The Button's own
/// tints multiply these colours as usual. Main thread.
#pragma once

#include "platform/color.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class GameObject;
}

class ControlSchemeMark : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<ControlSchemeMark>& t);

  int scheme = 0;  ///< 0 arrows, 1 tilt, 2 steering wheel
  eng::Color selectedColor = eng::Color::white();
  eng::Color otherColor{0.45f, 0.47f, 0.55f, 1.f};
  eng::Ref<eng::GameObject> mark;

 protected:
  void update() override;
};
