/*
 * Runs component hooks as objects are switched on and off, and keeps the active state of the
 * object tree. setActive() first refreshes the cached activeInHierarchy_ flags down the tree, then
 * onHierarchyActiveChanged() runs activate() or deactivate() if the object's effective state
 * changed. Those walk the components, then the children. A hook may change the tree or re-enter
 * these calls, so the state flags are set before the hook runs.
 */
#include <algorithm>
#include <string>

#include "engine/lifecycle.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace eng {

void Lifecycle::logHookException(Component& c, const char* hook, const char* what) {
  Log::exception(c.typeName() + " on \"" + c.gameObject().path() + "\" threw in " + hook + ": " +
                 what);
}

void Lifecycle::activateComponent(Component& c) {
  if (c.destroyed_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    guarded(c, "creation", [&] { c.awake(); });
  }
  // Read after awake(), which may have switched the component or its object off, or already led to
  // its enable.
  if (c.enabled_ && !c.enabledCalled_ && c.gameObject().activeInHierarchy()) enable(c);
}

void Lifecycle::enable(Component& c) {
  c.enabledCalled_ = true;
  guarded(c, "enable", [&] { c.onEnable(); });
}

void Lifecycle::disable(Component& c) {
  c.enabledCalled_ = false;
  guarded(c, "disable", [&] { c.onDisable(); });
}

void Lifecycle::start(Component& c) {
  c.started_ = true;
  guarded(c, "start", [&] { c.start(); });
}

void Lifecycle::activate(GameObject& object) {
  // Indexed against the current size because a hook may attach components and so reallocate the
  // vector.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    if (!object.activeInHierarchy()) return;  // a creation hook switched the object off again
    activateComponent(*object.components_[i]);
  }
  std::vector<GameObject*> children = object.transform_.children_;
  for (GameObject* child : children)
    if (!child->destroyed_ && child->activeInHierarchy()) activate(*child);
}

void Lifecycle::deactivate(GameObject& object) {
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.enabledCalled_) disable(c);
    c.destroyRoutines();
  }
  std::vector<GameObject*> children = object.transform_.children_;
  // A child whose own switch is off was already inactive before its parent changed, so it is
  // skipped.
  for (GameObject* child : children)
    if (child->activeSelf_) deactivate(*child);
}

void Lifecycle::destroy(Component& c) {
  if (c.destroyed_) return;
  // Disable runs while destroyed_ is still false; onDestroy is left out for a component that was
  // not created.
  if (c.enabledCalled_) disable(c);
  c.destroyed_ = true;
  c.destroyRoutines();
  if (c.awoken_) guarded(c, "destroy", [&] { c.onDestroy(); });
}

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::refreshActiveInHierarchy() {
  const GameObject* parent = transform_.parent_;
  // The parent's flag must be current before its children read it, so the refresh goes from the
  // top down.
  activeInHierarchy_ = activeSelf_ && (!parent || parent->activeInHierarchy_);
  for (GameObject* child : transform_.children_) child->refreshActiveInHierarchy();
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  // Switching on a child of an inactive parent changes activeSelf_ but leaves this state false, so
  // no hook runs.
  bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  refreshActiveInHierarchy();
  onHierarchyActiveChanged(wasActive);
}

void GameObject::onHierarchyActiveChanged(bool wasActive) {
  bool nowActive = activeInHierarchy();
  if (wasActive == nowActive || scene_->lifecycleSuspended_) return;
  if (nowActive)
    Lifecycle::activate(*this);
  else
    Lifecycle::deactivate(*this);
}

std::string GameObject::path() const {
  return transform_.parent_ ? transform_.parent_->path() + "/" + name_ : name_;
}

Component* GameObject::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner must be set before hooks run: activateComponent() and the log of a throwing hook
  // both use gameObject().
  raw->owner_ = this;
  if (!raw->type_) {
    const TypeInfo* info = scene_->engine().registry().find(typeid(*raw));
    raw->type_ = info;
  }
  components_.push_back(std::move(c));
  scene_->passes_->structureChanged();
  if (activeInHierarchy() && !scene_->lifecycleSuspended_) Lifecycle::activateComponent(*raw);
  return raw;
}

void GameObject::collectInChildren(std::vector<GameObject*>& out, bool includeInactive) const {
  if (destroyed_ || (!includeInactive && !activeInHierarchy())) return;
  out.push_back(const_cast<GameObject*>(this));
  for (GameObject* child : transform_.children_) child->collectInChildren(out, includeInactive);
}

GameObject* GameObject::findChild(std::string_view path) const {
  // For "a/b" the first live child named a is taken and b is sought under that one alone; a second
  // child named a is not tried. An empty path gives null.
  const GameObject* current = this;
  while (!path.empty() && current) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (GameObject* child : current->transform_.children_)
      if (!child->destroyed_ && child->name_ == part) {
        next = child;
        break;
      }
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(current == this ? nullptr : current);
}

}  // namespace eng
