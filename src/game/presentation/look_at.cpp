/*
 * Both components pass their target to one helper from lateUpdate, so they aim at where it stands
 * after the frame's ordinary updates. An empty reference skips the turn and keeps the last
 * rotation.
 */
#include "game/presentation/look_at.h"

#include "platform/field_codec.h"
#include "platform/object.h"

namespace {

void face(eng::Transform& self, const eng::Ref<eng::GameObject>& target) {
  if (eng::GameObject* t = target.get()) self.lookAt(t->transform().position());
}

}  // namespace

void LookAt::reflect(eng::TypeBuilder<LookAt>& t) {
  t.notSimulationState().field("target", &LookAt::target);
}

void LookAt::lateUpdate() {
  face(transform(), target);
}

void Cam2Follow::reflect(eng::TypeBuilder<Cam2Follow>& t) {
  t.notSimulationState().field("aiTrain", &Cam2Follow::aiTrain);
}

void Cam2Follow::lateUpdate() {
  face(transform(), aiTrain);
}
