/*
 * Runs the engine for a set number of equal frames without pacing, then logs its speed and a hash
 * of the final transforms, by which two runs can be compared.
 */
#include "app/headless_runtime.h"

#include <fmt/format.h>
#include <ctime>

#include "app/transform_hash.h"
#include "platform/host/engine_host.h"
#include "platform/log.h"

namespace app {

int runHeadless(GameApp& game, const Options& options) {
  eng::Engine& e = game.engine();
  const long frames = options.headlessFrames();
  eng::EngineHost host(e);
  const std::clock_t cpu0 = std::clock();
  for (long i = 0; i < frames && !e.quitRequested(); ++i) host.frame(options.frameDt);
  // Process CPU of the loop alone: start-up (clip synthesis, the first load) is not counted.
  const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  const double gameSeconds = e.time().realtimeSinceStartup();
  // On a run too short for clock() to register, cpu is 0 and the rate prints as 0 instead of
  // dividing by it.
  eng::Log::info(fmt::format(
      "headless: {} frames, {:.2f} s of game time, scene \"{}\", {:.3f} s of CPU ({:.0f} game "
      "seconds per CPU second), transforms {:016x}",
      e.time().frameCount(), gameSeconds, e.scene().name(), cpu, cpu > 0 ? gameSeconds / cpu : 0.0,
      transformHash(e)));
  return 0;
}

}  // namespace app
