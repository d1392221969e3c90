#include "app/window_runtime.h"

#include <fmt/format.h>
#include <chrono>
#include <optional>
#include <thread>

#include "app/autopilot_run.h"
#include "app/frame_pacer.h"
#include "app/replay_run.h"
#include "game/install.h"
#include "platform/host/engine_host.h"
#include "platform/host/frame_bench.h"
#include "platform/log.h"

namespace app {
namespace {

bool mismatched(const std::optional<ReplayRun>& replay) {
  return replay && !replay->line().empty() && !replay->matched();
}

double msBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int runWindow(GameApp& game, const Options& options, render::Window& window,
              const StartupMarks& marks, const std::optional<Replay>& replay) {
  eng::Engine& e = game.engine();
  if (options.benchFrames) {
    render::FrameTimeReport report =
        render::benchFrames(e, window, *options.benchFrames, options.benchFps.value_or(0));
    eng::Log::info(report.text());
    return 0;
  }
  using Clock = std::chrono::steady_clock;
  eng::EngineHost host(e);
  host.setRenderOutput(&window);
  // The window goes before the engine does; the engine must not render to it afterwards.
  struct Detach {
    eng::EngineHost& host;
    ~Detach() { host.setRenderOutput(nullptr); }
  } detach{host};
  auto last = Clock::now();
  std::optional<AutopilotRun> autopilot;
  if (options.autopilot) autopilot.emplace(game, options.level.value_or(0));
  std::optional<ReplayRun> replayRun;
  if (replay) replayRun.emplace(game, *replay);
  const auto firstFrame = last;
  bool shot = false;
  // Without vsync nothing else holds the loop back, and a still scene would keep every core busy.
  FramePacer pacer(options.maxFps);
  while (!e.quitRequested()) {
    if (!window.pollEvents()) break;
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    host.frame(dt);
    if (e.time().frameCount() == 1 && options.view) game::selectView(e, *options.view);
    // With the autopilot or a replay, the screenshot shows the moment its level ends unless a
    // time is given, and the autopilot's run goes on until the ending's panel, so that its line
    // carries the reward. Otherwise wall-clock seconds: a paused game or a finished level (time
    // scale 0) must still be captured.
    const bool settled = autopilot && autopilot->poll();
    const bool replayed = replayRun && replayRun->poll();
    const bool byAutopilot = autopilot && !options.afterSecondsGiven;
    const bool byReplay = replayRun && !options.afterSecondsGiven;
    const bool shoot = byAutopilot ? autopilot->ended()
                       : byReplay
                           ? replayed
                           : std::chrono::duration<double>(Clock::now() - firstFrame).count() >=
                                 options.afterSeconds;
    if (!options.screenshot.empty() && shoot && !shot) {
      if (!window.saveScreenshot(options.screenshot)) return 1;
      eng::Log::info("screenshot: " + options.screenshot);
      shot = true;
    }
    if (shot && (!byAutopilot || settled)) return mismatched(replayRun) ? 4 : 0;
    bool swapped = window.swap();
    if (e.time().frameCount() == 1) {
      const auto shown = Clock::now();
      eng::Log::info(fmt::format(
          "first frame shown {:.0f} ms after start (game {:.0f} ms, window {:.0f} ms, first scene "
          "{:.0f} ms, first frame {:.0f} ms)",
          msBetween(marks.started, shown), msBetween(marks.started, marks.gameBuilt),
          msBetween(marks.gameBuilt, marks.windowOpened),
          msBetween(marks.windowOpened, marks.sceneLoaded), msBetween(marks.sceneLoaded, shown)));
    }
    // An unchanged frame is not swapped, so vsync does not hold the loop back then either.
    if (!window.vsync() || !swapped)
      std::this_thread::sleep_for(pacer.sleepAfterFrame(Clock::now()));
  }
  return mismatched(replayRun) ? 4 : 0;
}

}  // namespace app
