#include "app/window_runtime.h"

#include <fmt/format.h>
#include <chrono>
#include <optional>

#include "app/autopilot_run.h"
#include "game/presentation/install.h"
#include "platform/log.h"
#include "render/frame_bench.h"

namespace app {

int runWindow(GameApp& game, const Options& options, render::Window& window,
              std::chrono::steady_clock::time_point started) {
  eng::Engine& e = game.engine();
  if (options.benchFrames) {
    render::FrameTimeReport report = render::benchFrames(e, window, *options.benchFrames);
    eng::Log::info(report.text());
    return 0;
  }
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  std::optional<AutopilotRun> autopilot;
  if (options.autopilot) autopilot.emplace(game, options.level.value_or(0));
  while (!e.quitRequested()) {
    if (!window.pollEvents(e.input())) break;  // starts the input's frame itself
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    e.frame(dt);
    if (e.time().frameCount() == 1 && options.view) game::presentation::selectView(e, *options.view);
    window.render(e);
    // With the autopilot, the screenshot shows the moment its level ends unless a time is given.
    const bool ended = autopilot && autopilot->poll();
    const bool shoot = autopilot && !options.afterSecondsGiven
                           ? ended
                           : e.time().time() >= options.afterSeconds;
    if (!options.screenshot.empty() && shoot) {
      bool ok = window.saveScreenshot(options.screenshot);
      if (ok) eng::Log::info("screenshot: " + options.screenshot);
      return ok ? 0 : 1;
    }
    window.swap();
    if (e.time().frameCount() == 1) {
      auto ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      eng::Log::info(fmt::format("first frame shown {:.0f} ms after start", ms));
    }
  }
  return 0;
}

}  // namespace app
