/// A Bullet world with flat ground for vehicle tests and benchmarks: fixed 0.02 s steps, one
/// internal step per call, so runs are deterministic. Owns everything it creates.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "vehiclekit/vehicle_physics.h"

namespace vehiclekit::testing {

inline constexpr float kDt = 0.02f;

class TestWorld {
 public:
  TestWorld() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    // A plane, not a huge box: ray tests against very large convex shapes lose precision.
    shapes_.push_back(std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0));
    ground_ = addStaticBody(shapes_.back().get(), btVector3(0, 0, 0));
  }
  ~TestWorld() {
    vehicles_.clear();
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }

  btDiscreteDynamicsWorld& world() { return world_; }
  btRigidBody* ground() { return ground_; }

  /// A static box whose centre is at `centre`.
  btRigidBody* addStaticBox(const btVector3& halfExtents, const btVector3& centre) {
    shapes_.push_back(std::make_unique<btBoxShape>(halfExtents));
    return addStaticBody(shapes_.back().get(), centre);
  }

  btRigidBody* addStaticBody(btCollisionShape* shape, const btVector3& centre) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
    info.m_startWorldTransform.setIdentity();
    info.m_startWorldTransform.setOrigin(centre);
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    world_.addRigidBody(bodies_.back().get());
    return bodies_.back().get();
  }

  /// A vehicle standing at (x, 0, z) facing +z, dropped from its unloaded ride height.
  VehiclePhysics* addVehicle(const VehicleTuning& tuning, float x = 0, float z = 0) {
    const WheelDef& w = tuning.wheels.front();
    const float height = tuning.suspensionRestLength + w.radius - w.connection.y + 0.02f;
    btTransform start = btTransform::getIdentity();
    start.setOrigin(btVector3(x, height, z));
    auto v = VehiclePhysics::create(world_, tuning, start);
    if (!v) return nullptr;
    vehicles_.push_back(std::move(v));
    return vehicles_.back().get();
  }

  void step(int steps = 1) {
    for (int i = 0; i < steps; ++i) world_.stepSimulation(kDt, 1, kDt);
  }
  void stepSeconds(float seconds) { step(static_cast<int>(seconds / kDt + 0.5f)); }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::unique_ptr<VehiclePhysics>> vehicles_;
  btRigidBody* ground_ = nullptr;
};

/// Full throttle from rest; seconds to reach `kmh`, or a negative value if not within `limit` s.
inline float timeToSpeed(TestWorld& w, VehiclePhysics& v, float kmh, float limit) {
  v.setInput({.throttle = 1});
  for (float t = 0; t < limit; t += kDt) {
    w.step();
    if (v.forwardSpeed() * 3.6f >= kmh) return t + kDt;
  }
  return -1;
}

}  // namespace vehiclekit::testing
