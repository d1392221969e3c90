// PhysicsWorld: one fixed step, with the transforms synchronised before and after it.

#include "engine/physics_world.h"
#include "engine/physics_world_slots.h"

namespace eng {

using namespace physics_parts;

namespace {

bool sameScale(glm::vec3 a, glm::vec3 b) {
  glm::vec3 d = glm::abs(a - b);
  return std::max({d.x, d.y, d.z}) <=
         1e-5f * std::max({1.f, std::abs(a.x), std::abs(a.y), std::abs(a.z)});
}

}  // namespace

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

}  // namespace eng
