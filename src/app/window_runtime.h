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

/// When each step of the start-up ended, for the first-frame log line, which gives the time from
/// `started` (main's first line) and each step's share: the game built (with the GL driver loading
/// on a worker meanwhile), the window opened, the first scene loaded, the first frame shown.
struct StartupMarks {
  using Clock = std::chrono::steady_clock;
  Clock::time_point started = Clock::now();
  Clock::time_point gameBuilt = started, windowOpened = started, sceneLoaded = started;
};

/// Returns the exit code. With a `replay` the level plays it (reported as ReplayRun does); the
/// exit code is then 4 when it ended without matching its recording.
int runWindow(GameApp& game, const Options& options, render::Window& window,
              const StartupMarks& marks, const std::optional<Replay>& replay = std::nullopt);

}  // namespace app
