/*
 * Keeps each object's position, rotation and scale relative to its parent and derives the world
 * values on demand. A setter stores the local value and calls touch, which stamps a new version
 * and marks the world caches stale down the subtree. A getter rebuilds a stale cache from the
 * parent's, so a read climbs only as far as the caches are out of date. World setters convert into
 * the parent's space and go through the local setters. setParent moves an object between sibling
 * lists and must keep both lists, the caches and the active state in step.
 */
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/log.h"
#include "platform/scene.h"

namespace eng {
namespace {

// Maps an angle into [0, 360). fmod keeps the sign, so -90 becomes 270; values within 0.0001 of a
// full turn, such as rounding noise just below zero, become 0.
float wrapDegrees(float d) {
  d = std::fmod(d, 360.f);
  if (d < 0.f) d += 360.f;
  if (d >= 360.f - 1e-4f) d = 0.f;
  return d;
}

}  // namespace

// Applied to a vector, the product turns about Z first, then X, then Y. toEuler relies on this
// order.
glm::quat Transform::fromEuler(glm::vec3 degrees) {
  glm::vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::toEuler(glm::quat q) {
  // R = Ry * Rx * Rz; glm matrices are indexed [column][row].
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // Rounding can push the entry slightly past 1, for which asin would return NaN.
  float sinX = std::clamp(-m[2][1], -1.f, 1.f);
  float x = std::asin(sinX);
  float y, z;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // With X within about 0.26 degrees of 90 or -90, Y and Z turn about the same axis and only
    // their combination is defined. Z is set to 0 and Y takes it all: (90, 30, 10) comes back as
    // (90, 20, 0), the same rotation.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
  return {wrapDegrees(d.x), wrapDegrees(d.y), wrapDegrees(d.z)};
}

void Transform::setLocalPosition(glm::vec3 p) {
  localPosition_ = p;
  touch();
}
void Transform::setLocalRotation(glm::quat q) {
  // Normalizing here stops rounding errors from building up over repeated rotate calls.
  localRotation_ = glm::normalize(q);
  touch();
}
void Transform::setLocalScale(glm::vec3 s) {
  localScale_ = s;
  touch();
}
glm::vec3 Transform::localEulerAngles() const {
  return toEuler(localRotation_);
}
void Transform::setLocalEulerAngles(glm::vec3 degrees) {
  setLocalRotation(fromEuler(degrees));
}

glm::mat4 Transform::localToWorld() const {
  if (worldStale_) {
    glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) *
                      glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.f), localScale_);
    // Recurses up the parents, each of which refreshes its own cache on the way.
    world_ = parent_ ? parent_->transform().localToWorld() * local : local;
    worldStale_ = false;
  }
  return world_;
}

// Multiplies rotations alone instead of taking them from the matrix, so scale in the parents does
// not enter.
const glm::quat& Transform::worldRotation() const {
  if (rotationStale_) {
    worldRotation_ =
        parent_ ? parent_->transform().worldRotation() * localRotation_ : localRotation_;
    rotationStale_ = false;
  }
  return worldRotation_;
}

const glm::mat4& Transform::worldInverse() const {
  if (inverseStale_) {
    worldInverse_ = glm::inverse(localToWorld());
    inverseStale_ = false;
  }
  return worldInverse_;
}

// Needs the parent's matrix only, so reading a position does not build this object's own.
glm::vec3 Transform::position() const {
  return parent_ ? glm::vec3(parent_->transform().localToWorld() * glm::vec4(localPosition_, 1.f))
                 : localPosition_;
}

glm::quat Transform::rotation() const {
  return worldRotation();
}

void Transform::setPosition(glm::vec3 p) {
  if (parent_) p = glm::vec3(parent_->transform().worldInverse() * glm::vec4(p, 1.f));
  setLocalPosition(p);
}

