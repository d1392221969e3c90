// PhysicsWorld: rays.

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics_world.h"
#include "engine/physics_world_slots.h"

namespace eng {

using namespace physics_parts;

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
