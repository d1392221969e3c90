#include "app/headless_runtime.h"

#include <fmt/format.h>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"

namespace app {
namespace {

// FNV-1a over the bytes of every live object's name and world pose, surviving scene first, in
// creation order. Two runs that simulated the same thing print the same value.
std::uint64_t transformHash(eng::Engine& e) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  for (eng::Scene* scene : {&e.scenes().persistent(), &e.scenes().active()})
    for (const auto& o : scene->objects()) {
      mix(o->name().data(), o->name().size());
      glm::vec3 p = o->transform().position();
      glm::quat r = o->transform().rotation();
      float pose[7] = {p.x, p.y, p.z, r.w, r.x, r.y, r.z};
      mix(pose, sizeof pose);
    }
  return h;
}

}  // namespace

int runHeadless(GameApp& game, const Options& options) {
  eng::Engine& e = game.engine();
  const float seconds = options.seconds.value_or(10.f);
  const long frames = std::lround(seconds / options.frameDt);
  const std::clock_t cpu0 = std::clock();
  for (long i = 0; i < frames && !e.quitRequested(); ++i) {
    e.input().beginFrame();
    e.frame(options.frameDt);
  }
  // Process CPU of the loop alone: start-up (clip synthesis, the first load) is not counted.
  const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  const double gameSeconds = e.time().realtimeSinceStartup();
  eng::Log::info(fmt::format(
      "headless: {} frames, {:.2f} s of game time, scene \"{}\", {:.3f} s of CPU ({:.0f} game "
      "seconds per CPU second), transforms {:016x}",
      e.time().frameCount(), gameSeconds, e.scene().name(), cpu, cpu > 0 ? gameSeconds / cpu : 0.0,
      transformHash(e)));
  return 0;
}

}  // namespace app
