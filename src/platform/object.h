/// Scene objects: a name, a tag, an own active flag, a transform in a parent hierarchy and a list
/// of components. Objects belong to a Scene, which creates and destroys them; destruction is
/// deferred to the end of the frame. Hold a Ref<GameObject> across frames, never a raw pointer.
#pragma once

#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/handle.h"

namespace eng {

class Component;
class Scene;
class GameObject;

/// Position, rotation and scale relative to the parent. Euler angles are degrees, applied
/// z, then x, then y; forward is +z, up is +y, right is +x.
class Transform {
 public:
  glm::vec3 localPosition() const { return localPosition_; }
  glm::quat localRotation() const { return localRotation_; }
  glm::vec3 localScale() const { return localScale_; }
  void setLocalPosition(glm::vec3 p);
  void setLocalRotation(glm::quat q);
  void setLocalScale(glm::vec3 s);
  glm::vec3 localEulerAngles() const;  ///< each in [0, 360)
  void setLocalEulerAngles(glm::vec3 degrees);

  glm::vec3 position() const;
  glm::quat rotation() const;
  void setPosition(glm::vec3 p);
  void setRotation(glm::quat q);
  glm::vec3 eulerAngles() const;
  void setEulerAngles(glm::vec3 degrees);
  void setPositionAndRotation(glm::vec3 p, glm::quat q);

  glm::vec3 forward() const;
  glm::vec3 right() const;
  glm::vec3 up() const;
  void lookAt(glm::vec3 worldTarget, glm::vec3 worldUp = {0.f, 1.f, 0.f});
  void rotate(glm::vec3 eulerDegrees);  ///< in local space, like a turn of the object itself
  glm::vec3 transformPoint(glm::vec3 local) const;
  glm::vec3 transformDirection(glm::vec3 local) const;
  glm::vec3 inverseTransformPoint(glm::vec3 world) const;
  /// The world matrix. It, its inverse and the world rotation are kept from their last use until
  /// this transform or an ancestor changes, so reading them again costs nothing.
  glm::mat4 localToWorld() const;

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  /// Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
  /// Null makes the object a root of its scene.
  void setParent(GameObject* newParent, bool worldPositionStays = true);
  /// Grows with every change of this transform or of an ancestor (it is the newest change stamp
  /// along the chain); physics uses it to spot teleports.
  std::uint64_t version() const;

  static glm::quat fromEuler(glm::vec3 degrees);
  static glm::vec3 toEuler(glm::quat q);

 private:
  friend class GameObject;
  friend class Scene;
  friend class Lifecycle;
  explicit Transform(GameObject& owner) : owner_(owner) {}
  void touch();
  /// Marks the cached world pose of this transform and of its subtree out of date.
  void invalidateWorld();
  const glm::quat& worldRotation() const;
  const glm::mat4& worldInverse() const;

  GameObject& owner_;
  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::uint64_t version_ = 0;
  // Cached world pose. Out-of-date flags hold for a whole subtree: a stale transform's
  // descendants are stale too, so invalidation stops where it finds one.
  mutable glm::mat4 world_{1.f};
  mutable glm::quat worldRotation_{1.f, 0.f, 0.f, 0.f};
  mutable glm::mat4 worldInverse_{1.f};
  mutable bool worldStale_ = true;
  mutable bool rotationStale_ = true;
  mutable bool inverseStale_ = true;
};

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every ancestor too; kept up to date on each change, so it costs nothing.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Switching on runs creation (first time) and enable of the components that become active;
  /// switching off runs their disable and stops their timed sequences.
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  /// "Root/Child/Grandchild".
  std::string path() const;

  template <class T, class... Args>
  T* addComponent(Args&&... args);
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  /// getComponents without a new list: adds them to `out`.
  template <class T>
  void appendComponents(std::vector<T*>& out) const;
  /// This object first, then its descendants depth-first; inactive ones only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// A direct or deeper child by "A/B" path relative to this object; nullptr when absent.
  GameObject* findChild(std::string_view path) const;

 private:
  friend class Scene;
  friend class Transform;
  friend class Lifecycle;
  GameObject(Scene& scene, std::string name);
  Component* attach(std::unique_ptr<Component> c);
  void collectInChildren(std::vector<GameObject*>& out, bool includeInactive) const;
  /// Runs creation/enable or disable for the subtree when its active-in-hierarchy state flipped.
  void onHierarchyActiveChanged(bool wasActive);
  /// Recomputes activeInHierarchy_ for this object and its subtree from the own flags.
  void refreshActiveInHierarchy();

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace eng

#include "platform/component.h"

namespace eng {

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T*>(attach(std::make_unique<T>(std::forward<Args>(args)...)));
}

namespace detail {
// dynamic_cast<T*> on a component, answered from a small table per T keyed by the component's
// dynamic type: whether it converts, and by which offset, depends on that type alone. The
// searches run for every object in every frame, and a failing dynamic_cast compares type names.
template <class T>
T* componentCast(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    static constexpr std::ptrdiff_t kNo = PTRDIFF_MAX;  // does not convert
    thread_local std::unordered_map<const std::type_info*, std::ptrdiff_t> known;
    auto [it, fresh] = known.try_emplace(&typeid(*c), kNo);
    if (!fresh)
      return it->second == kNo ? nullptr
                               : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + it->second);
    T* t = dynamic_cast<T*>(c);
    if (t) it->second = reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c);
    return t;
  }
}
}  // namespace detail

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = detail::componentCast<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  appendComponents(out);
  return out;
}

template <class T>
void GameObject::appendComponents(std::vector<T*>& out) const {
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = detail::componentCast<T>(c.get())) out.push_back(t);
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  std::vector<GameObject*> objects;
  collectInChildren(objects, includeInactive);
  for (GameObject* o : objects)
    if (T* t = o->getComponent<T>()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<GameObject*> objects;
  collectInChildren(objects, includeInactive);
  std::vector<T*> out;
  for (GameObject* o : objects)
    for (T* t : o->getComponents<T>()) out.push_back(t);
  return out;
}

template <class T>
T* Component::getComponent() const {
  return owner_->getComponent<T>();
}

namespace detail {
template <class T>
T* componentOn(GameObject& object) {
  if constexpr (std::is_same_v<T, GameObject>)
    return &object;
  else
    return object.getComponent<T>();
}
}  // namespace detail

template <class T>
T* GameObject::getComponentInParent() const {
  for (const GameObject* o = this; o; o = o->transform_.parent())
    if (T* t = o->getComponent<T>()) return t;
  return nullptr;
}

}  // namespace eng