void Transform::setRotation(glm::quat q) {
  // With parent rotation P the local value is inverse(P) * q, so that P * local gives q again.
  setLocalRotation(parent_ ? glm::inverse(parent_->transform().rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const {
  return toEuler(rotation());
}
void Transform::setEulerAngles(glm::vec3 degrees) {
  setRotation(fromEuler(degrees));
}

void Transform::setPositionAndRotation(glm::vec3 p, glm::quat q) {
  setPosition(p);
  setRotation(q);
}

glm::vec3 Transform::forward() const {
  return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
  return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
  return rotation() * glm::vec3(0, 1, 0);
}

void Transform::lookAt(glm::vec3 worldTarget, glm::vec3 worldUp) {
  glm::vec3 dir = worldTarget - position();
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  // Left-handed basis: right = up x forward.
  glm::vec3 right = glm::cross(worldUp, dir);
  // Looking straight up with worldUp (0, 1, 0) makes the cross product zero. The Z axis then
  // stands in and gives right (-1, 0, 0) and up (0, 0, 1).
  if (glm::length(right) < 1e-6f) right = glm::cross(glm::vec3(0, 0, 1), dir);
  right = glm::normalize(right);
  glm::vec3 up = glm::cross(dir, right);
  setRotation(glm::quat_cast(glm::mat3(right, up, dir)));
}

void Transform::rotate(glm::vec3 eulerDegrees) {
  // Multiplying on the right turns about the object's own axes, not the parent's.
  setLocalRotation(localRotation_ * fromEuler(eulerDegrees));
}

glm::vec3 Transform::transformPoint(glm::vec3 local) const {
  return glm::vec3(localToWorld() * glm::vec4(local, 1.f));
}
// Applies rotation only: unlike transformPoint, neither position nor scale counts, so the length
// is kept.
glm::vec3 Transform::transformDirection(glm::vec3 local) const {
  return rotation() * local;
}
glm::vec3 Transform::inverseTransformPoint(glm::vec3 world) const {
  return glm::vec3(worldInverse() * glm::vec4(world, 1.f));
}

void Transform::setParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (owner_.destroyed_ || (newParent && newParent->destroyed_)) {
    Log::error("SCENE: cannot re-parent \"" + owner_.path() +
               "\": it or its new parent is being destroyed");
    return;
  }
  if (newParent && newParent->scene_ != owner_.scene_) {
    Log::error("SCENE: cannot parent \"" + owner_.path() + "\" under \"" + newParent->path() +
               "\": they belong to different scenes (mark the root to survive loads instead)");
    return;
  }
  // Starts at newParent itself, so parenting an object to itself is caught too.
  for (GameObject* p = newParent; p; p = p->transform().parent_)
    if (p == &owner_) return;  // would make a cycle
  // These three must be read while the old parent is still in place. The local scale is not
  // adjusted, so world size may change with the new parent.
  glm::vec3 worldPos = position();
  glm::quat worldRot = rotation();
  bool wasActive = owner_.activeInHierarchy();
  auto& siblings = parent_ ? parent_->transform_.children_ : owner_.scene().rootOrder_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), &owner_), siblings.end());
  parent_ = newParent;
  invalidateWorld();
  (parent_ ? parent_->transform_.children_ : owner_.scene().rootOrder_).push_back(&owner_);
  owner_.refreshActiveInHierarchy();
  if (worldPositionStays) {
    setPosition(worldPos);
    setRotation(worldRot);
  }
  // Needed when the world position is not kept: no setter has run then, yet version() must show
  // the move.
  touch();
  owner_.onHierarchyActiveChanged(wasActive);
}

namespace {
std::uint64_t gChangeStamp = 0;  // main thread only, like every transform
}  // namespace

// Stamps come from one counter shared by all transforms, so a new stamp is larger than any given
// before. Only this object is stamped; descendants see the change through version().
void Transform::touch() {
  version_ = ++gChangeStamp;
  invalidateWorld();
}

void Transform::invalidateWorld() {
  // This holds because rebuilding a child's cache also rebuilds the parent's cache of the same
  // kind, so an object with all three stale has no fresh descendant.
  if (worldStale_ && rotationStale_ && inverseStale_) return;  // and so is every descendant
  worldStale_ = rotationStale_ = inverseStale_ = true;
  for (GameObject* child : children_) child->transform_.invalidateWorld();
}

// Takes the newest stamp on the path to the root. With 3 here and 7 on the parent it returns 7,
// and a later change to either raises it.
std::uint64_t Transform::version() const {
  std::uint64_t newest = version_;
  for (const GameObject* p = parent_; p; p = p->transform().parent_)
    newest = std::max(newest, p->transform().version_);
  return newest;
}

}  // namespace eng
