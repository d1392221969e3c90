#include "engine/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "engine/lifecycle.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace eng {

// One collider in the world. A solid collider under a body is a child of the body's compound shape;
// any other collider (static solid, trigger) has its own collision object.
struct PhysicsColliderSlot {
  Collider* collider = nullptr;
  PhysicsBodySlot* body = nullptr;  // the body it belongs to; null when static
  int childIndex = -1;              // in body->compound; -1 when not a child
  std::unique_ptr<btCollisionShape> shape;
  // Triangle meshes reference their arrays; they live as long as the shape.
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<int> meshIndices;
  std::vector<btScalar> meshVertices;
  std::unique_ptr<btCollisionObject> object;
  glm::vec3 builtScale{0.f};
  // Own-object transform version (static, trigger); a change means the collider moved.
  std::uint64_t version = ~std::uint64_t{0};
  // A body's part: the local transforms from its object up to the body's object, multiplied out.
  // It stays bit-for-bit the same while only the body moves.
  glm::mat4 chain{1.f};
  bool shapeDirty = true;
  bool attached = false;
  // A trigger's overlaps in the step being gathered (gatherTriggers); empty between steps.
  std::vector<Collider*> touching;
};

struct PhysicsBodySlot {
  Rigidbody* rigidbody = nullptr;
  std::unique_ptr<btCollisionShape> shape;  // btCompoundShape, or btEmptyShape without solids
  std::unique_ptr<btRigidBody> body;
  std::vector<PhysicsColliderSlot*> children;  // index = compound child index
  std::uint64_t version = ~std::uint64_t{0};
  bool inWorld = false;
  bool dirty = true;
  bool keptAwake = false;  // DISABLE_DEACTIVATION set by us for a kinematic body
  btVector3 linearBefore{0, 0, 0}, angularBefore{0, 0, 0}, originBefore{0, 0, 0};
};

