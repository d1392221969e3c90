/// ActiveSwitch: lets a widget's event show or hide the object that carries it (a panel's close
/// button wires SetActive with false), since events call component operations only. Main thread
/// only.
#pragma once

#include "platform/component.h"
#include "platform/reflect.h"

class ActiveSwitch : public eng::Component {
 public:
  ActiveSwitch() = default;
  static void reflect(eng::TypeBuilder<ActiveSwitch>& t);

  void SetActive(bool on);
};
