/// A vehicle raycaster that remembers, for each ray of a step, which collision object it hit, so
/// each wheel knows its ground object. Rays are numbered in cast order since the last beginStep();
/// the raycast vehicle casts one ray per wheel in wheel order. Hit objects are borrowed pointers,
/// valid until the object leaves the world; do not keep them past the step.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace vehiclekit {

struct WheelRayHit {
  const btCollisionObject* object = nullptr;  ///< null when the ray hit nothing
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 1, 0};
  btScalar fraction = 1;
};

class WheelRaycaster : public btVehicleRaycaster {
 public:
  /// `ignore` (the chassis) is never reported. Objects without contact response (triggers) are
  /// skipped: a wheel rolls through them.
  WheelRaycaster(btCollisionWorld& world, const btCollisionObject* ignore);

  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override;

  void beginStep() { count_ = 0; }
  int rayCount() const { return count_; }
  /// The hit of ray `index` of this step; an empty hit for an index not cast yet.
  const WheelRayHit& hit(int index) const;

 private:
  btCollisionWorld& world_;
  const btCollisionObject* ignore_;
  std::vector<WheelRayHit> hits_;
  int count_ = 0;
};

}  // namespace vehiclekit