namespace {

// Tags in btCollisionObject::getUserIndex() for objects this world made; the user pointer then
// holds the slot.
constexpr int kTagCollider = 0x43554331;
constexpr int kTagBody = 0x43554232;

constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;
// Triggers pair with nothing in the broadphase: overlaps are found by contact tests, which also see
// static-vs-kinematic overlaps that the dynamics world never pairs.
constexpr int kMaskDynamic = btBroadphaseProxy::AllFilter ^ kGroupTrigger;
constexpr int kMaskFixed =
    btBroadphaseProxy::AllFilter ^ (kGroupStatic | kGroupKinematic | kGroupTrigger);

btVector3 toBt(glm::vec3 v) {
  return {v.x, v.y, v.z};
}
glm::vec3 toGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btQuaternion toBt(glm::quat q) {
  return {q.x, q.y, q.z, q.w};
}
glm::quat toGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

glm::vec3 worldScale(const Transform& t) {
  glm::mat4 m = t.localToWorld();
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

glm::mat4 localMatrix(const Transform& t) {
  return glm::translate(glm::mat4(1.f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
         glm::scale(glm::mat4(1.f), t.localScale());
}

glm::mat4 chainToBody(const Collider& c, const GameObject& bodyObject) {
  glm::mat4 m(1.f);
  for (const GameObject* o = &c.gameObject(); o && o != &bodyObject; o = o->transform().parent())
    m = localMatrix(o->transform()) * m;
  return m;
}

bool sameScale(glm::vec3 a, glm::vec3 b) {
  glm::vec3 d = glm::abs(a - b);
  return std::max({d.x, d.y, d.z}) <=
         1e-5f * std::max({1.f, std::abs(a.x), std::abs(a.y), std::abs(a.z)});
}

// Pose of the collider's shape: its object's world rotation at the (scaled) centre offset.
btTransform colliderPose(const Collider& c) {
  const Transform& t = c.transform();
  return btTransform(toBt(t.rotation()), toBt(t.transformPoint(c.center())));
}

btTransform bodyPose(const Rigidbody& rb) {
  const Transform& t = rb.transform();
  glm::quat r = t.rotation();
  return btTransform(toBt(r), toBt(t.position() + r * rb.centerOfMass()));
}

// Squared distance from p to the triangle abc: the closest point lies in one of its regions
// (a corner, an edge, the face), found from where p projects.
btScalar distanceToTriangle2(const btVector3& p, const btVector3& a, const btVector3& b,
                             const btVector3& c) {
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return ap.length2();
  btVector3 bp = p - b;
  btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return bp.length2();
  btVector3 cp = p - c;
  btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return cp.length2();
  btScalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return (p - (a + ab * (d1 / (d1 - d3)))).length2();
  btScalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return (p - (a + ac * (d2 / (d2 - d6)))).length2();
  btScalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).length2();
  btScalar denom = 1 / (va + vb + vc);
  return (p - (a + ab * (vb * denom) + ac * (vc * denom))).length2();
}

// Bullet names a hit on a triangle mesh by the triangle's number alone, even inside a compound
// shape, so the compound child it came from is lost. The part is the mesh part whose triangle of
// that number lies nearest to the hit point.
PhysicsColliderSlot* meshPartAt(const PhysicsBodySlot& body, int triangle, const btVector3& point) {
  PhysicsColliderSlot* best = nullptr;
  btScalar bestDistance = 0;
  const auto* compound = static_cast<const btCompoundShape*>(body.shape.get());
  for (PhysicsColliderSlot* part : body.children) {
    const std::vector<int>& idx = part->meshIndices;
    if (!part->meshArray || triangle < 0 || std::size_t(triangle) >= idx.size() / 3) continue;
    btTransform toWorld =
        body.body->getWorldTransform() * compound->getChildTransform(part->childIndex);
    btVector3 corner[3];
    for (int k = 0; k < 3; ++k) {
      const btScalar* v = &part->meshVertices[3 * std::size_t(idx[3 * std::size_t(triangle) + k])];
      corner[k] = toWorld * btVector3(v[0], v[1], v[2]);
    }
    btScalar d = distanceToTriangle2(point, corner[0], corner[1], corner[2]);
    if (!best || d < bestDistance) best = part, bestDistance = d;
  }
  return best;
}

// Drag as a per-step divisor (v /= 1 + drag dt) expressed as Bullet's damping ((1 - d)^dt per
// step).
btScalar bulletDamping(float drag) {
  if (drag <= 0.f) return 0;
  constexpr float dt = Time::kFixedDeltaTime;
  return btScalar(1.0 - std::pow(1.0 + double(drag) * dt, -1.0 / dt));
}

std::unique_ptr<btBoxShape> makeBox(glm::vec3 half) {
  half = glm::max(glm::abs(half), glm::vec3(1e-3f));
  auto box = std::make_unique<btBoxShape>(toBt(half));
  // The margin sits inside the extents; keep it smaller than thin boxes.
  box->setMargin(std::min(btScalar(0.04), btScalar(0.2f * std::min({half.x, half.y, half.z}))));
  return box;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene)
    : scene_(scene),
      config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get())) {
  world_->setGravity(btVector3(0, -9.81f, 0));
  // Static objects' boxes are refreshed when they move (placeObject), not every step.
  world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Objects that moved to another scene (survivors of a load) go on in that scene's world.
  migrateStrays();
  for (auto& c : colliders_) {
    if (c->object) world_->removeCollisionObject(c->object.get());
    c->collider->world_ = nullptr;
    c->collider->slot_ = nullptr;
  }
  for (auto& b : bodies_) {
    removeFromWorld(*b);
    b->rigidbody->world_ = nullptr;
    b->rigidbody->slot_ = nullptr;
  }
}

glm::vec3 PhysicsWorld::gravity() const {
  return toGlm(world_->getGravity());
}
void PhysicsWorld::setGravity(glm::vec3 g) {
  world_->setGravity(toBt(g));
}

// ---------------------------------------------------------------------------------------------
// Membership

void PhysicsWorld::addBody(Rigidbody& rb) {
  assert(!rb.world_);
  auto slot = std::make_unique<PhysicsBodySlot>();
  slot->rigidbody = &rb;
  rb.world_ = this;
  rb.slot_ = slot.get();
  bodies_.push_back(std::move(slot));
  structureDirty_ = true;
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
  PhysicsBodySlot* slot = rb.slot_;
  if (!slot || rb.world_ != this) return;
  if (slot->body) {
    rb.velocity_ = toGlm(slot->body->getLinearVelocity());
    rb.angularVelocity_ = toGlm(slot->body->getAngularVelocity());
    wakeTouching(slot->body.get());
  }
  removeFromWorld(*slot);
  // Its colliders become static, or join a body further up, at the next refresh.
  for (auto& c : colliders_) {
    if (c->body != slot) continue;
    if (c->childIndex >= 0) {
      c->childIndex = -1;
      c->attached = false;
    }
    c->body = nullptr;
    c->shapeDirty = true;
  }
  // The compound still points at the children's shapes; it goes with the slot, before them.
  rb.world_ = nullptr;
  rb.slot_ = nullptr;
  std::erase_if(bodies_, [slot](auto& b) { return b.get() == slot; });
  structureDirty_ = true;
}

void PhysicsWorld::addCollider(Collider& c) {
  assert(!c.world_);
  auto slot = std::make_unique<PhysicsColliderSlot>();
  slot->collider = &c;
  c.world_ = this;
  c.slot_ = slot.get();
  colliders_.push_back(std::move(slot));
  structureDirty_ = true;
}

void PhysicsWorld::removeCollider(Collider& c) {
  PhysicsColliderSlot* slot = c.slot_;
  if (!slot || c.world_ != this) return;
  dropPairs(&c);
  detach(*slot);
  // A body that lost a part is rebuilt now: its compound must not keep the shape going away.
  for (auto& b : bodies_)
    if (b->dirty && b->body) rebuildBody(*b);
  c.world_ = nullptr;
  c.slot_ = nullptr;
  std::erase_if(colliders_, [slot](auto& s) { return s.get() == slot; });
}

void PhysicsWorld::colliderChanged(Collider& c) {
  if (!c.slot_ || c.world_ != this) return;
  c.slot_->shapeDirty = true;
  structureDirty_ = true;
}

void PhysicsWorld::bodyChanged(Rigidbody& rb) {
  PhysicsBodySlot* slot = rb.slot_;
  if (!slot || rb.world_ != this) return;
  if (slot->body && !slot->dirty) applyBodySettings(*slot);
}

void PhysicsWorld::setKinematic(Rigidbody& rb, bool /*on*/) {
  PhysicsBodySlot* slot = rb.slot_;
  if (!slot || rb.world_ != this) return;
  refreshStructure();
  if (slot->body) {
    slot->body->setLinearVelocity(btVector3(0, 0, 0));
    slot->body->setAngularVelocity(btVector3(0, 0, 0));
    slot->body->clearForces();
  }
  // Children may change shape (a triangle mesh is only kept on a kinematic body).
  for (PhysicsColliderSlot* c : slot->children) c->shapeDirty = true;
  slot->dirty = true;
  structureDirty_ = true;
  refreshStructure();
}

void PhysicsWorld::bodyShapeChanged(Rigidbody& rb) {
  if (!rb.slot_ || rb.world_ != this) return;
  rb.slot_->dirty = true;
  structureDirty_ = true;
}

Rigidbody* PhysicsWorld::colliderBody(Collider& c) {
  if (!c.slot_ || c.world_ != this) return nullptr;
  refreshStructure();
  return c.slot_ && c.slot_->body ? c.slot_->body->rigidbody : nullptr;
}

btRigidBody* PhysicsWorld::bulletBody(Rigidbody& rb) {
  if (!rb.slot_ || rb.world_ != this) return nullptr;
  refreshStructure();
  return rb.slot_ ? rb.slot_->body.get() : nullptr;
}

Collider* PhysicsWorld::colliderOf(const btCollisionObject* object, int partId, int index,
                                   const btVector3& point) const {
  if (!object) return nullptr;
  if (object->getUserIndex() == kTagCollider)
    return static_cast<PhysicsColliderSlot*>(object->getUserPointer())->collider;
  if (object->getUserIndex() == kTagBody) {
    auto* body = static_cast<PhysicsBodySlot*>(object->getUserPointer());
    if (body->children.empty()) return nullptr;
    if (partId >= 0)
      if (PhysicsColliderSlot* part = meshPartAt(*body, index, point)) return part->collider;
    if (index < 0 || index >= int(body->children.size())) index = 0;
    return body->children[index]->collider;
  }
  return nullptr;
}

Rigidbody* PhysicsWorld::rigidbodyOf(const btCollisionObject* object) const {
  if (!object) return nullptr;
  if (object->getUserIndex() == kTagBody)
    return static_cast<PhysicsBodySlot*>(object->getUserPointer())->rigidbody;
  if (object->getUserIndex() == kTagCollider) {
    auto* slot = static_cast<PhysicsColliderSlot*>(object->getUserPointer());
    return slot->body ? slot->body->rigidbody : nullptr;
  }
  return nullptr;
}

PhysicsBodySlot* PhysicsWorld::bodyFor(const Collider& collider) const {
  for (const GameObject* o = &collider.gameObject(); o; o = o->transform().parent())
    for (const auto& comp : o->components())
      if (auto* rb = detail::componentCast<Rigidbody>(comp.get());
          rb && rb->slot_ && rb->world_ == this)
        return rb->slot_;
  return nullptr;
}

void PhysicsWorld::migrateStrays() {
  std::vector<Collider*> colliders;
  std::vector<Rigidbody*> bodies;
  for (auto& c : colliders_)
    if (&c->collider->gameObject().scene() != &scene_) colliders.push_back(c->collider);
  for (auto& b : bodies_)
    if (&b->rigidbody->gameObject().scene() != &scene_) bodies.push_back(b->rigidbody);
  for (Collider* c : colliders) removeCollider(*c);
  for (Rigidbody* b : bodies) removeBody(*b);
  for (Rigidbody* b : bodies) b->gameObject().scene().physics().addBody(*b);
  for (Collider* c : colliders) c->gameObject().scene().physics().addCollider(*c);
}

// ---------------------------------------------------------------------------------------------
// Building Bullet objects

void PhysicsWorld::buildShape(PhysicsColliderSlot& slot, bool forBody, bool concaveAllowed) {
  Collider& c = *slot.collider;
  glm::vec3 scale = glm::abs(worldScale(c.transform()));
  slot.builtScale = worldScale(c.transform());
  // A compound may still point at the old shape until its body is rebuilt.
  if (slot.shape) retiredShapes_.push_back(std::move(slot.shape));
  if (slot.meshArray) retiredMeshes_.push_back(std::move(slot.meshArray));
  switch (c.kind()) {
    case ColliderKind::Box:
      slot.shape = makeBox(static_cast<BoxCollider&>(c).size() * scale * 0.5f);
      break;
    case ColliderKind::Sphere: {
      float r = std::abs(static_cast<SphereCollider&>(c).radius()) *
                std::max({scale.x, scale.y, scale.z});
      slot.shape = std::make_unique<btSphereShape>(std::max(r, 1e-3f));
      break;
    }
    case ColliderKind::Capsule: {
      auto& cap = static_cast<CapsuleCollider&>(c);
      int axis = std::clamp(cap.direction(), 0, 2);
      float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      float r = std::max(std::abs(cap.radius()) * across, 1e-3f);
      float h = std::max(std::abs(cap.height()) * scale[axis] - 2.f * r, 0.f);
      if (axis == 0)
        slot.shape = std::make_unique<btCapsuleShapeX>(r, h);
      else if (axis == 1)
        slot.shape = std::make_unique<btCapsuleShape>(r, h);
      else
        slot.shape = std::make_unique<btCapsuleShapeZ>(r, h);
      break;
    }
    case ColliderKind::Mesh: {
      auto& mesh = static_cast<MeshCollider&>(c);
      const auto& verts = mesh.vertices();
      const auto& idx = mesh.indices();
      if (verts.empty() || idx.size() < 3) break;  // no shape; setTriangles logged bad data
      bool hull = mesh.convex() || (forBody && !concaveAllowed);
      if (hull) {
        auto shape = std::make_unique<btConvexHullShape>();
        for (glm::vec3 v : verts) shape->addPoint(toBt(v * scale), false);
        // The margin lies outside the hull; keep it thin so meshes rest where they are drawn.
        shape->setMargin(0.01f);
        shape->recalcLocalAabb();
        slot.shape = std::move(shape);
      } else {
        slot.meshVertices.clear();
        for (glm::vec3 v : verts) {
          glm::vec3 s = v * scale;
          slot.meshVertices.insert(slot.meshVertices.end(), {s.x, s.y, s.z});
        }
        slot.meshIndices.assign(idx.begin(), idx.end());
        slot.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            int(slot.meshIndices.size() / 3), slot.meshIndices.data(), int(3 * sizeof(int)),
            int(verts.size()), slot.meshVertices.data(), int(3 * sizeof(btScalar)));
        slot.shape = std::make_unique<btBvhTriangleMeshShape>(slot.meshArray.get(), true);
      }
      break;
    }
  }
  slot.shapeDirty = false;
}

