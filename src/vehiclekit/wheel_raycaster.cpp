#include "vehiclekit/wheel_raycaster.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace vehiclekit {

namespace {

struct ClosestSolidHit : btCollisionWorld::ClosestRayResultCallback {
  ClosestSolidHit(const btVector3& from, const btVector3& to, const btCollisionObject* ignore)
      : ClosestRayResultCallback(from, to), ignore_(ignore) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == ignore_ || !obj->hasContactResponse()) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }

  const btCollisionObject* ignore_;
};

const WheelRayHit kNoHit{};
constexpr btScalar kSteepestGround = 0.7f;  // cosine of the steepest slope a wheel stands on

}  // namespace

WheelRaycaster::WheelRaycaster(btCollisionWorld& world, const btCollisionObject* ignore)
    : world_(world), ignore_(ignore) {}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to,
                              btVehicleRaycasterResult& result) {
  ClosestSolidHit cb(from, to, ignore_);
  // The default convex ray test misses by centimetres on large boxes, so a wheel over a thin pad
  // lying on a ground slab could report the slab; the GJK ray test is exact.
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  world_.rayTest(from, to, cb);
  if (static_cast<int>(hits_.size()) <= count_) hits_.resize(count_ + 1);
  WheelRayHit& h = hits_[count_++];
  if (!cb.hasHit()) {
    h = WheelRayHit{};
    return nullptr;
  }
  h.object = cb.m_collisionObject;
  h.point = cb.m_hitPointWorld;
  h.normal = cb.m_hitNormalWorld.normalized();
  // A ray that grazes the side of a step (a kerb, the bay's raised slab) finds a steep normal,
  // and the suspension, which pushes along it, would hold the wheel against the step like a
  // rail. A tyre rolls up such an edge, so there the wheel is given the ray's own up.
  const btVector3 up = (from - to).normalized();
  if (h.normal.dot(up) < kSteepestGround) h.normal = up;
  h.fraction = cb.m_closestHitFraction;
  result.m_hitPointInWorld = h.point;
  result.m_hitNormalInWorld = h.normal;
  result.m_distFraction = h.fraction;
  // The vehicle only tests for non-null; it substitutes its own fixed body for friction.
  return const_cast<btCollisionObject*>(h.object);
}

const WheelRayHit& WheelRaycaster::hit(int index) const {
  if (index < 0 || index >= count_) return kNoHit;
  return hits_[index];
}

}  // namespace vehiclekit
