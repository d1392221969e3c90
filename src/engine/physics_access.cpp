/*
 * Gives direct access to the Bullet objects behind a scene by forwarding to its physics world;
 * bulletBody() may first rebuild bodies with pending changes.
 */
#include "platform/host/physics_access.h"

#include "engine/physics_world.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace eng::physics_access {

btDiscreteDynamicsWorld& bulletWorld(Scene& scene) {
  return scene.physics().bulletWorld();
}

btRigidBody* bulletBody(Rigidbody& body) {
  return body.scene().physics().bulletBody(body);
}

Collider* colliderOf(Scene& scene, const btCollisionObject* object, int childIndex) {
  return scene.physics().colliderOf(object, childIndex);
}

}  // namespace eng::physics_access