void PhysicsWorld::placeObject(PhysicsColliderSlot& slot) {
  slot.object->setWorldTransform(colliderPose(*slot.collider));
  slot.object->setInterpolationWorldTransform(slot.object->getWorldTransform());
  if (slot.object->getBroadphaseHandle()) world_->updateSingleAabb(slot.object.get());
}

void PhysicsWorld::attach(PhysicsColliderSlot& slot) {
  Collider& c = *slot.collider;
  bool asChild = !c.isTrigger() && slot.body;
  bool kinematicBody = slot.body && slot.body->rigidbody->isKinematic();
  if (slot.shapeDirty || !slot.shape) buildShape(slot, asChild, kinematicBody);
  slot.attached = true;
  if (!slot.shape) return;  // an empty mesh: joined, but nothing to collide with
  if (asChild) {
    slot.body->children.push_back(&slot);
    slot.body->dirty = true;
    return;
  }
  slot.object = std::make_unique<btCollisionObject>();
  slot.object->setCollisionShape(slot.shape.get());
  slot.object->setUserIndex(kTagCollider);
  slot.object->setUserPointer(&slot);
  if (c.isTrigger())
    slot.object->setCollisionFlags(slot.object->getCollisionFlags() |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
  placeObject(slot);
  slot.version = c.transform().version();
  if (c.isTrigger()) {
    world_->addCollisionObject(slot.object.get(), kGroupTrigger, 0);
  } else {
    world_->addCollisionObject(slot.object.get(), kGroupStatic, kMaskFixed);
    // A static collider never moves by itself. Left active, it makes Bullet test every body
    // asleep on it each step (a row of cones resting on the ground); asleep, such pairs wait
    // until the body wakes, and a static collider that is moved wakes what touches it.
    slot.object->setActivationState(ISLAND_SLEEPING);
  }
}

void PhysicsWorld::detach(PhysicsColliderSlot& slot) {
  if (slot.object) {
    if (!slot.collider->isTrigger()) wakeTouching(slot.object.get());
    world_->removeCollisionObject(slot.object.get());
    slot.object.reset();
  }
  if (slot.childIndex >= 0 && slot.body) {
    std::erase(slot.body->children, &slot);
    slot.body->dirty = true;
  } else if (slot.body) {
    // Attached but not yet in the compound.
    std::erase(slot.body->children, &slot);
  }
  slot.childIndex = -1;
  slot.attached = false;
}

void PhysicsWorld::removeFromWorld(PhysicsBodySlot& b) {
  if (b.inWorld) world_->removeRigidBody(b.body.get());
  b.inWorld = false;
}

void PhysicsWorld::addToWorld(PhysicsBodySlot& b) {
  bool kinematic = b.rigidbody->isKinematic();
  world_->addRigidBody(b.body.get(), kinematic ? kGroupKinematic : kGroupDynamic,
                       kinematic ? kMaskFixed : kMaskDynamic);
  // A kinematic body must stay awake to push; once dynamic again it may sleep. A caller's own
  // DISABLE_DEACTIVATION on a dynamic body (a vehicle chassis) is left alone.
  if (kinematic) {
    if (b.body->getActivationState() != DISABLE_DEACTIVATION) b.keptAwake = true;
    b.body->forceActivationState(DISABLE_DEACTIVATION);
  } else if (b.keptAwake) {
    b.body->forceActivationState(ACTIVE_TAG);
    b.keptAwake = false;
  }
  b.inWorld = true;
}

void PhysicsWorld::applyBodySettings(PhysicsBodySlot& b) {
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  if (rb.isKinematic()) {
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT));
  } else {
    float mass = rb.mass() > 0.f && std::isfinite(rb.mass()) ? rb.mass() : 1e-3f;
    // Without a solid part, a unit cube's inertia.
    btVector3 inertia(mass / 6.f, mass / 6.f, mass / 6.f);
    if (!b.children.empty()) b.shape->calculateLocalInertia(mass, inertia);
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(mass, inertia);
  }
  body.updateInertiaTensor();
  body.setDamping(bulletDamping(rb.drag()), bulletDamping(rb.angularDrag()));
  body.setAngularFactor(rb.freezeRotation() ? 0.f : 1.f);
  if (rb.freezeRotation()) body.setAngularVelocity(btVector3(0, 0, 0));
  int flags = body.getFlags();
  if (rb.useGravity()) {
    body.setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(world_->getGravity());
  } else {
    body.setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  if (!rb.isKinematic()) body.activate(true);
}

