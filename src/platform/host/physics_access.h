/// Bullet's side of a scene's physics, for a package that drives Bullet objects of that world
/// itself (the vehicle package's raycast vehicle). Everything returned belongs to the world: it is
/// valid until its component leaves the world (disable, destroy) or its shape is rebuilt, so look
/// it up again each frame instead of keeping it.
#pragma once

class btDiscreteDynamicsWorld;
class btRigidBody;
class btCollisionObject;

namespace eng {

class Scene;
class Collider;
class Rigidbody;

namespace physics_access {

btDiscreteDynamicsWorld& bulletWorld(Scene& scene);
/// The Bullet body of an enabled Rigidbody, built now if it was pending; null otherwise.
btRigidBody* bulletBody(Rigidbody& body);
/// The collider behind a Bullet object of the scene's world. For a body, childIndex picks the part
/// of its compound shape (as in btManifoldPoint::m_index0/1); -1 or an unknown index gives the
/// body's first solid collider. Null for objects the world did not make.
Collider* colliderOf(Scene& scene, const btCollisionObject* object, int childIndex = -1);

}  // namespace physics_access
}  // namespace eng
