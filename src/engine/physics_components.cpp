// Physics components: their fields, their registration, and the calls they forward to the scene's
// physics world. A component joins the world in onEnable and leaves it in onDisable (destruction
// disables first); while out of the world it only keeps its settings.

#include <cmath>
#include <string>

#include "engine/bullet_math.h"
#include "engine/physics_world.h"
#include "platform/field_codec.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace eng {
namespace {

// NaN or infinity in one component fails the whole vector.
bool finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Bad values from game code or scene data are logged and ignored rather than fed to the solver.
bool checkFinite(const Component& c, const char* what, glm::vec3 v) {
  if (finite(v)) return true;
  Log::error(std::string("PHYSICS: ") + what + " on \"" + c.gameObject().path() +
             "\" is not a finite vector; ignored");
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
  // These bind the members themselves, not the setters, so a value stored through a field skips
  // the setter's checks; the ops do go through the methods.
  t.field("mass", &Rigidbody::mass_)
      .field("isKinematic", &Rigidbody::isKinematic_)
      .field("freezeRotation", &Rigidbody::freezeRotation_)
      .field("useGravity", &Rigidbody::useGravity_)
      .field("drag", &Rigidbody::drag_)
      .field("angularDrag", &Rigidbody::angularDrag_)
      .field("centerOfMass", &Rigidbody::centerOfMass_)
      .op("setKinematic", &Rigidbody::setKinematic)
      .op("setUseGravity", &Rigidbody::setUseGravity)
      .op("wakeUp", &Rigidbody::wakeUp);
}

Rigidbody::~Rigidbody() {
  // Covers a body destroyed while still joined; `world_` is null when it is not in a world.
  if (world_) world_->removeBody(*this);
}

void Rigidbody::onEnable() {
  // Scene data sets the fields directly; say what is wrong with them once, here.
  if (!(mass_ > 0.f) || !std::isfinite(mass_))
    Log::error("PHYSICS: Rigidbody on \"" + gameObject().path() + "\" has mass " +
               std::to_string(mass_) + "; simulating it as 0.001 kg (give it a positive mass)");
  // Joins even after the mass error above: that check only logs and leaves `mass_` as it was.
  scene().physics().addBody(*this);
}

void Rigidbody::onDisable() {
  if (world_) world_->removeBody(*this);
}

// Passes changed settings to the world. Outside a world there is nothing to update, and the new
// value simply stays in its field.
void Rigidbody::changed() {
  if (world_) world_->bodyChanged(*this);
}

void Rigidbody::setMass(float kg) {
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // along with zero and negatives. With a mass of 5, setMass(-2) logs and leaves 5.
  if (!(kg > 0.f) || !std::isfinite(kg)) {
    Log::error("PHYSICS: mass " + std::to_string(kg) + " on \"" + gameObject().path() +
               "\" must be a positive number; kept " + std::to_string(mass_));
    return;
  }
  mass_ = kg;
  changed();
}

void Rigidbody::setKinematic(bool on) {
  if (isKinematic_ == on) return;
  isKinematic_ = on;
  // Clears the stored velocities, so none from before the switch comes back through the getters
  // when there is no Bullet body.
  if (on) velocity_ = angularVelocity_ = glm::vec3(0.f);
  if (world_) world_->setKinematic(*this, on);
}

void Rigidbody::setFreezeRotation(bool on) {
  freezeRotation_ = on;
  changed();
}

void Rigidbody::setUseGravity(bool on) {
  useGravity_ = on;
  changed();
}

void Rigidbody::setDrag(float perSecond) {
  // The order of the arguments matters: max(0, NaN) gives 0, while max(NaN, 0) would give NaN. A
  // negative drag such as -3 also becomes 0.
  drag_ = std::max(0.f, perSecond);
  changed();
}

void Rigidbody::setAngularDrag(float perSecond) {
  angularDrag_ = std::max(0.f, perSecond);
  changed();
}

void Rigidbody::setCenterOfMass(glm::vec3 local) {
  if (!checkFinite(*this, "centre of mass", local)) return;
  centerOfMass_ = local;
  // The compound's parts sit relative to the centre of mass.
  if (world_) world_->bodyShapeChanged(*this);
}

// Reads the live value from the Bullet body if there is one, otherwise the stored one. The cast is
// needed only because bulletBody takes a non-const reference.
glm::vec3 Rigidbody::velocity() const {
  if (world_)
    if (btRigidBody* b = world_->bulletBody(const_cast<Rigidbody&>(*this)))
      return toGlm(b->getLinearVelocity());
  return velocity_;
}

void Rigidbody::setVelocity(glm::vec3 v) {
  // The finite check comes first, so a bad vector is logged even on a kinematic body, where a good
  // one is ignored silently.
  if (!checkFinite(*this, "velocity", v) || isKinematic_) return;
  btRigidBody* b = world_ ? world_->bulletBody(*this) : nullptr;
  if (!b) {
    // With no body to carry it, the value is kept here and velocity() returns it.
    velocity_ = v;
    return;
  }
  b->setLinearVelocity(toBt(v));
  // Bullet does not wake a sleeping body when its velocity is set, so without this the change
  // would have no effect until something else woke it.
  b->activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
  if (world_)
    if (btRigidBody* b = world_->bulletBody(const_cast<Rigidbody&>(*this)))
      return toGlm(b->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::setAngularVelocity(glm::vec3 w) {
  // A body with frozen rotation ignores spin just as a kinematic one does.
  if (!checkFinite(*this, "angular velocity", w) || isKinematic_ || freezeRotation_) return;
  btRigidBody* b = world_ ? world_->bulletBody(*this) : nullptr;
  if (!b) {
    angularVelocity_ = w;
    return;
  }
  b->setAngularVelocity(toBt(w));
  b->activate(true);
}

// Force and Acceleration add to the force Bullet applies over the next step; Impulse and
// VelocityChange alter the velocity at once. Unlike setVelocity, nothing is stored when there is
// no body: the push is dropped.
void Rigidbody::addForce(glm::vec3 force, ForceMode mode) {
  if (!checkFinite(*this, "force", force) || isKinematic_) return;
  btRigidBody* b = world_ ? world_->bulletBody(*this) : nullptr;
  if (!b) return;
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(toBt(force));
      break;
    case ForceMode::Acceleration:
      // Multiplying by the mass cancels Bullet's division by it: an acceleration of 3 on a mass of
      // 2 becomes a force of 6, which gives 3 again.
      b->applyCentralForce(toBt(force * mass_));
      break;
    case ForceMode::Impulse:
      // Divided by the mass: an impulse of 6 on a mass of 2 adds 3 to the velocity.
      b->applyCentralImpulse(toBt(force));
      break;
    case ForceMode::VelocityChange:
      b->setLinearVelocity(b->getLinearVelocity() + toBt(force));
      break;
  }
  b->activate(true);
}

void Rigidbody::addRelativeForce(glm::vec3 force, ForceMode mode) {
  // Turns the force from the object's axes by its rotation: after a quarter turn about y, (0, 0,
  // 1) pushes along (1, 0, 0). Only the direction changes, and addForce makes the checks.
  addForce(transform().rotation() * force, mode);
}

// The turning counterpart of addForce, with the same four modes and the same loss of the call when
// there is no body; frozen rotation is refused too.
void Rigidbody::addTorque(glm::vec3 torque, ForceMode mode) {
  if (!checkFinite(*this, "torque", torque) || isKinematic_ || freezeRotation_) return;
  btRigidBody* b = world_ ? world_->bulletBody(*this) : nullptr;
  if (!b) return;
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(toBt(torque));
      break;
    case ForceMode::Acceleration: {
      // Scale by the world inertia so the angular acceleration does not depend on the shape.
      btMatrix3x3 inertia = b->getInvInertiaTensorWorld().inverse();
      // Bullet multiplies the torque by the inverse inertia, which undoes this factor. With an
      // inertia of 4 about an axis, a request of 2 becomes a torque of 8 and turns the body at 2
      // again.
      b->applyTorque(inertia * toBt(torque));
      break;
    }
    case ForceMode::Impulse:
      b->applyTorqueImpulse(toBt(torque));
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + toBt(torque));
      break;
  }
  b->activate(true);
}

