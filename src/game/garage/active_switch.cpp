/*
 * Exposes SetActive as a bindable operation and forwards its flag to the owning object.
 */
#include "game/garage/active_switch.h"

#include "platform/object.h"

void ActiveSwitch::reflect(eng::TypeBuilder<ActiveSwitch>& t) {
  t.op("SetActive", &ActiveSwitch::SetActive);
}

void ActiveSwitch::SetActive(bool on) {
  gameObject().setActive(on);
}
