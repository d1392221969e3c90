// The gameplay scene: loading it (level files expanded, every level built, the chosen one shown
// on the first frame) and the autopilot driving each level headless, reported as simulated
// seconds per CPU second of the whole process.

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "game/install.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/host/audio_backends.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/host/service_backends.h"
#include "platform/vehicle.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

std::unique_ptr<eng::Engine> gameEngine(const std::filesystem::path& dataDir) {
  eng::EngineConfig config;
  config.dataDir = dataDir;
  auto e = std::make_unique<eng::Engine>(config);
  vehiclekit::registerVehicleComponents(e->registry());
  eng::installClips(e->audio(), e->assetsDir());
  e->audio().waitForClips();
  eng::provideUnstartedAdNetworks(e->services());
  game::install(*e);
  return e;
}

double cpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

std::filesystem::path scratch(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string("curbline-bench-") + name);
  std::filesystem::remove_all(dir);
  return dir;
}

void LoadGamePlayToFirstFrame(benchmark::State& state) {
  eng::setLogEcho(false);
  auto e = gameEngine(scratch("load"));
  game::chooseLevel(*e, static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    if (!e->scenes().loadImmediately("GamePlay")) state.SkipWithError("GamePlay did not load");
    eng::host(*e).frame(kFrame);
  }
}
BENCHMARK(LoadGamePlayToFirstFrame)->Arg(0)->Unit(benchmark::kMillisecond);

void AutopilotLevel(benchmark::State& state) {
  eng::setLogEcho(false);
  const int level = static_cast<int>(state.range(0));
  double simulated = 0, cpu = 0;
  for (auto _ : state) {
    auto e = gameEngine(scratch("autopilot"));
    game::chooseLevel(*e, level, 0);
    if (!e->scenes().loadImmediately("GamePlay")) state.SkipWithError("GamePlay did not load");
    auto pilot = game::startAutopilot(*e);
    const double before = cpuSeconds();
    long frames = 0;
    game::AutopilotStatus status;
    while ((status = pilot()).result.empty() && frames < 60 * 300) {
      eng::host(*e).frame(kFrame);
      ++frames;
    }
    cpu += cpuSeconds() - before;
    simulated += frames * kFrame;
    if (!status.completed()) state.SkipWithError("not completed");
  }
  state.counters["simSecondsPerCpuSecond"] = simulated / cpu;
}
BENCHMARK(AutopilotLevel)->DenseRange(0, 14)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