void PhysicsWorld::rebuildBody(PhysicsBodySlot& b) {
  Rigidbody& rb = *b.rigidbody;
  removeFromWorld(b);
  btTransform pose = bodyPose(rb);
  std::unique_ptr<btCollisionShape> shape;
  if (b.children.empty()) {
    shape = std::make_unique<btEmptyShape>();
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, int(b.children.size()));
    btTransform inverse = pose.inverse();
    for (std::size_t i = 0; i < b.children.size(); ++i) {
      PhysicsColliderSlot& child = *b.children[i];
      compound->addChildShape(inverse * colliderPose(*child.collider), child.shape.get());
      child.childIndex = int(i);
      child.chain = chainToBody(*child.collider, rb.gameObject());
    }
    shape = std::move(compound);
  }
  if (!b.body) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape.get());
    info.m_startWorldTransform = pose;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(kTagBody);
    b.body->setUserPointer(&b);
    if (!rb.isKinematic()) {
      b.body->setLinearVelocity(toBt(rb.velocity_));
      b.body->setAngularVelocity(toBt(rb.angularVelocity_));
    }
  } else {
    b.body->setCollisionShape(shape.get());
    b.body->setWorldTransform(pose);
  }
  b.body->setInterpolationWorldTransform(pose);
  b.shape = std::move(shape);  // the old shape goes only now that nothing points at it
  applyBodySettings(b);
  addToWorld(b);
  b.version = rb.transform().version();
  b.dirty = false;
}

