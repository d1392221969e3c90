/*
 * Measures what a frame costs to draw and puts the result into words. benchFrames runs two loops
 * over the same engine and window: the first times whole frames, and the second, shorter one
 * splits the processor time into passes. The first loop's times go through summarizeFrameTimes,
 * which creates the report that the later steps add to, so that call must come before any other
 * field is filled. Either loop ends early when the engine asks to quit or the window stops taking
 * events.
 */
#include "platform/host/frame_bench.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numeric>
#include <thread>

#include <sys/resource.h>

#include "platform/engine.h"
#include "platform/host/window.h"
#include "render/gl_renderer.h"

namespace render {
namespace {

using Clock = std::chrono::steady_clock;

// std::clock counts the processor time of the whole process, its threads added together, so the
// difference of two readings can exceed the wall time between them. Time spent asleep adds
// nothing.
double cpuMillis() {
  return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

std::string FrameTimeReport::text() const {
  std::string s = fmt::format(
      "bench: {} frames, median {:.2f} ms, p90 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms, mean "
      "{:.2f} ms, {} draw calls ({} in the scene pass), {} triangles, {} point lights\n"
      "bench: cpu {:.2f} ms a frame on {:.2f} cores, fps {:.1f}, peak rss {:.0f} MB",
      frames, median, p90, p99, max, mean, drawCalls, sceneDrawCalls, triangles, pointLights,
      cpuPerFrame, cores, fps, peakRssMB);
  if (timedFrames > 0)
    s += fmt::format(
        "; cpu ms per pass over {} frames: engine {:.2f}, gather {:.2f}, shadow {:.2f}, opaque "
        "{:.2f}, UI {:.2f}, resolve {:.2f}, swap {:.2f}",
        timedFrames, engine, passes.gather, passes.shadow, passes.opaque, passes.ui, passes.resolve,
        swap);
  return s;
}

// Percentiles are nearest ranks, so each is a time that was really measured: of 10 times p90 is
// the 9th smallest, and of 4 the median is the 2nd. No times give a report left at its defaults.
FrameTimeReport summarizeFrameTimes(std::vector<double> millis) {
  FrameTimeReport r;
  if (millis.empty()) return r;
  std::sort(millis.begin(), millis.end());
  auto rank = [&](double p) {
    std::size_t i = std::size_t(std::ceil(p * double(millis.size())));
    return millis[std::clamp<std::size_t>(i, 1, millis.size()) - 1];
  };
  r.frames = int(millis.size());
  r.median = rank(0.5);
  r.p90 = rank(0.9);
  r.p99 = rank(0.99);
  r.max = millis.back();
  r.mean = std::accumulate(millis.begin(), millis.end(), 0.0) / double(millis.size());
  return r;
}

FrameTimeReport benchFrames(eng::Engine& engine, Window& window, int frames, int fps) {
  eng::EngineHost host(engine);
  host.setRenderOutput(&window);
  window.setVsync(false);
  // Every frame is drawn, still scene or not: the figures are the cost of drawing one.
  GlRenderer& renderer = window.renderer();
  const bool skipping = renderer.skipUnchanged();
  renderer.setSkipUnchanged(false);
  std::vector<double> times;
  times.reserve(std::size_t(std::max(frames, 0)));
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(fps > 0 ? 1.0 / fps : 0.0));
  const auto wall0 = Clock::now();
  const double cpu0 = cpuMillis();
  auto next = wall0;
  for (int i = 0; i < frames && !engine.quitRequested(); ++i) {
    if (fps > 0 && i > 0) {
      // As the windowed loop's pacer: frames start whole periods apart, and a run more than a
      // frame behind starts its schedule again instead of rushing to catch up.
      next += period;
      // At 50 fps the period is 20 ms. A frame that took 30 ms lets the next start at once and
      // keeps the schedule; one that took 45 ms is over a period late, so the schedule restarts
      // from now.
      const auto now = Clock::now();
      if (now > next + period) next = now;
      std::this_thread::sleep_until(next);
    }
    // The clock starts after the pacing sleep, so a frame's time holds events, engine and swap but
    // no waiting.
    auto t0 = Clock::now();
    if (!window.pollEvents()) break;
    host.frame(1.f / 60.f);
    window.swap();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  const double cpu = cpuMillis() - cpu0;
  // Wall time covers the whole loop, sleeps included, so with a frame rate set, cores and fps
  // describe the paced run and not the fastest possible one.
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - wall0).count();
  FrameTimeReport r = summarizeFrameTimes(std::move(times));
  if (r.frames > 0) {
    r.cpuPerFrame = cpu / r.frames;
    r.cores = wall > 0 ? cpu / wall : 0;
    r.fps = wall > 0 ? 1000.0 * r.frames / wall : 0;
  }
  rusage usage{};
  // Linux gives ru_maxrss in kilobytes, and it is the peak since the process started, not only
  // since the bench did.
  if (getrusage(RUSAGE_SELF, &usage) == 0) r.peakRssMB = double(usage.ru_maxrss) / 1024.0;
  r.drawCalls = window.renderer().stats().drawCalls;
  r.triangles = window.renderer().stats().triangles;
  r.sceneDrawCalls = window.renderer().stats().sceneDrawCalls;
  r.pointLights = window.renderer().stats().pointLights;

  // The pass breakdown comes from separate frames: finishing every pass costs the overlap that
  // the frames above were measured with.
  renderer.setPassTiming(true);
  host.setRenderOutput(nullptr);  // the engine frame and the render are timed apart
  // A fifth of the frames, within 1 to 120: 300 give 60, 3 give 1, 1000 give 120. If the first
  // loop measured nothing, this one is skipped.
  const int timed = r.frames > 0 ? std::clamp(frames / 5, 1, 120) : 0;
  for (int i = 0; i < timed && !engine.quitRequested(); ++i) {
    if (!window.pollEvents()) break;
    double c0 = cpuMillis();
    host.frame(1.f / 60.f);
    r.engine += cpuMillis() - c0;
    window.render(engine);
    const RenderStats::PassCpu& p = renderer.stats().passCpu;
    r.passes.gather += p.gather;
    r.passes.shadow += p.shadow;
    r.passes.opaque += p.opaque;
    r.passes.ui += p.ui;
    r.passes.resolve += p.resolve;
    c0 = cpuMillis();
    window.swap();
    r.swap += cpuMillis() - c0;
    ++r.timedFrames;
  }
  renderer.setPassTiming(false);
  renderer.setSkipUnchanged(skipping);
  // The fields hold sums until here; dividing by the frames really timed keeps the averages right
  // after an early quit.
  if (r.timedFrames > 0) {
    double n = r.timedFrames;
    for (double* v : {&r.engine, &r.swap, &r.passes.gather, &r.passes.shadow, &r.passes.opaque,
                      &r.passes.ui, &r.passes.resolve})
      *v /= n;
  }
  window.setVsync(true);
  return r;
}

}  // namespace render
