/// Frame-time measurement for `--bench-frames N`: frame-time percentiles of the whole loop
/// (events, engine frame, render, swap) with vsync off and no frame cap, the CPU time of the
/// whole process per frame, the CPU cost of each pass, and the draw calls of the last frame.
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
  double cpuPerFrame = 0;  ///< process CPU milliseconds per frame, every thread included
  double cores = 0;        ///< CPU time over wall time: how many cores the loop kept busy
  /// Per-pass CPU milliseconds, averaged over extra frames drawn with pass timing on; `engine`
  /// is the engine frame and `swap` the present to the window.
  struct Passes {
    double gather = 0, shadow = 0, opaque = 0, ui = 0, resolve = 0;
  } passes;
  double engine = 0, swap = 0;
  int timedFrames = 0;  ///< how many frames the pass figures average
  int drawCalls = 0;
  long triangles = 0;
  /// Two lines: "bench: 300 frames, median 9.81 ms, p90 ..., 24 draw calls, 52000 triangles"
  /// and "bench: cpu 8.10 ms a frame on 1.30 cores; per pass ...".
  std::string text() const;
};

/// Percentiles of `millis` (nearest rank). An empty list gives a zero report.
FrameTimeReport summarizeFrameTimes(std::vector<double> millis);

/// Runs `frames` frames of a fixed 1/60 s step, as fast as they go, and measures each one, then
/// about a fifth as many again with pass timing on (see GlRenderer::setPassTiming).
/// Vsync is switched off for the run and back on afterwards.
FrameTimeReport benchFrames(eng::Engine& engine, Window& window, int frames);

}  // namespace render
