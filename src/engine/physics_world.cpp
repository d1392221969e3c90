// PhysicsWorld: its Bullet world, and the Bullet objects it builds for colliders and bodies.

#include <algorithm>
#include <cmath>

#include "engine/physics_world.h"
#include "engine/physics_world_slots.h"
#include "platform/time.h"

namespace eng {

using namespace physics_parts;

namespace {

constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;
// Triggers pair with nothing in the broadphase: overlaps are found by contact tests, which also see
// static-vs-kinematic overlaps that the dynamics world never pairs.
constexpr int kMaskDynamic = btBroadphaseProxy::AllFilter ^ kGroupTrigger;
constexpr int kMaskFixed =
    btBroadphaseProxy::AllFilter ^ (kGroupStatic | kGroupKinematic | kGroupTrigger);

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

}  // namespace eng
