#include "app/headless_runtime.h"

#include <fmt/format.h>

#include "platform/host/engine_host.h"
#include "platform/log.h"

namespace app {

int runHeadless(GameApp& game, const Options& options) {
  eng::Engine& e = game.engine();
  const long frames = options.headlessFrames();
  eng::EngineHost host(e);
  for (long i = 0; i < frames && !e.quitRequested(); ++i) host.frame(options.frameDt);
  eng::Log::info(fmt::format("headless: {} frames, {:.2f} s of game time, scene \"{}\"",
                             e.time().frameCount(), e.time().realtimeSinceStartup(),
                             e.scene().name()));
  return 0;
}

}  // namespace app
