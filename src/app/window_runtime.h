/// The windowed loop: events, one engine frame of real elapsed time, render, swap. Also the two
/// measuring modes, --screenshot (write a PNG after S seconds of game time, then exit) and
/// --bench-frames (print frame-time percentiles).
#pragma once

#include "app/game_app.h"
#include "render/window_sdl.h"

namespace app {

/// Returns the exit code.
int runWindow(GameApp& game, const Options& options, render::Window& window);

}  // namespace app
