/*
 * Owns a scene's objects and controls how they are created, found, moved to the persistent scene
 * and destroyed. The objects_ list holds ownership, while rootOrder_ and the transforms' child
 * lists hold plain pointers that must be unlinked before an object is freed. Destroy requests are
 * queued as handles and carried out by flushDestroyed, so callers may keep using an object until
 * then. Changes to the set of objects or components are reported to passes_. Teardown relies on
 * parents standing before their children in objects_.
 */
#include "platform/scene.h"

#include <algorithm>
#include <functional>

#include "engine/lifecycle.h"
#include "engine/physics_world.h"
#include "engine/scene_loader.h"
#include "engine/scene_passes.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace eng {

Scene::Scene(Engine& engine, std::string name)
    : engine_(engine),
      name_(std::move(name)),
      physics_(std::make_unique<PhysicsWorld>(*this)),
      passes_(std::make_unique<ScenePasses>()) {}

std::uint64_t Scene::structureStamp() {
  return ScenePasses::latestStamp();
}

Scene::~Scene() {
  // Done in the destructor body, while physics_ and passes_ still exist for the teardown hooks.
  destroyAll();
}

GameObject* Scene::instantiate(std::string_view entryJson, GameObject* parent,
                               std::string_view origin) {
  nlohmann::json entry;
  std::string error;
  GameObject* made = nullptr;
  // Parsing and building share one error string, so either failure gives a single log entry and a
  // null result.
  if (SceneLoader::parseJson(std::string(entryJson), std::string(origin), entry, error))
    made = SceneLoader(engine_, *this).instantiate(entry, parent, std::string(origin), error);
  if (!made) Log::error("SCENE: " + error);
  return made;
}

GameObject* Scene::createObject(std::string name, GameObject* parent) {
  // A parent that is dying or in another scene would leave links across owners, so the object
  // becomes a root instead of failing.
  if (parent && (parent->destroyed_ || parent->scene_ != this)) {
    Log::error(
        "SCENE: cannot create \"" + name + "\" under \"" + parent->path() + "\": " +
        (parent->destroyed_ ? "that object is being destroyed" : "it belongs to another scene") +
        "; created as a root instead");
    parent = nullptr;
  }
  auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* raw = object.get();
  objects_.push_back(std::move(object));
  passes_->structureChanged();
  raw->transform_.parent_ = parent;
  (parent ? parent->transform_.children_ : rootOrder_).push_back(raw);
  raw->refreshActiveInHierarchy();
  return raw;
}

// Only a handle is queued, so asking twice is harmless: the second no longer resolves once the
// object is gone.
void Scene::destroy(GameObject* object) {
  if (object) pendingDestroy_.push_back(object->handle());
}

void Scene::destroy(Component* component) {
  if (component) pendingDestroy_.push_back(component->handle());
}

