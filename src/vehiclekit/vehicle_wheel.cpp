// VehicleWheel: per-step contact readout, the game's wheel hooks, and the visual pose.

#include <cmath>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/scene.h"
#include "platform/vehicle.h"
#include "vehiclekit/vehicle_physics.h"

namespace vehiclekit {

VehicleWheel::~VehicleWheel() = default;

// The wheel's object shows the hub for the picture in late update; each step puts its sensor back
// at the hub from the physics state, so its pose at a frame's end is not state of its own.
void VehicleWheel::reflect(eng::TypeBuilder<VehicleWheel>& t) {
  // A wheel's geometry has one home, its vehicle's tuning file; old scene data is told so.
  constexpr const char* kInTuning =
      "a wheel's geometry is its tuning's (wheels[i] of assets/vehicles/<tuning>.json, the "
      "VehicleController's \"tuning\"); leave it out of the wheel";
  t.notSimulationState().field("isParked", &VehicleWheel::isParked);
  for (const char* name :
       {"radius", "width", "suspensionLength", "inertia", "steered", "driven", "handbrake"})
    t.moved(name, kInTuning);
}

void VehicleWheel::awake() {
  // The controller above, created first, has given the wheel its geometry and its place.
  restRotation_ = transform().localRotation();
  if (!controller_) controller_ = gameObject().getComponentInParent<VehicleController>();
  // Triggers see wheels through a small sensor round the hub, clear of the road surface.
  if (!gameObject().getComponent<eng::Collider>()) {
    auto* sensor = gameObject().addComponent<eng::SphereCollider>();
    sensor->setTrigger(true);
    sensor->setRadius(std::isfinite(radius_) && radius_ > 0 ? radius_ * 0.6f : 0.2f);
  }
}

void VehicleWheel::fixedUpdate() {
  VehicleController* c = controller_.get();
  if (!c || !c->isActiveAndEnabled()) return;
  VehiclePhysics* p = c->alive();
  if (p && index_ >= 0 && index_ < p->wheelCount()) {
    const WheelState& ws = p->wheel(index_);
    grounded_ = ws.grounded;
    // The controller took the collider while the last step ran; Bullet's own object may have
    // been freed since, so only the Ref is read here.
    eng::Collider* under =
        index_ < static_cast<int>(c->contacts_.size()) ? c->contacts_[index_].get() : nullptr;
    contact_ = under && under->isActiveAndEnabled() ? &under->gameObject() : nullptr;
  } else {
    grounded_ = false;
    contact_ = nullptr;
  }
  if (const VehicleHooks* hooks = vehicleHooks(engine()); hooks && hooks->onWheelStepped)
    hooks->onWheelStepped(*this);
  // The package's own work for the step. The tyre and suspension forces are solved inside the
  // physics step that follows; here the wheel takes its readouts.
  if (p && index_ >= 0 && index_ < p->wheelCount()) {
    const WheelState& ws = p->wheel(index_);
    slip_ = ws.slipRatio;
    sideSlip_ = ws.sideSlide;
    spin_ = ws.spin;
  } else {
    slip_ = sideSlip_ = spin_ = 0;
  }
  // The sensor goes where the hub is before the step, so that in a frame of many steps it does
  // not keep the frame's first suspension travel while the car moves on its springs.
  followHub();
}

void VehicleWheel::lateUpdate() {
  followHub();
}

void VehicleWheel::followHub() {
  VehicleController* c = controller_.get();
  if (!c) return;
  VehiclePhysics* p = c->alive();
  if (!p || index_ < 0 || index_ >= p->wheelCount()) return;
  const btTransform t = p->wheelTransform(index_);
  const btQuaternion q = t.getRotation();
  const btVector3& o = t.getOrigin();
  transform().setPositionAndRotation(
      {o.x(), o.y(), o.z()}, glm::quat(static_cast<float>(q.w()), static_cast<float>(q.x()),
                                       static_cast<float>(q.y()), static_cast<float>(q.z())) *
                                 restRotation_);
}

void VehicleWheel::onTriggerStay(eng::Collider& other) {
  if (const VehicleHooks* hooks = vehicleHooks(engine()); hooks && hooks->onWheelTriggerStay)
    hooks->onWheelTriggerStay(*this, other.gameObject());
}

void VehicleWheel::onCollisionStay(const eng::Collision& collision) {
  if (!collision.gameObject) return;
  if (const VehicleHooks* hooks = vehicleHooks(engine()); hooks && hooks->onWheelCollisionStay)
    hooks->onWheelCollisionStay(*this, *collision.gameObject);
}

}  // namespace vehiclekit
