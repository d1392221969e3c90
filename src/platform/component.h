/// Components: the behaviour attached to a GameObject. The engine calls the lifecycle hooks in the
/// order written down in engine/frame.cpp (creation, enable, start, fixed update, physics contacts,
/// update, routine resumption, late update; disable, destroy). Hooks run on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/routine.h"

namespace eng {

class Engine;
class GameObject;
class Scene;
class Transform;
class Collider;
struct Collision;
struct TypeInfo;

class Component : public Object {
 public:
  ~Component() override;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  /// Runs enable or disable when the object is active in the hierarchy.
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;

  /// The registered type (scene files name components by it); null for unregistered types.
  const TypeInfo* type() const { return type_; }
  std::string typeName() const;

  template <class T>
  T* getComponent() const;

  /// Starts a timed sequence owned by this component; its first step runs before this returns.
  void startRoutine(Routine routine);
  void stopAllRoutines();
  /// Runs `fn` after `delaySeconds` of scaled time, as a routine of this component.
  void invoke(std::function<void()> fn, float delaySeconds);
  bool hasRoutines() const { return !routines_.empty(); }

 protected:
  Component() = default;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The base hooks note that they ran, so the frame's passes stop calling a component that does
  // not override them. An override need not (and should not) call them.
  virtual void fixedUpdate() { baseHooks_ |= kBaseFixedUpdate; }
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}
  virtual void onCollisionStay(const Collision& /*collision*/) {}
  virtual void onCollisionExit(const Collision& /*collision*/) {}
  virtual void update() { baseHooks_ |= kBaseUpdate; }
  virtual void lateUpdate() { baseHooks_ |= kBaseLateUpdate; }
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  friend class Registry;
  friend class PhysicsWorld;
  friend class Lifecycle;

  struct RoutineSlot {
    Routine::Handle handle;
    bool running = false;
    bool stopped = false;
  };
  enum : unsigned char { kBaseFixedUpdate = 1, kBaseUpdate = 2, kBaseLateUpdate = 4 };
  void resumeRoutines();
  void destroyRoutines();

  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  ///< onEnable ran without a matching onDisable yet
  bool destroyed_ = false;
  unsigned char baseHooks_ = 0;  ///< kBase* bits of the base hooks that ran
  std::vector<std::unique_ptr<RoutineSlot>> routines_;
};

}  // namespace eng
