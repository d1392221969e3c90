#include "engine/scene_passes.h"

#include <algorithm>

#include "engine/lifecycle.h"
#include "platform/scene.h"

namespace eng {
namespace {
std::uint64_t gStructureStamp = 0;  // main thread only, like every scene
}  // namespace

void ScenePasses::structureChanged() {
  structure_ = ++gStructureStamp;
}

std::uint64_t ScenePasses::latestStamp() {
  return gStructureStamp;
}

const std::vector<Component*>& ScenePasses::begin(Scene& scene, Pass pass) {
  List& list = at(pass);
  bool stale = list.builtAt != structure_ || (pass == Pass::Routines && routinesStale_);
  if (stale) rebuild(scene, pass, list);
  return list.items;
}

void ScenePasses::finish(Pass pass) {
  std::erase_if(at(pass).items,
                [pass](const Component* c) { return !Lifecycle::listedIn(*c, pass); });
}

void ScenePasses::rebuild(Scene& scene, Pass pass, List& list) {
  list.items.clear();
  // Inactive objects are listed too: a hook may switch one on during the pass, and the pass then
  // reaches it as the walk of every object did.
  for (const auto& object : scene.objects())
    for (const auto& c : object->components())
      if (Lifecycle::listedIn(*c, pass)) list.items.push_back(c.get());
  list.builtAt = structure_;
  if (pass == Pass::Routines) routinesStale_ = false;
}

}  // namespace eng
