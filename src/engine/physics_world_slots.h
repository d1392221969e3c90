/// Engine-internal: what the parts of PhysicsWorld (physics_world*.cpp) share: the slot that
/// each collider and body has in the world, the tags on the Bullet objects the world makes, and
/// the poses between the scene's transforms and Bullet's.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/bullet_math.h"
#include "platform/object.h"
#include "platform/physics.h"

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

namespace physics_parts {

// Tags in btCollisionObject::getUserIndex() for objects this world made; the user pointer then
// holds the slot.
inline constexpr int kTagCollider = 0x43554331;
inline constexpr int kTagBody = 0x43554232;

inline glm::vec3 worldScale(const Transform& t) {
  glm::mat4 m = t.localToWorld();
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

inline glm::mat4 localMatrix(const Transform& t) {
  return glm::translate(glm::mat4(1.f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
         glm::scale(glm::mat4(1.f), t.localScale());
}

inline glm::mat4 chainToBody(const Collider& c, const GameObject& bodyObject) {
  glm::mat4 m(1.f);
  for (const GameObject* o = &c.gameObject(); o && o != &bodyObject; o = o->transform().parent())
    m = localMatrix(o->transform()) * m;
  return m;
}

// Pose of the collider's shape: its object's world rotation at the (scaled) centre offset.
inline btTransform colliderPose(const Collider& c) {
  const Transform& t = c.transform();
  return btTransform(toBt(t.rotation()), toBt(t.transformPoint(c.center())));
}

inline btTransform bodyPose(const Rigidbody& rb) {
  const Transform& t = rb.transform();
  glm::quat r = t.rotation();
  return btTransform(toBt(r), toBt(t.position() + r * rb.centerOfMass()));
}

}  // namespace physics_parts
}  // namespace eng