void PhysicsWorld::refreshStructure() {
  // Code run inside the Bullet step (a vehicle's action) may ask for a body; rebuilding would pull
  // objects out of the world being stepped, so pending changes wait for the next step.
  if (!structureDirty_ || stepping_) return;
  structureDirty_ = false;
  for (auto& s : colliders_) {
    PhysicsColliderSlot& slot = *s;
    PhysicsBodySlot* wanted = bodyFor(*slot.collider);
    if (slot.attached && !slot.shapeDirty && wanted == slot.body) continue;
    detach(slot);
    slot.body = wanted;
    attach(slot);
  }
  for (auto& b : bodies_)
    if (b->dirty || !b->body) rebuildBody(*b);
  retiredShapes_.clear();
  retiredMeshes_.clear();
}

void PhysicsWorld::wakeTouching(btCollisionObject* object) {
  for (int i = 0, n = dispatcher_->getNumManifolds(); i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* other = nullptr;
    if (m->getBody0() == object) other = m->getBody1();
    if (m->getBody1() == object) other = m->getBody0();
    if (other) const_cast<btCollisionObject*>(other)->activate(true);
  }
}

// ---------------------------------------------------------------------------------------------
// Stepping

void PhysicsWorld::syncBeforeStep() {
  refreshStructure();
  for (auto& bp : bodies_) {
    PhysicsBodySlot& b = *bp;
    if (!b.body) continue;
    const Transform& t = b.rigidbody->transform();
    std::uint64_t version = t.version();
    bool moved = version != b.version;
    bool rebuild = false;
    btTransform pose = bodyPose(*b.rigidbody);
    const GameObject& bodyObject = b.rigidbody->gameObject();
    for (PhysicsColliderSlot* child : b.children) {
      bool onBodyObject = &child->collider->gameObject() == &bodyObject;
      glm::mat4 chain = onBodyObject ? glm::mat4(1.f) : chainToBody(*child->collider, bodyObject);
      bool shifted = chain != child->chain;
      if (!moved && !shifted) continue;
      // Something in the chain moved: a rescale or a re-parenting rebuilds the body; a part that
      // moved on its body is updated in place, keeping the body's contacts.
      if (!sameScale(worldScale(child->collider->transform()), child->builtScale) ||
          bodyFor(*child->collider) != &b) {
        child->shapeDirty = true;
        structureDirty_ = true;
        rebuild = true;
      } else if (shifted && child->childIndex >= 0) {
        static_cast<btCompoundShape*>(b.shape.get())
            ->updateChildTransform(child->childIndex,
                                   pose.inverse() * colliderPose(*child->collider));
        child->chain = chain;
        b.body->activate(true);
        if (!moved) world_->updateSingleAabb(b.body.get());
      }
    }
    if (rebuild) {
      b.dirty = true;
      continue;  // rebuilt (and placed) by the structure refresh below
    }
    if (!moved) continue;
    b.body->setWorldTransform(pose);
    // A kinematic body keeps its last pose as the interpolation pose: Bullet derives the velocity
    // with which it pushes from the move. A dynamic body is teleported.
    if (!b.rigidbody->isKinematic()) b.body->setInterpolationWorldTransform(pose);
    b.body->activate(true);
    world_->updateSingleAabb(b.body.get());
    b.version = version;
  }
  for (auto& b : bodies_)
    if (b->dirty) structureDirty_ = true;
  refreshStructure();

  for (auto& s : colliders_) {
    PhysicsColliderSlot& slot = *s;
    if (!slot.object) continue;
    std::uint64_t version = slot.collider->transform().version();
    if (version == slot.version) continue;
    if (!sameScale(worldScale(slot.collider->transform()), slot.builtScale) ||
        bodyFor(*slot.collider) != slot.body) {
      slot.shapeDirty = true;
      structureDirty_ = true;
      continue;
    }
    placeObject(slot);
    if (!slot.collider->isTrigger()) wakeTouching(slot.object.get());
    slot.version = version;
  }
  refreshStructure();
}

