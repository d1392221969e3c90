/// Engine-internal: the Bullet world of one scene. It owns every Bullet object made for the scene's
/// Rigidbody and Collider components, steps them in fixed steps, and dispatches contact callbacks
/// after each step. Bullet objects it hands out stay valid until their component leaves the world
/// (disable, destroy) or its shape is rebuilt; do not keep them across frames.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "platform/handle.h"
#include "platform/physics.h"

namespace eng {

class Scene;

struct PhysicsColliderSlot;
struct PhysicsBodySlot;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// One step of exactly `dt` seconds: pushes moved transforms to Bullet, steps, writes dynamic
  /// poses back, then calls trigger and collision hooks (enter, stay, exit).
  void fixedStep(float dt);

  bool raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, RaycastHit& hit,
               bool hitTriggers = false);

  glm::vec3 gravity() const;
  void setGravity(glm::vec3 g);

  btDiscreteDynamicsWorld& bulletWorld() { return *world_; }
  /// The collider behind a Bullet object of this world; null for objects it did not make. For a
  /// body, `partId` and `index` are Bullet's shape identifiers of a contact or ray hit
  /// (btManifoldPoint::m_partId0/m_index0, LocalShapeInfo): part -1 names a compound child by
  /// index; part 0 or more a triangle of a mesh part, told apart by the world `point` of the hit.
  /// Without them, or with an unknown index, the body's first solid collider.
  Collider* colliderOf(const btCollisionObject* object, int partId = -1, int index = -1,
                       const btVector3& point = btVector3(0, 0, 0)) const;
  Rigidbody* rigidbodyOf(const btCollisionObject* object) const;
  /// The Bullet body of an enabled Rigidbody of this world, built now if it was pending.
  btRigidBody* bulletBody(Rigidbody& body);

  Scene& scene() const { return scene_; }
  /// Number of colliders and bodies in the world, and of contact pairs currently reported.
  std::size_t colliderCount() const { return colliders_.size(); }
  std::size_t bodyCount() const { return bodies_.size(); }
  std::size_t triggerPairCount() const { return triggerPairs_.size(); }
  std::size_t collisionPairCount() const { return collisionPairs_.size(); }

  // Membership and changes, called by the components.
  void addBody(Rigidbody& body);
  void removeBody(Rigidbody& body);
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  void bodyChanged(Rigidbody& body);
  void colliderChanged(Collider& collider);
  void setKinematic(Rigidbody& body, bool on);
  /// The centre of mass moved: the compound is rebuilt before the next step or query.
  void bodyShapeChanged(Rigidbody& body);
  /// The body a collider currently belongs to (pending changes applied first).
  Rigidbody* colliderBody(Collider& collider);

 private:
  struct Pair {
    Collider* a;
    Collider* b;
    // Contact summary of the last step (collisions only), as seen from a.
    glm::vec3 point{0.f};
    glm::vec3 normalOnA{0.f};
    glm::vec3 velocityA{0.f};
    glm::vec3 velocityB{0.f};
    float impulse = 0.f;
  };
  // A sorted index from collider pairs to a number, kept across steps so that once its buffer
  // has grown a step allocates nothing for it.
  class PairIndex {
   public:
    using Key = std::pair<const Collider*, const Collider*>;
    void clear() { entries_.clear(); }
    /// The number stored for `k`, storing `value` first when `k` is new; true when it was new.
    std::pair<std::size_t, bool> tryEmplace(Key k, std::size_t value) {
      auto it = lowerBound(k);
      if (it != entries_.end() && it->first == k) return {it->second, false};
      entries_.insert(it, {k, value});
      return {value, true};
    }
    /// The number stored for `k`, null when absent; valid until the next tryEmplace or clear.
    std::size_t* find(Key k) {
      auto it = lowerBound(k);
      return it != entries_.end() && it->first == k ? &it->second : nullptr;
    }

   private:
    std::vector<std::pair<Key, std::size_t>>::iterator lowerBound(const Key& k) {
      return std::lower_bound(entries_.begin(), entries_.end(), k,
                              [](const auto& e, const Key& key) { return e.first < key; });
    }
    std::vector<std::pair<Key, std::size_t>> entries_;
  };
  enum class Phase { Enter, Stay, Exit };
  struct Event {
    bool trigger;
    Phase phase;
    Pair pair;
    Handle ha, hb;
  };

  void refreshStructure();
  void syncBeforeStep();
  void syncAfterStep();
  void attach(PhysicsColliderSlot& slot);
  void detach(PhysicsColliderSlot& slot);
  void rebuildBody(PhysicsBodySlot& body);
  void buildShape(PhysicsColliderSlot& slot, bool forBody, bool concaveAllowed);
  void placeObject(PhysicsColliderSlot& slot);
  void applyBodySettings(PhysicsBodySlot& body);
  void addToWorld(PhysicsBodySlot& body);
  void removeFromWorld(PhysicsBodySlot& body);
  void wakeTouching(btCollisionObject* object);
  void dropPairs(Collider* collider);
  void gatherCollisions(std::vector<Pair>& out);
  void gatherTriggers(std::vector<Pair>& out);
  void diff(bool trigger, std::vector<Pair>& previous, std::vector<Pair>& current,
            std::vector<Event>& events);
  void dispatch(const std::vector<Event>& events);
  PhysicsBodySlot* bodyFor(const Collider& collider) const;
  void migrateStrays();

  Scene& scene_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  // Join order, which fixes the order of every pass (and so the simulation's determinism).
  std::vector<std::unique_ptr<PhysicsBodySlot>> bodies_;
  std::vector<std::unique_ptr<PhysicsColliderSlot>> colliders_;
  bool structureDirty_ = false;
  bool stepping_ = false;

  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes_;
  std::vector<std::unique_ptr<btTriangleIndexVertexArray>> retiredMeshes_;

  std::vector<Pair> triggerPairs_;
  std::vector<Pair> collisionPairs_;
  // Buffers of one step, kept for their capacity.
  std::vector<Pair> stepTriggers_, stepCollisions_;
  std::vector<Event> stepEvents_;
  std::vector<btScalar> deepest_;
  PairIndex pairIndex_;
};

}  // namespace eng
