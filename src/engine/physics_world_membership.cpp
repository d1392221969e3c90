// PhysicsWorld: colliders and bodies joining and leaving, and the component behind a Bullet object.

#include <cassert>

#include "engine/physics_world.h"
#include "engine/physics_world_slots.h"
#include "platform/scene.h"

namespace eng {

using namespace physics_parts;

namespace {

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

}  // namespace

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

}  // namespace eng
