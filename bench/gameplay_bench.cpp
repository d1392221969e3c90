// The gameplay scene: loading it (level files expanded, every level built, the chosen one shown
// on the first frame) and the autopilot driving each level headless, reported as simulated
// seconds per CPU second of the whole process.

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/clip_synth.h"
#include "game/ads/ads_manager.h"
#include "game/game_components.h"
#include "game/gameplay/autopilot.h"
#include "game/gameplay/install.h"
#include "game/presentation/install.h"
#include "game/vehicle/vehicle_adaptations.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/vehicle.h"
#include "services/unstarted_ad_networks.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

std::unique_ptr<eng::Engine> gameEngine(const std::filesystem::path& dataDir) {
  eng::EngineConfig config;
  config.dataDir = dataDir;
  auto e = std::make_unique<eng::Engine>(config);
  vehiclekit::registerVehicleComponents(e->registry());
  game::registerGameComponents(e->registry());
  game::presentation::install(*e);
  game::gameplay::install(*e);
  game::installVehicleAdaptations(*e);
  eng::installClips(e->audio());
  e->audio().waitForClips();
  eng::provideUnstartedAdNetworks(e->services());
  game::ensureAdsManager(*e);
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
  eng::Log::setEcho(false);
  auto e = gameEngine(scratch("load"));
  game::gameplay::chooseLevel(*e, static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    if (!e->scenes().loadImmediately("GamePlay")) state.SkipWithError("GamePlay did not load");
    e->frame(kFrame);
  }
}
BENCHMARK(LoadGamePlayToFirstFrame)->Arg(0)->Unit(benchmark::kMillisecond);

void AutopilotLevel(benchmark::State& state) {
  eng::Log::setEcho(false);
  const int level = static_cast<int>(state.range(0));
  double simulated = 0, cpu = 0;
  for (auto _ : state) {
    auto e = gameEngine(scratch("autopilot"));
    game::gameplay::chooseLevel(*e, level, 0);
    if (!e->scenes().loadImmediately("GamePlay")) state.SkipWithError("GamePlay did not load");
    Autopilot* pilot = startAutopilot(*e);
    const double before = cpuSeconds();
    long frames = 0;
    while (pilot->result() == Autopilot::Result::Driving && frames < 60 * 300) {
      e->input().beginFrame();
      e->frame(kFrame);
      ++frames;
    }
    cpu += cpuSeconds() - before;
    simulated += frames * kFrame;
    if (pilot->result() != Autopilot::Result::Completed) state.SkipWithError("not completed");
  }
  state.counters["simSecondsPerCpuSecond"] = simulated / cpu;
}
BENCHMARK(AutopilotLevel)->DenseRange(0, 14)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
