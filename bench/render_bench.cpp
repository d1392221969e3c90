// Renderer costs: gathering a 300-object level into batches (CPU only), one whole frame of it
// with shadows at 1280x720 (needs a display, e.g. xvfb-run), texture generation and window start.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/host/window.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/render.h"
#include "render/frame_data.h"
#include "render/gl_renderer.h"
#include "render/textures.h"

namespace {

using eng::Primitive;
using eng::TextureKind;

std::unique_ptr<eng::Engine> makeEngine() {
  eng::setLogEcho(false);
  eng::EngineConfig cfg;
  cfg.dataDir = std::filesystem::temp_directory_path() / "cl-render-bench";
  cfg.headless = false;
  return std::make_unique<eng::Engine>(cfg);
}

// A parking lot: ground, lot, wall, 300 crates and posts in four materials, sun and two lamps.
void buildLevel(eng::Engine& engine, int objects) {
  eng::Scene& s = engine.scene();
  // Returns the renderer so a caller can set what the parameters leave out, as the two planes do
  // with textureScale.
  auto add = [&](Primitive p, glm::vec3 pos, glm::vec3 size, TextureKind t) {
    auto* o = s.createObject("Mesh");
    o->transform().setPosition(pos);
    auto* r = o->addComponent<eng::MeshRenderer>();
    r->primitive = p, r->size = size, r->texture = t;
    return r;
  };
  auto* cam = s.createObject("Camera");
  cam->transform().setPosition({0.f, 6.f, -18.f});
  // Aimed after placing, because the direction to the target depends on where the camera stands.
  cam->transform().lookAt({0.f, 0.f, 5.f});
  cam->addComponent<eng::Camera>();
  auto* sun = s.createObject("Sun");
  sun->transform().lookAt({0.5f, -1.f, 0.8f});
  sun->addComponent<eng::Light>();
  for (int i = 0; i < 2; ++i) {
    auto* lamp = s.createObject("Lamp");
    lamp->transform().setPosition({i ? 4.f : -4.f, 1.f, 0.f});
    auto* l = lamp->addComponent<eng::Light>();
    l->type = eng::LightType::Point, l->range = 8.f;
  }
  // The grass lies 0.01 below the lot; at the same height the two planes would compete for the
  // same depth and flicker.
  add(Primitive::Plane, {0.f, -0.01f, 0.f}, {200.f, 1.f, 200.f}, TextureKind::Grass)
      ->textureScale = {50.f, 50.f};
  add(Primitive::Plane, {0.f, 0.f, 5.f}, {40.f, 1.f, 30.f}, TextureKind::PaintedLines)
      ->textureScale = {12.f, 1.f};
  add(Primitive::Box, {0.f, 1.5f, 20.f}, {40.f, 3.f, 0.5f}, TextureKind::Brick);
  const Primitive kinds[] = {Primitive::Box, Primitive::Cylinder, Primitive::Box,
                             Primitive::RoundedBox};
  const TextureKind textures[] = {TextureKind::None, TextureKind::Stripes, TextureKind::Checker,
                                  TextureKind::None};
  // Ground, lot and wall count towards the total, hence the minus 3. Rows of 25 stand 1.5 apart,
  // with x from -18 to 18. For 300 objects i ends at 296, which is row 11 at z 12.5, in front of
  // the wall at z 20; for 1000 the rows run on past the wall to z 54.5. Shape and texture share i
  // % 4, so they pair up the same way throughout.
  for (int i = 0; i < objects - 3; ++i)
    add(kinds[i % 4], {float(i % 25) * 1.5f - 18.f, 0.5f, float(i / 25) * 1.5f - 4.f},
        {0.8f, 1.f, 0.8f}, textures[i % 4]);
}

void BM_GatherFrame(benchmark::State& state) {
  auto engine = makeEngine();
  buildLevel(*engine, int(state.range(0)));
  // No engine frame runs between passes, so each one gathers the same scene.
  for (auto _ : state) benchmark::DoNotOptimize(render::gatherFrame(*engine, 1280, 720, 1024));
}
BENCHMARK(BM_GatherFrame)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_GenerateTexture(benchmark::State& state) {
  // The argument is the enum's raw value, so the range registered below has to follow when kinds
  // are added or reordered.
  auto kind = TextureKind(state.range(0));
  state.SetLabel(std::string(eng::textureKindName(kind)));
  for (auto _ : state) benchmark::DoNotOptimize(render::generateTexture(kind, 256));
}
BENCHMARK(BM_GenerateTexture)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);

// Draw, present and swap of the 300-object level with shadows; frames are not synchronised to
// the display, so this is the rendering cost alone.
void BM_RenderFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) return state.SkipWithError("no DISPLAY; run under xvfb-run");
  auto engine = makeEngine();
  render::WindowOptions o;
  o.vsync = false;
  auto window = render::makeWindow(*engine, o);
  if (!window) return state.SkipWithError("no OpenGL window");
  buildLevel(*engine, 300);
  // The window skips a frame equal to the last one drawn; here every frame is drawn.
  window->renderer().setSkipUnchanged(false);
  window->render(*engine);
  for (auto _ : state) {
    window->render(*engine);
    window->swap();
  }
  state.counters["drawCalls"] = window->renderer().stats().drawCalls;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Window, context and shaders, plus the first frame of the level.
void BM_StartToFirstFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) return state.SkipWithError("no DISPLAY; run under xvfb-run");
  for (auto _ : state) {
    auto engine = makeEngine();
    render::WindowOptions o;
    o.vsync = false, o.hidden = true;
    auto window = render::makeWindow(*engine, o);
    if (!window) return state.SkipWithError("no OpenGL window");
    buildLevel(*engine, 300);
    window->render(*engine);
    window->swap();
    state.PauseTiming();
    // Torn down by hand while the clock is stopped; left to the end of the scope, both would be
    // destroyed after ResumeTiming and be timed. The window goes first because it was made from
    // the engine.
    window.reset();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
