/// A scene: the objects of one loaded level or screen, and its physics world. Objects are created
/// through the scene and destroyed at the end of the frame. Searches skip inactive objects unless
/// asked, and return objects in creation order. The engine owns scenes; do not keep a Scene& across
/// a scene load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace eng {

class Engine;
class PhysicsWorld;
class ScenePasses;

class Scene {
 public:
  Scene(Engine& engine, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Engine& engine() const { return engine_; }
  PhysicsWorld& physics() { return *physics_; }

  /// Creates an active object (a root when parent is null). Components added to it later run
  /// creation and enable at once if the object is active in the hierarchy.
  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  /// Builds one object entry of the scene format, given as JSON text (usually a "prefab" with
  /// overlays, docs/scene-format.md), under `parent` (a root when null), and runs its creation.
  /// Null, with one "SCENE:" error line, when the entry or a prefab it names is bad; nothing of
  /// it is left behind then. `origin` names the caller in that line.
  GameObject* instantiate(std::string_view entryJson, GameObject* parent = nullptr,
                          std::string_view origin = "code");
  /// Destroys the object, its children and their components at the end of the frame.
  void destroy(GameObject* object);
  void destroy(Component* component);

  /// "A/B/C" from a root, or a plain name matched against every active object.
  GameObject* find(std::string_view nameOrPath) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;

  /// Grows whenever an object or a component is added to or removed from any scene (or moves
  /// between scenes), so a search that found nothing need not run again until it changes.
  static std::uint64_t structureStamp();

  const std::vector<GameObject*>& roots() const { return rootOrder_; }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::size_t objectCount() const { return objects_.size(); }

  /// Moves a root object, with its children, to the engine's scene that survives scene loads.
  void markSurvivesLoad(GameObject* root);

 private:
  friend class Engine;
  friend class GameObject;
  friend class Transform;
  friend class Component;
  friend class SceneLoader;
  friend class SceneManager;
  friend class Lifecycle;
  void adopt(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> release(GameObject* object);
  void flushDestroyed();
  void destroyAll();
  /// Frees objects a failed build made; they never ran a hook (children listed after parents).
  void discardUnstarted(const std::vector<GameObject*>& created);

  Engine& engine_;
  std::string name_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<ScenePasses> passes_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> rootOrder_;
  std::vector<Handle> pendingDestroy_;
  bool lifecycleSuspended_ = false;  ///< set while a loader builds objects, so hooks wait
};

template <class T>
T* Scene::findObjectOfType(bool includeInactive) const {
  for (auto& o : objects_) {
    if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy())) continue;
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Scene::findObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (auto& o : objects_) {
    if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy())) continue;
    o->appendComponents(out);
  }
  return out;
}

}  // namespace eng
