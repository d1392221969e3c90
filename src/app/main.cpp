// curbline: the game. Opens a window when a display is there, and runs headless otherwise.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot_run.h"
#include "app/game_app.h"
#include "app/headless_runtime.h"
#include "app/options.h"
#include "app/replay_run.h"
#include "app/version.h"
#include "app/window_runtime.h"
#include "platform/host/window.h"
#include "platform/log.h"

int main(int argc, char** argv) {
  app::StartupMarks marks;  // starts the clock
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::parseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "curbline: %s\n", parsed.error.c_str());
    return 2;
  }
  app::Options options = parsed.options;
  if (options.help) {
    std::fputs(app::usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(app::versionText().c_str());
    return 0;
  }
  std::optional<app::Replay> replay;
  if (!options.replayFile.empty()) {
    app::ReplayRead read = app::readReplayFile(options.replayFile);
    if (!read.run) {
      std::fprintf(stderr, "curbline: --replay %s: refused: %s\n", options.replayFile.c_str(),
                   read.error.c_str());
      return 2;
    }
    replay = std::move(read.run);
    options = app::replayOptions(options, *replay);
  }
  if ((options.autopilot || replay) && options.headless) app::quietLogForAutopilot();
  // The driver loads on a worker while the game sets itself up ahead of the window.
  if (!options.headless) render::preloadGlDriver();
  app::GameApp game(options);
  if (!game.failure().empty()) return 1;  // already logged; no window for it
  marks.gameBuilt = app::StartupMarks::Clock::now();
  // Declared after the game: the window and its GL context go before the engine does.
  std::unique_ptr<render::Window> window;
  if (!options.headless) {
    render::WindowOptions windowOptions;
    windowOptions.width = options.windowWidth;
    windowOptions.height = options.windowHeight;
    windowOptions.renderScale = options.renderScale;
    window = render::makeWindow(game.engine(), windowOptions);
  }
  marks.windowOpened = app::StartupMarks::Clock::now();
  if (!window && (!options.screenshot.empty() || options.benchFrames)) {
    std::fprintf(stderr, "curbline: --screenshot and --bench-frames need a display\n");
    return 1;
  }
  if (!game.loadFirstScene()) return 1;
  marks.sceneLoaded = app::StartupMarks::Clock::now();
  if (options.autopilot && !window) return app::runAutopilotHeadless(game, options);
  if (replay && !window) return app::runReplayHeadless(game, options, *replay);
  return window ? app::runWindow(game, options, *window, marks, replay)
                : app::runHeadless(game, options);
}