GameObject* Scene::find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) {
    std::size_t slash = nameOrPath.find('/');
    std::string_view rootName = nameOrPath.substr(0, slash);
    // Several roots may share a name, so the search goes on when one lacks the path.
    // "Level/Door/Handle" looks for "Door/Handle" under each root called "Level".
    for (GameObject* root : rootOrder_) {
      if (root->destroyed_ || root->name() != rootName) continue;
      GameObject* found = root->findChild(nameOrPath.substr(slash + 1));
      if (found && found->activeInHierarchy()) return found;
    }
    return nullptr;
  }
  for (auto& o : objects_)
    if (!o->destroyed_ && o->name() == nameOrPath && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (!o->destroyed_ && o->tag() == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->destroyed_ && o->tag() == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

namespace {
// Parents come before their descendants, so walking the result backwards visits children first.
void collectSubtree(GameObject* root, std::vector<GameObject*>& out) {
  out.push_back(root);
  for (GameObject* child : root->transform().children()) collectSubtree(child, out);
}
}  // namespace

// Moves a root and its whole subtree to the persistent scene without destroying or recreating
// anything; the objects keep their addresses and parent links.
void Scene::markSurvivesLoad(GameObject* object) {
  if (!object) return;
  if (object->transform().parent()) {
    Log::error(
        "SCENE: \"" + object->path() +
        "\" is not a root object; only roots can survive scene loads (mark its root instead)");
    return;
  }
  Scene& target = engine_.scenes().persistent();
  if (&target == this) return;
  std::vector<GameObject*> subtree;
  collectSubtree(object, subtree);
  rootOrder_.erase(std::remove(rootOrder_.begin(), rootOrder_.end(), object), rootOrder_.end());
  target.rootOrder_.push_back(object);
  // Moved in parent-first order, which keeps the order destroyAll relies on in the target's list.
  // Only the root was in rootOrder_, so descendants need no entry there.
  for (GameObject* o : subtree) {
    o->scene_ = &target;
    target.adopt(release(o));
  }
}

void Scene::adopt(std::unique_ptr<GameObject> object) {
  objects_.push_back(std::move(object));
  passes_->structureChanged();
}

// Hands over ownership only; hierarchy links stay as they are, so callers fix those themselves.
// Returns null for an object this scene does not own.
std::unique_ptr<GameObject> Scene::release(GameObject* object) {
  auto it =
      std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == object; });
  if (it == objects_.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  objects_.erase(it);
  passes_->structureChanged();
  return owned;
}

void Scene::flushDestroyed() {
  // Destroy hooks may destroy more; keep going until nothing is pending.
  while (!pendingDestroy_.empty()) {
    std::vector<Handle> batch;
    // Requests made by hooks go into the emptied vector and wait for the next round, so the batch
    // is not modified while it is walked.
    batch.swap(pendingDestroy_);
    for (Handle h : batch) {
      // Null when an earlier entry already freed the target, for example a child queued after its
      // parent; both casts then fail and the entry is skipped.
      Object* target = Object::resolve(h);
      if (auto* c = dynamic_cast<Component*>(target)) {
        // Fetched first, because c is freed by the erase below.
        GameObject& owner = c->gameObject();
        Lifecycle::destroy(*c);
        std::erase_if(owner.components_, [c](auto& p) { return p.get() == c; });
        // Asks the owner for its scene, since markSurvivesLoad may have moved it after the request
        // was queued.
        owner.scene().passes_->structureChanged();
      } else if (auto* o = dynamic_cast<GameObject*>(target)) {
        if (o->destroyed_) continue;
        std::vector<GameObject*> subtree;
        collectSubtree(o, subtree);
        // Marked first: while the hooks run, nothing can be parented into or out of the subtree.
        for (GameObject* g : subtree) g->destroyed_ = true;
        // Hooks run for the entire subtree before anything is freed, so they can still reach
        // relatives. The size is read again each time because a hook may add components.
        for (GameObject* g : subtree)
          for (std::size_t j = 0; j < g->components_.size(); ++j)
            Lifecycle::destroy(*g->components_[j]);
        Scene& owning = o->scene();
        auto& siblings =
            o->transform_.parent_ ? o->transform_.parent_->transform_.children_ : owning.rootOrder_;
        // Only the top object is unlinked; its descendants' entries vanish along with their own
        // parents.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
        // Children first, so no object outlives its parent pointer.
        for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) owning.release(*it).reset();
      }
    }
  }
}

void Scene::destroyAll() {
  lifecycleSuspended_ = true;  // no enable/creation hooks while tearing down
  // Marking all objects before the first hook keeps find and the tag searches from returning any
  // of them during teardown.
  for (auto& o : objects_) o->destroyed_ = true;
  // Index loops: a teardown hook may still add objects or components; they are torn down too.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject& o = *objects_[i];
    // Repeated for objects that a hook added after the marking loop.
    o.destroyed_ = true;
    for (std::size_t j = 0; j < o.components_.size(); ++j) Lifecycle::destroy(*o.components_[j]);
  }
  rootOrder_.clear();
  // Release children before parents: objects_ is in creation order, parents first.
  while (!objects_.empty()) objects_.pop_back();
  passes_->structureChanged();
  pendingDestroy_.clear();
}

// Expects created to list parents before children. Walking it backwards means a parent is still
// alive when its child is removed from its child list.
void Scene::discardUnstarted(const std::vector<GameObject*>& created) {
  // None of these ran a hook; they leave without any, children before parents.
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    GameObject* o = *it;
    auto& siblings =
        o->transform_.parent_ ? o->transform_.parent_->transform_.children_ : rootOrder_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
    // Sets the flag directly instead of calling Lifecycle::destroy, so no teardown hook runs for
    // components that never started.
    for (auto& c : o->components_) c->destroyed_ = true;
    o->destroyed_ = true;
    release(o).reset();
  }
}

}  // namespace eng
