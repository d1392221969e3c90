/*
 * Folds the names and poses of the simulated objects into a running 64-bit value. Each byte
 * changes what the next one is mixed into, so the order of the objects counts as well as their
 * values. The engine overload carries the value on from the persistent scene into the active one,
 * so its result cannot be compared with that of a single scene.
 */
#include "app/transform_hash.h"

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"

namespace app {

namespace {

constexpr std::uint64_t kOffset = 1469598103934665603ull;

void mix(std::uint64_t& h, const void* data, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
}

// Cameras, widgets, spinning props, the visual wheels, the autopilot's carrier: their type says
// they are not simulation state (TypeBuilder::notSimulationState), and nor is what hangs below.
bool notSimulationState(const eng::GameObject& object) {
  for (const eng::GameObject* o = &object; o; o = o->transform().parent())
    for (const auto& c : o->components())
      if (c->type() && c->type()->notSimulationState) return true;
  return false;
}

void mixScene(std::uint64_t& h, const eng::Scene& scene) {
  for (const auto& o : scene.objects()) {
    if (notSimulationState(*o)) continue;
    mix(h, o->name().data(), o->name().size());
    const glm::vec3 p = o->transform().position();
    const glm::quat r = o->transform().rotation();
    // Seven floats in a row leave no padding, so nothing but the pose is hashed. It is hashed by
    // its bits: 0.0 and -0.0 give different values.
    const float pose[7] = {p.x, p.y, p.z, r.w, r.x, r.y, r.z};
    mix(h, pose, sizeof pose);
  }
}

}  // namespace

std::uint64_t transformHash(eng::Engine& engine) {
  std::uint64_t h = kOffset;
  eng::SceneManager& scenes = engine.scenes();
  for (eng::Scene* scene : {&scenes.persistent(), &scenes.active()}) mixScene(h, *scene);
  return h;
}

std::uint64_t transformHash(const eng::Scene& scene) {
  std::uint64_t h = kOffset;
  mixScene(h, scene);
  return h;
}

}  // namespace app
