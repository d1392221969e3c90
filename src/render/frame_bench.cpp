#include "platform/host/frame_bench.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

#include "platform/engine.h"
#include "platform/host/window.h"
#include "render/gl_renderer.h"

namespace render {

std::string FrameTimeReport::text() const {
  return fmt::format(
      "bench: {} frames, median {:.2f} ms, p90 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms, mean "
      "{:.2f} ms, "
      "{} draw calls, {} triangles",
      frames, median, p90, p99, max, mean, drawCalls, triangles);
}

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

FrameTimeReport benchFrames(eng::Engine& engine, Window& window, int frames) {
  using Clock = std::chrono::steady_clock;
  eng::EngineHost host(engine);
  host.setRenderOutput(&window);
  window.setVsync(false);
  std::vector<double> times;
  times.reserve(std::size_t(std::max(frames, 0)));
  for (int i = 0; i < frames && !engine.quitRequested(); ++i) {
    auto t0 = Clock::now();
    if (!window.pollEvents()) break;
    host.frame(1.f / 60.f);
    window.swap();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  window.setVsync(true);
  host.setRenderOutput(nullptr);
  FrameTimeReport r = summarizeFrameTimes(std::move(times));
  r.drawCalls = window.renderer().stats().drawCalls;
  r.triangles = window.renderer().stats().triangles;
  return r;
}

}  // namespace render