void PhysicsWorld::syncAfterStep() {
  for (auto& bp : bodies_) {
    PhysicsBodySlot& b = *bp;
    if (!b.body || !b.inWorld || b.rigidbody->isKinematic() || !b.body->isActive()) continue;
    const btTransform& pose = b.body->getWorldTransform();
    glm::quat r = toGlm(pose.getRotation());
    Transform& t = b.rigidbody->transform();
    t.setPositionAndRotation(toGlm(pose.getOrigin()) - r * b.rigidbody->centerOfMass(), r);
    b.version = t.version();
  }
  // Triggers follow their objects, which may just have been moved with their bodies.
  for (auto& s : colliders_) {
    PhysicsColliderSlot& slot = *s;
    if (!slot.object || !slot.collider->isTrigger()) continue;
    std::uint64_t version = slot.collider->transform().version();
    if (version == slot.version) continue;
    placeObject(slot);
    slot.version = version;
  }
}

void PhysicsWorld::fixedStep(float dt) {
  migrateStrays();
  syncBeforeStep();
  for (auto& b : bodies_) {
    if (!b->body) continue;
    b->linearBefore = b->body->getLinearVelocity();
    b->angularBefore = b->body->getAngularVelocity();
    b->originBefore = b->body->getWorldTransform().getOrigin();
  }
  stepping_ = true;
  // No substeps: one Bullet step of exactly dt, so the same inputs give the same results.
  world_->stepSimulation(dt, 0);
  stepping_ = false;
  syncAfterStep();

  gatherTriggers(stepTriggers_);
  gatherCollisions(stepCollisions_);
  stepEvents_.clear();
  diff(true, triggerPairs_, stepTriggers_, stepEvents_);
  diff(false, collisionPairs_, stepCollisions_, stepEvents_);
  dispatch(stepEvents_);
}

// ---------------------------------------------------------------------------------------------
// Contacts

namespace {

std::pair<const Collider*, const Collider*> key(const Collider* a, const Collider* b) {
  return a < b ? std::pair{a, b} : std::pair{b, a};
}

glm::vec3 pointVelocity(const PhysicsBodySlot* b, const btVector3& point) {
  if (!b) return glm::vec3(0.f);
  return toGlm(b->linearBefore + b->angularBefore.cross(point - b->originBefore));
}

}  // namespace

void PhysicsWorld::gatherCollisions(std::vector<Pair>& out) {
  out.clear();
  PairIndex& index = pairIndex_;
  index.clear();
  std::vector<btScalar>& deepest = deepest_;
  deepest.clear();
  for (int i = 0, n = dispatcher_->getNumManifolds(); i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    for (int j = 0, points = m->getNumContacts(); j < points; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      Collider* a = colliderOf(m->getBody0(), p.m_partId0, p.m_index0, p.getPositionWorldOnA());
      Collider* b = colliderOf(m->getBody1(), p.m_partId1, p.m_index1, p.getPositionWorldOnB());
      if (!a || !b || a == b || a->isTrigger() || b->isTrigger()) continue;
      auto [at, fresh] = index.tryEmplace(key(a, b), out.size());
      if (fresh) {
        Pair pair{a, b};
        pair.velocityA = pointVelocity(a->slot_->body, p.getPositionWorldOnA());
        pair.velocityB = pointVelocity(b->slot_->body, p.getPositionWorldOnB());
        out.push_back(pair);
        deepest.push_back(std::numeric_limits<btScalar>::max());
      }
      Pair& pair = out[at];
      bool flipped = pair.a != a;
      pair.impulse += float(p.getAppliedImpulse());
      if (p.getDistance() < deepest[at]) {
        deepest[at] = p.getDistance();
        pair.point = toGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body1 towards body0.
        pair.normalOnA = toGlm(p.m_normalWorldOnB) * (flipped ? -1.f : 1.f);
      }
    }
  }
}

