/// Physics components and queries: rigid bodies, box/sphere/capsule/mesh colliders (solid or
/// trigger), contact hooks and raycasts, simulated by the scene's own physics world in fixed steps.
/// Collision and RaycastHit are transient: their pointers are valid during the call (keep a Ref).
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/component.h"
#include "platform/reflect.h"

namespace eng {

class GameObject;
class PhysicsWorld;
class Registry;
class Rigidbody;
class Scene;
struct PhysicsBodySlot;
struct PhysicsColliderSlot;

/// One contact pair as seen from the receiving side: collider, gameObject and rigidbody are the
/// other side's (gameObject is the other collider's object, rigidbody the body it belongs to or
/// null when static). normal points from the other side towards the receiver. relativeVelocity is
/// the receiver's velocity minus the other's at the contact point, taken before the step, so an
/// impact reports its approach speed. impulse is the total impulse the solver applied (N s).
struct Collision {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  glm::vec3 relativeVelocity{0.f};
  float impulse = 0.f;
  Rigidbody* rigidbody = nullptr;
};

struct RaycastHit {
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;  ///< the hit collider's object
  Rigidbody* rigidbody = nullptr;    ///< the body the hit collider belongs to; null when static
};

enum class ForceMode {
  Force,           ///< N, over the next step, scaled by 1/mass
  Acceleration,    ///< m/s², over the next step, whatever the mass
  Impulse,         ///< N s, now, scaled by 1/mass
  VelocityChange,  ///< m/s, now, whatever the mass
};

/// Makes its object and the solid colliders on it and its descendants one simulated body. The
/// simulation writes the pose back to the object after each fixed step; setting the object's
/// transform teleports the body. A kinematic body follows its transform and pushes dynamic ones.
/// Velocities are world space; angular ones in radians per second.
class Rigidbody : public Component {
 public:
  static void reflect(TypeBuilder<Rigidbody>& t);
  ~Rigidbody() override;

  /// A body's mass when its scene data gives none.
  static constexpr float kDefaultMass = 1.f;
  float mass() const { return mass_; }
  void setMass(float kg);
  bool isKinematic() const { return isKinematic_; }
  /// Switching to kinematic stops the body where it is; switching back lets it fall from rest.
  void setKinematic(bool on);
  bool freezeRotation() const { return freezeRotation_; }
  void setFreezeRotation(bool on);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  float drag() const { return drag_; }
  void setDrag(float perSecond);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float perSecond);
  /// In the object's local (unscaled) frame.
  glm::vec3 centerOfMass() const { return centerOfMass_; }
  void setCenterOfMass(glm::vec3 local);

  glm::vec3 velocity() const;
  void setVelocity(glm::vec3 v);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(glm::vec3 w);
  void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  /// As addForce, with `force` in the body's own frame.
  void addRelativeForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  void addTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
  /// Instantaneous velocity change in the body's own frame, whatever the mass.
  void addRelativeVelocityChange(glm::vec3 dv) { addRelativeForce(dv, ForceMode::VelocityChange); }

  bool isSleeping() const;
  void wakeUp();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  void changed();

  float mass_ = kDefaultMass;
  bool isKinematic_ = false;
  bool freezeRotation_ = false;
  bool useGravity_ = true;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  glm::vec3 centerOfMass_{0.f};
  // Kept while the body is out of the world, so a re-enabled body goes on as it left.
  glm::vec3 velocity_{0.f};
  glm::vec3 angularVelocity_{0.f};

  PhysicsWorld* world_ = nullptr;
  PhysicsBodySlot* slot_ = nullptr;
};

enum class ColliderKind { Box, Sphere, Capsule, Mesh };

/// A collision shape on an object. Solid colliders under a Rigidbody (on its object or a
/// descendant) are part of that body; others are static. A trigger does not block: it reports what
/// overlaps it (onTriggerEnter/Stay/Exit on both sides) when at least one side belongs to a
/// Rigidbody; solid pairs report onCollisionEnter/Stay/Exit while the simulation has contacts for
/// them. Hooks go to the active, enabled components of each collider's object and, when different,
/// of its body's object, after the step. The object's world scale applies to the shape. A disabled
/// or destroyed collider reports nothing more (no exit either). Colliders only meet colliders of
/// the same scene.
class Collider : public Component {
 public:
  ~Collider() override;

  ColliderKind kind() const { return kind_; }
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);
  /// Shape centre in the object's local frame.
  glm::vec3 center() const { return center_; }
  void setCenter(glm::vec3 local);
  /// The body this collider belongs to in the simulation, or null when static or not enabled.
  Rigidbody* attachedRigidbody() const;

 protected:
  explicit Collider(ColliderKind kind) : kind_(kind) {}
  void onEnable() override;
  void onDisable() override;
  /// Shape parameters changed: the shape is rebuilt before the next query or step.
  void shapeChanged();

  template <class T>
  static void reflectBase(TypeBuilder<T>& t) {
    t.field("isTrigger", &Collider::isTrigger_).field("center", &Collider::center_);
  }

  bool isTrigger_ = false;
  glm::vec3 center_{0.f};

 private:
  friend class PhysicsWorld;
  ColliderKind kind_;
  PhysicsWorld* world_ = nullptr;
  PhysicsColliderSlot* slot_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  static void reflect(TypeBuilder<BoxCollider>& t);
  BoxCollider() : Collider(ColliderKind::Box) {}
  glm::vec3 size() const { return size_; }
  void setSize(glm::vec3 s);

 private:
  glm::vec3 size_{1.f};
};

class SphereCollider : public Collider {
 public:
  static void reflect(TypeBuilder<SphereCollider>& t);
  SphereCollider() : Collider(ColliderKind::Sphere) {}
  /// Scaled by the largest component of the object's world scale.
  float radius() const { return radius_; }
  void setRadius(float r);

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  static void reflect(TypeBuilder<CapsuleCollider>& t);
  CapsuleCollider() : Collider(ColliderKind::Capsule) {}
  float radius() const { return radius_; }
  void setRadius(float r);
  /// End to end, caps included; never less than the diameter.
  float height() const { return height_; }
  void setHeight(float h);
  /// 0 = x, 1 = y, 2 = z in the object's local frame.
  int direction() const { return direction_; }
  void setDirection(int axis);

 private:
  float radius_ = 0.5f;
  float height_ = 2.f;
  int direction_ = 1;
};

/// A triangle mesh. Static and kinematic ones collide with the triangles; on a dynamic body, or
/// with `convex` set, the convex hull of the vertices is used instead.
class MeshCollider : public Collider {
 public:
  static void reflect(TypeBuilder<MeshCollider>& t);
  MeshCollider() : Collider(ColliderKind::Mesh) {}
  /// Indices are triangle corners, three per triangle. Bad data (an index out of range, a count not
  /// divisible by three) logs a "PHYSICS: ..." line and leaves the collider without a shape.
  void setTriangles(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);
  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  bool convex() const { return convex_; }
  void setConvex(bool on);

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<std::uint32_t> indices_;
  bool convex_ = false;
};

/// Queries on a scene's physics world, for code that only sees the platform headers.
class Physics {
 public:
  /// The nearest collider hit within maxDistance along direction (normalised here; a zero direction
  /// or a non-positive distance hits nothing). Triggers only when hitTriggers is set.
  static bool raycast(Scene& scene, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                      RaycastHit& hit, bool hitTriggers = false);
  static glm::vec3 gravity(Scene& scene);
  static void setGravity(Scene& scene, glm::vec3 g);
};

/// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider and MeshCollider.
void registerPhysicsComponents(Registry& registry);

}  // namespace eng
