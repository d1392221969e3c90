/// The windowed loop: events, one engine frame of real elapsed time, render, swap, and without
/// vsync a sleep to --max-fps. Also the two measuring modes, --screenshot (write a PNG S real
/// seconds after the first frame, then exit) and --bench-frames (frame-time percentiles, uncapped).
#pragma once

#include <chrono>
#include <optional>

#include "app/game_app.h"
#include "app/replay_file.h"
#include "platform/host/window.h"

namespace app {

/// Returns the exit code. `started` is when the process began, for the first-frame log line. With
/// a `replay` the level plays it (reported as ReplayRun does); the exit code is then 4 when it
/// ended without matching its recording.
int runWindow(GameApp& game, const Options& options, render::Window& window,
              std::chrono::steady_clock::time_point started,
              const std::optional<Replay>& replay = std::nullopt);

}  // namespace app
