/// Engine-internal calls into component hooks. Every hook call goes through here so that an
/// exception thrown by game code is logged and the frame goes on.
#pragma once

#include <exception>
#include <memory>

#include "engine/scene_passes.h"
#include "platform/component.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace eng {

class Lifecycle {
 public:
  /// Creation (once) and enable of each component of `object` and of its active descendants.
  static void activate(GameObject& object);
  /// Disable of each enabled component of `object` and its descendants; stops their routines.
  static void deactivate(GameObject& object);
  /// Creation and enable of one component just added to an active object.
  static void activateComponent(Component& c);
  static void enable(Component& c);
  static void disable(Component& c);
  /// Disable (if enabled) and destroy (if created) of one component.
  static void destroy(Component& c);

  /// Adds a component; its hooks run at once when the object is active and the scene is live.
  static Component* attach(GameObject& object, std::unique_ptr<Component> c) {
    return object.attach(std::move(c));
  }

  template <class F>
  static void guarded(Component& c, const char* hook, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      logHookException(c, hook, e.what());
    }
  }
  static void logHookException(Component& c, const char* hook, const char* what);

  static bool isLive(const Component& c) { return !c.destroyed_ && c.isActiveAndEnabled(); }
  static bool needsStart(const Component& c) { return !c.started_ && isLive(c); }
  static void start(Component& c);
  /// Whether `c` still belongs in the list of `pass` (a pass re-checks liveness at each visit):
  /// not yet started; a hook of its own (the base hooks mark themselves when they run); routines.
  static bool listedIn(const Component& c, Pass pass) {
    switch (pass) {
      case Pass::Start:
        return !c.started_ && !c.destroyed_;
      case Pass::FixedUpdate:
        return !c.destroyed_ && !(c.baseHooks_ & Component::kBaseFixedUpdate);
      case Pass::Update:
        return !c.destroyed_ && !(c.baseHooks_ & Component::kBaseUpdate);
      case Pass::LateUpdate:
        return !c.destroyed_ && !(c.baseHooks_ & Component::kBaseLateUpdate);
      case Pass::Routines:
        return c.hasRoutines();
    }
    return true;
  }
  static bool started(const Component& c) { return c.started_; }
  static ScenePasses& passes(Scene& scene) { return *scene.passes_; }
  static void resumeRoutines(Component& c) { c.resumeRoutines(); }
  static void fixedUpdate(Component& c) {
    guarded(c, "fixed update", [&] { c.fixedUpdate(); });
  }
  static void update(Component& c) {
    guarded(c, "update", [&] { c.update(); });
  }
  static void lateUpdate(Component& c) {
    guarded(c, "late update", [&] { c.lateUpdate(); });
  }
};

}  // namespace eng
