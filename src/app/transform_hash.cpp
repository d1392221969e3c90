/*
 * Folds name bytes and raw pose floats into one running 64-bit value, so visiting order and every
 * float bit matter: 0.0 and -0.0 hash differently.
 */
#include "app/transform_hash.h"

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"

namespace app {

std::uint64_t transformHash(eng::Engine& engine) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Unsigned overflow wraps modulo 2^64, which the hash relies on.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  eng::SceneManager& scenes = engine.scenes();
  for (eng::Scene* scene : {&scenes.persistent(), &scenes.active()})
    for (const auto& o : scene->objects()) {
      mix(o->name().data(), o->name().size());
      const glm::vec3 p = o->transform().position();
      const glm::quat r = o->transform().rotation();
      // Copying into a plain array fixes the component order, whatever glm's quaternion layout,
      // and leaves no padding bytes to hash.
      const float pose[7] = {p.x, p.y, p.z, r.w, r.x, r.y, r.z};
      mix(pose, sizeof pose);
    }
  return h;
}

}  // namespace app
