/*
 * Hides the listed car parts on enable and remembers exactly the renderers it switched off, so
 * that disabling restores those and no others. Parts are looked up again at each enable; without a
 * rig or a chosen car nothing is hidden.
 */
#include "game/presentation/cabin_view.h"

#include "game/presentation/vehicle_rig.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/render.h"

void CabinView::reflect(eng::TypeBuilder<CabinView>& t) {
  t.field("outsideOnly", &CabinView::outsideOnly);
}

void CabinView::onEnable() {
  const VehicleRig* rig = getComponent<VehicleRig>();
  eng::GameObject* car = rig ? rig->chosenCar() : nullptr;
  if (!car) return;
  for (const std::string& name : outsideOnly) {
    eng::GameObject* part = car->findChild(name);
    eng::MeshRenderer* r = part ? part->getComponent<eng::MeshRenderer>() : nullptr;
    // A renderer someone else switched off stays theirs to switch on.
    if (!r || !r->enabled()) continue;
    r->setEnabled(false);
    hidden_.push_back(r);
  }
}

void CabinView::onDisable() {
  for (auto& ref : hidden_)
    if (eng::MeshRenderer* r = ref.get()) r->setEnabled(true);
  // Emptied so that the next enable starts a fresh record.
  hidden_.clear();
}
