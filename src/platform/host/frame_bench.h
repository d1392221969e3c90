/// Frame-time measurement for `--bench-frames N`: frame-time percentiles of the whole loop
/// (events, engine frame, render, swap) with vsync off, plus the draw calls of the last frame.
#pragma once

#include <string>
#include <vector>

namespace eng {
class Engine;
}

namespace render {

class Window;

struct FrameTimeReport {
  int frames = 0;
  double median = 0, p90 = 0, p99 = 0, max = 0, mean = 0;  ///< milliseconds
  int drawCalls = 0;
  long triangles = 0;
  /// One line: "bench: 300 frames, median 9.81 ms, p90 ..., 24 draw calls, 52000 triangles".
  std::string text() const;
};

/// Percentiles of `millis` (nearest rank). An empty list gives a zero report.
FrameTimeReport summarizeFrameTimes(std::vector<double> millis);

/// Runs `frames` frames of a fixed 1/60 s step, as fast as they go, and measures each one.
/// Vsync is switched off for the run and back on afterwards.
FrameTimeReport benchFrames(eng::Engine& engine, Window& window, int frames);

}  // namespace render
