/// Frame-time measurement for `--bench-frames N`: frame-time percentiles of the whole loop
/// (events, engine frame, render, swap) with vsync off, uncapped or paced to a rate, the CPU time
/// of the whole process per frame, its peak memory, the CPU cost of each pass, and the draw calls
/// of the last frame.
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
  /// Process CPU milliseconds per frame, every thread included, over the measured frames alone
  /// (the same as /proc over them): start-up and the pass-timed frames after them are left out,
  /// which a figure for the whole process from launch to exit counts.
  double cpuPerFrame = 0;
  double cores = 0;      ///< CPU time over wall time: how many cores the loop kept busy
  double fps = 0;        ///< frames over wall time, waits included
  double peakRssMB = 0;  ///< the process's peak resident memory so far, MiB
  /// Per-pass CPU milliseconds, averaged over extra frames drawn with pass timing on; `engine`
  /// is the engine frame and `swap` the present to the window.
  struct Passes {
    double gather = 0, shadow = 0, opaque = 0, ui = 0, resolve = 0;
  } passes;
  double engine = 0, swap = 0;
  int timedFrames = 0;  ///< how many frames the pass figures average
  int drawCalls = 0;
  int sceneDrawCalls = 0;  ///< of those, the opaque and transparent 3D pass's
  long triangles = 0;
  int pointLights = 0;
  /// Two lines: "bench: 300 frames, median 9.81 ms, p90 ..., 24 draw calls (12 in the scene
  /// pass), 52000 triangles, 3 point lights"
  /// and "bench: cpu 8.10 ms a frame on 1.30 cores, fps 60.0, peak rss 180 MB; per pass ...".
  std::string text() const;
};

/// Percentiles of `millis` (nearest rank). An empty list gives a zero report.
FrameTimeReport summarizeFrameTimes(std::vector<double> millis);

/// Runs `frames` frames of a fixed 1/60 s step and measures each one, then about a fifth as many
/// again with pass timing on (see GlRenderer::setPassTiming). Frames go as fast as they can, or
/// with `fps` > 0 each starts on a 1/fps schedule, as under the frame cap: a frame's time is then
/// its work, and the CPU figures include what sleeping and waking cost. Every frame is drawn, still
/// or not. Vsync is switched off for the run and back on afterwards.
FrameTimeReport benchFrames(eng::Engine& engine, Window& window, int frames, int fps = 0);

}  // namespace render