// Only what moves asks the world what it overlaps: every body, and every trigger on a body. A
// static trigger hears of its overlaps from them, since nothing static ever sets one off; asking
// from each static trigger instead made a pile of them (a level of coins in one spot) cost the
// square of their number each step.
void PhysicsWorld::gatherTriggers(std::vector<Pair>& out) {
  struct Overlaps : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    const PhysicsBodySlot* selfBody;
    const PhysicsWorld* world;
    bool staticTriggersOnly = false;  // a body's question: only static triggers count
    std::vector<std::pair<Collider*, Collider*>> found;  // (self's collider, the other)
    // Pairs that would be dropped below are refused here, before Bullet's narrow phase runs:
    // a wheel's sensor sits inside its own car, whose compound shape is costly to test.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == self) return false;
      const PhysicsBodySlot* otherBody = nullptr;
      if (o->getUserIndex() == kTagBody) {
        otherBody = static_cast<const PhysicsBodySlot*>(o->getUserPointer());
      } else if (o->getUserIndex() == kTagCollider) {
        auto* slot = static_cast<const PhysicsColliderSlot*>(o->getUserPointer());
        if (staticTriggersOnly) return !slot->body && slot->collider->isTrigger();
        otherBody = slot->body;
      } else {
        return false;
      }
      return !staticTriggersOnly && otherBody != selfBody;
    }
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* w0, int part0,
                             int i0, const btCollisionObjectWrapper* w1, int part1,
                             int i1) override {
      const bool selfFirst = w0->getCollisionObject() == self;
      Collider* mine =
          selfFirst
              ? world->colliderOf(w0->getCollisionObject(), part0, i0, p.getPositionWorldOnA())
              : world->colliderOf(w1->getCollisionObject(), part1, i1, p.getPositionWorldOnB());
      Collider* other =
          selfFirst
              ? world->colliderOf(w1->getCollisionObject(), part1, i1, p.getPositionWorldOnB())
              : world->colliderOf(w0->getCollisionObject(), part0, i0, p.getPositionWorldOnA());
      const std::pair<Collider*, Collider*> pair{mine, other};
      if (mine && other && std::find(found.begin(), found.end(), pair) == found.end())
        found.push_back(pair);
      return 0;
    }
  };
  auto ask = [this](btCollisionObject* self, const PhysicsBodySlot* body, bool staticOnly) {
    Overlaps overlaps;
    overlaps.self = self;
    overlaps.selfBody = body;
    overlaps.world = this;
    overlaps.staticTriggersOnly = staticOnly;
    world_->contactTest(self, overlaps);
    return std::move(overlaps.found);
  };
  auto tell = [](Collider* staticTrigger, Collider* other) {
    auto& list = staticTrigger->slot_->touching;
    if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
  };

  for (auto& b : bodies_)
    if (b->inWorld && b->body)
      for (auto [mine, trigger] : ask(b->body.get(), b.get(), true)) tell(trigger, mine);
  for (auto& s : colliders_) {
    PhysicsColliderSlot& slot = *s;
    if (!slot.object || !slot.collider->isTrigger() || !slot.body) continue;
    for (auto [mine, other] : ask(slot.object.get(), slot.body, false)) {
      slot.touching.push_back(other);
      if (!other->slot_->body && other->isTrigger()) tell(other, mine);
    }
  }

  out.clear();
  PairIndex& index = pairIndex_;
  index.clear();
  for (auto& s : colliders_) {
    PhysicsColliderSlot& slot = *s;
    if (!slot.object || !slot.collider->isTrigger()) continue;
    for (Collider* other : slot.touching) {
      PhysicsBodySlot* otherBody = other->slot_->body;
      // Static against static never reports; nor do two parts of the same body.
      if (!slot.body && !otherBody) continue;
      if (slot.body && slot.body == otherBody) continue;
      if (index.tryEmplace(key(slot.collider, other), out.size()).second)
        out.push_back(Pair{slot.collider, other});
    }
    slot.touching.clear();
  }
}

void PhysicsWorld::dropPairs(Collider* c) {
  auto involves = [c](const Pair& p) { return p.a == c || p.b == c; };
  std::erase_if(triggerPairs_, involves);
  std::erase_if(collisionPairs_, involves);
}

void PhysicsWorld::diff(bool trigger, std::vector<Pair>& previous, std::vector<Pair>& current,
                        std::vector<Event>& events) {
  // Each pair of the last step is marked 1 while it has not been seen again in this one.
  PairIndex& before = pairIndex_;
  before.clear();
  for (const Pair& p : previous) before.tryEmplace(key(p.a, p.b), 1);
  for (const Pair& p : current) {
    std::size_t* unseen = before.find(key(p.a, p.b));
    bool stays = unseen && *unseen;
    if (stays) *unseen = 0;
    events.push_back(
        {trigger, stays ? Phase::Stay : Phase::Enter, p, p.a->handle(), p.b->handle()});
  }
  for (const Pair& p : previous)
    if (std::size_t* unseen = before.find(key(p.a, p.b)); unseen && *unseen)
      events.push_back({trigger, Phase::Exit, p, p.a->handle(), p.b->handle()});
  previous.swap(current);  // the old list's buffer is reused by the next step's gathering
}