bool Rigidbody::isSleeping() const {
  if (!world_) return false;
  btRigidBody* b = world_->bulletBody(const_cast<Rigidbody&>(*this));
  // Without a body the answer is false, so false does not prove that the body is being simulated.
  return b && !b->isActive();
}

void Rigidbody::wakeUp() {
  if (btRigidBody* b = world_ ? world_->bulletBody(*this) : nullptr) b->activate(true);
}

// ---------------------------------------------------------------------------------------------
// Colliders

Collider::~Collider() {
  if (world_) world_->removeCollider(*this);
}

void Collider::onEnable() {
  if (kind_ == ColliderKind::Capsule) {
    // The cast relies on `kind_` being Capsule only for a CapsuleCollider.
    int axis = static_cast<const CapsuleCollider&>(*this).direction();
    if (axis < 0 || axis > 2)
      Log::error("PHYSICS: CapsuleCollider on \"" + gameObject().path() + "\" has direction " +
                 std::to_string(axis) + "; using " + (axis < 0 ? "0 (x)" : "2 (z)") +
                 " (give 0, 1 or 2)");
  }
  // Reached with a bad direction as well: the check reports the axis to be used (5 is reported as
  // z, -1 as x) but does not change the field.
  scene().physics().addCollider(*this);
}

void Collider::onDisable() {
  if (world_) world_->removeCollider(*this);
}