void PhysicsWorld::dispatch(const std::vector<Event>& events) {
  // Hooks may disable, deactivate or destroy anything, so every call re-checks that both colliders
  // are still alive and in this world, and that the receiving component still runs.
  auto live = [this](const Event& e) {
    return Object::resolve(e.ha) == e.pair.a && Object::resolve(e.hb) == e.pair.b &&
           e.pair.a->world_ == this && e.pair.b->world_ == this;
  };
  auto deliver = [&](const Event& e, Collider& self, Collider& other, const Collision* collision) {
    Rigidbody* body = self.slot_ && self.slot_->body ? self.slot_->body->rigidbody : nullptr;
    Handle receivers[2] = {
        self.gameObject().handle(),
        body && &body->gameObject() != &self.gameObject() ? body->gameObject().handle() : Handle{}};
    for (Handle h : receivers) {
      // GameObject is final: an exact type test answers what a dynamic_cast would, cheaply.
      Object* resolved = Object::resolve(h);
      if (!resolved || typeid(*resolved) != typeid(GameObject)) continue;
      auto* object = static_cast<GameObject*>(resolved);
      std::size_t count = object->components().size();
      for (std::size_t i = 0; i < count && i < object->components().size(); ++i) {
        if (!live(e)) return;
        Component& c = *object->components()[i];
        if (!Lifecycle::isLive(c)) continue;
        if (e.trigger) {
          switch (e.phase) {
            case Phase::Enter:
              Lifecycle::guarded(c, "trigger enter", [&] { c.onTriggerEnter(other); });
              break;
            case Phase::Stay:
              Lifecycle::guarded(c, "trigger stay", [&] { c.onTriggerStay(other); });
              break;
            case Phase::Exit:
              Lifecycle::guarded(c, "trigger exit", [&] { c.onTriggerExit(other); });
              break;
          }
        } else {
          switch (e.phase) {
            case Phase::Enter:
              Lifecycle::guarded(c, "collision enter", [&] { c.onCollisionEnter(*collision); });
              break;
            case Phase::Stay:
              Lifecycle::guarded(c, "collision stay", [&] { c.onCollisionStay(*collision); });
              break;
            case Phase::Exit:
              Lifecycle::guarded(c, "collision exit", [&] { c.onCollisionExit(*collision); });
              break;
          }
        }
      }
      if (!live(e)) return;
    }
  };
  auto collisionFor = [](const Pair& p, bool forA) {
    Collider* other = forA ? p.b : p.a;
    Collision c;
    c.collider = other;
    c.gameObject = &other->gameObject();
    c.rigidbody = other->slot_ && other->slot_->body ? other->slot_->body->rigidbody : nullptr;
    c.point = p.point;
    c.normal = forA ? p.normalOnA : -p.normalOnA;
    c.relativeVelocity = forA ? p.velocityA - p.velocityB : p.velocityB - p.velocityA;
    c.impulse = p.impulse;
    return c;
  };
  for (const Event& e : events) {
    if (!live(e)) continue;
    Collision forA, forB;
    if (!e.trigger) {
      forA = collisionFor(e.pair, true);
      forB = collisionFor(e.pair, false);
    }
    deliver(e, *e.pair.a, *e.pair.b, &forA);
    if (live(e)) deliver(e, *e.pair.b, *e.pair.a, &forB);
  }
}

// ---------------------------------------------------------------------------------------------
// Queries

bool PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                           RaycastHit& hit, bool hitTriggers) {
  float length = glm::length(direction);
  if (!(length > 1e-8f) || !(maxDistance > 0.f) || !std::isfinite(length) ||
      !std::isfinite(origin.x + origin.y + origin.z))
    return false;
  if (!stepping_) syncBeforeStep();  // a query sees objects where their transforms are now
  constexpr float kFar = 1e5f;
  glm::vec3 dir = direction / length;
  float reach = std::min(maxDistance, kFar);
  btVector3 from = toBt(origin), to = toBt(origin + dir * reach);

  struct Nearest : btCollisionWorld::ClosestRayResultCallback {
    Nearest(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
    bool triggers = false;
    int part = -1, index = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getUserIndex() == kTagBody) return true;
      if (o->getUserIndex() != kTagCollider) return false;
      return triggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      // A compound's convex child arrives as part -1 with the child's index; a mesh triangle as
      // its part and triangle number.
      part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
      index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
  };
  Nearest nearest(from, to);
  nearest.triggers = hitTriggers;
  // Bullet's default convex ray test misses by centimetres on large boxes (a ground slab), which
  // would let the ground "win" over a thin pad lying on it; the GJK ray test is exact.
  nearest.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  world_->rayTest(from, to, nearest);
  if (!nearest.hasHit()) return false;
  Collider* collider =
      colliderOf(nearest.m_collisionObject, nearest.part, nearest.index, nearest.m_hitPointWorld);
  if (!collider) return false;
  hit.point = toGlm(nearest.m_hitPointWorld);
  hit.normal = glm::normalize(toGlm(nearest.m_hitNormalWorld));
  hit.distance = float(nearest.m_closestHitFraction) * reach;
  hit.collider = collider;
  hit.gameObject = &collider->gameObject();
  hit.rigidbody = rigidbodyOf(nearest.m_collisionObject);
  return true;
}

}  // namespace eng