// Every setter that alters the shape or the trigger flag ends here, after storing its value,
// because the world reads the collider as it now stands.
void Collider::shapeChanged() {
  if (world_) world_->colliderChanged(*this);
}

void Collider::setTrigger(bool on) {
  // An unchanged flag returns early and spares the world an update.
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  shapeChanged();
}

void Collider::setCenter(glm::vec3 local) {
  if (!checkFinite(*this, "collider centre", local)) return;
  center_ = local;
  shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  // A collider outside a world has no attached body, even if its object carries a Rigidbody.
  if (!world_) return nullptr;
  return world_->colliderBody(const_cast<Collider&>(*this));
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  reflectBase(t);
  t.field("size", &BoxCollider::size_);
}

void BoxCollider::setSize(glm::vec3 s) {
  if (!checkFinite(*this, "box size", s)) return;
  size_ = s;
  shapeChanged();
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
  reflectBase(t);
  t.field("radius", &SphereCollider::radius_);
}

void SphereCollider::setRadius(float r) {
  // A NaN or infinite radius is dropped without a log line and the old one stays.
  if (!std::isfinite(r)) return;
  radius_ = r;
  shapeChanged();
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
  reflectBase(t);
  t.field("radius", &CapsuleCollider::radius_)
      .field("height", &CapsuleCollider::height_)
      .field("direction", &CapsuleCollider::direction_);
}

void CapsuleCollider::setRadius(float r) {
  if (!std::isfinite(r)) return;
  radius_ = r;
  shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
  if (!std::isfinite(h)) return;
  height_ = h;
  shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
  // Refuses a bad axis and keeps the old one, whereas a bad axis from a field is reported in
  // onEnable.
  if (axis < 0 || axis > 2) {
    Log::error("PHYSICS: capsule direction " + std::to_string(axis) + " on \"" +
               gameObject().path() + "\" must be 0 (x), 1 (y) or 2 (z); kept " +
               std::to_string(direction_));
    return;
  }
  direction_ = axis;
  shapeChanged();
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
  reflectBase(t);
  t.field("convex", &MeshCollider::convex_);
}

// Takes its arrays by value so they can be cleared or moved. Checks run in order and stop at the
// first problem, so one message is logged: 7 indices fail the first check, and index value 4 with
// 4 vertices fails the second, as the last valid one is 3. Two empty arrays pass.
void MeshCollider::setTriangles(std::vector<glm::vec3> vertices,
                                std::vector<std::uint32_t> indices) {
  std::string problem;
  if (indices.size() % 3 != 0)
    problem = std::to_string(indices.size()) + " indices is not a whole number of triangles";
  for (std::size_t i = 0; problem.empty() && i < indices.size(); ++i)
    if (indices[i] >= vertices.size())
      problem = "index " + std::to_string(i) + " (" + std::to_string(indices[i]) +
                ") is past the " + std::to_string(vertices.size()) + " vertices";
  for (std::size_t i = 0; problem.empty() && i < vertices.size(); ++i)
    if (!finite(vertices[i])) problem = "vertex " + std::to_string(i) + " is not finite";
  if (!problem.empty()) {
    Log::error("PHYSICS: mesh collider on \"" + gameObject().path() + "\": " + problem +
               "; it collides with nothing until given valid triangles");
    // Both are emptied together, so stored indices never refer to a missing vertex. The old mesh
    // is replaced even when the new one is refused.
    vertices.clear();
    indices.clear();
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  shapeChanged();
}

void MeshCollider::setConvex(bool on) {
  if (convex_ == on) return;
  convex_ = on;
  shapeChanged();
}

// ---------------------------------------------------------------------------------------------
// Queries and registration

bool Physics::raycast(Scene& scene, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                      RaycastHit& hit, bool hitTriggers) {
  return scene.physics().raycast(origin, direction, maxDistance, hit, hitTriggers);
}

glm::vec3 Physics::gravity(Scene& scene) {
  return scene.physics().gravity();
}
void Physics::setGravity(Scene& scene, glm::vec3 g) {
  scene.physics().setGravity(g);
}

// Collider itself is not registered, only the shapes built on it; a new shape needs its own line
// here.
void registerPhysicsComponents(Registry& registry) {
  registry.add<Rigidbody>("Rigidbody");
  registry.add<BoxCollider>("BoxCollider");
  registry.add<SphereCollider>("SphereCollider");
  registry.add<CapsuleCollider>("CapsuleCollider");
  registry.add<MeshCollider>("MeshCollider");
}

}  // namespace eng
