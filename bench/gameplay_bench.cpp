// The gameplay scene: loading it (level files expanded, every level built, the chosen one shown
// on the first frame) and the autopilot driving each level headless, reported as simulated
// seconds per CPU second of the whole process. Then recording runs: a frame of a driven level with
// the run recorder listening and without it (the recorder's share of a frame), and writing and
// reading the file of a 60 s run whose every input changes every step.

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/replay_file.h"
#include "app/replay_store.h"
#include "app/run_recorder.h"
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

// std::clock adds up the CPU time of all threads in the process, so worker threads raise the
// figure while time spent asleep does not.
double cpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The folder name is fixed, so what an earlier run left there is deleted first. Call it only while
// no live engine uses the same name.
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
    // The pilot is polled once before each frame, and an empty result means it is still driving.
    // The cap of 60 * 300 = 18000 frames ends a stuck run after 300 simulated seconds.
    while ((status = pilot()).result.empty() && frames < 60 * 300) {
      eng::host(*e).frame(kFrame);
      ++frames;
    }
    cpu += cpuSeconds() - before;
    simulated += frames * kFrame;
    if (!status.completed()) state.SkipWithError("not completed");
  }
  // Both sums leave out engine building and scene loading, which the benchmark's own time
  // includes.
  state.counters["simSecondsPerCpuSecond"] = simulated / cpu;
}
BENCHMARK(AutopilotLevel)->DenseRange(0, 14)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kRecordedFrames = 2000;  // level 9 ends after 2051 frames: no file is written

// Level 9 driven by the autopilot for kRecordedFrames frames, with or without a recorder listening;
// the counter is CPU nanoseconds a frame of the loop alone.
void LevelFrame(benchmark::State& state) {
  eng::setLogEcho(false);
  const bool recording = state.range(0) != 0;
  const auto dataDir = std::filesystem::temp_directory_path() / "curbline-bench-replay";
  double cpu = 0;
  long frames = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(dataDir);
    auto e = gameEngine(dataDir);
    std::optional<app::RunRecorder> recorder;
    if (recording) recorder.emplace(*e);
    game::chooseLevel(*e, 9, 0);
    if (!e->scenes().loadImmediately("GamePlay")) state.SkipWithError("GamePlay did not load");
    auto pilot = game::startAutopilot(*e);
    const std::clock_t before = std::clock();
    for (int i = 0; i < kRecordedFrames; ++i) eng::host(*e).frame(kFrame);
    cpu += double(std::clock() - before) / CLOCKS_PER_SEC;
    frames += kRecordedFrames;
    if (!pilot().result.empty()) state.SkipWithError("the level ended inside the measured frames");
    if (recorder && (!recorder->run() || recorder->run()->steps.size() < 1600))
      state.SkipWithError("the recorder did not record the run");
  }
  state.counters["nsPerFrame"] = cpu * 1e9 / double(frames);
}
BENCHMARK(LevelFrame)->Arg(0)->Arg(1)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

app::Replay busyMinute() {
  app::Replay r;
  r.end = app::RunEnd::Completed;
  for (int i = 0; i < 3000; ++i)
    r.steps.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13),
                       static_cast<std::uint8_t>(i * 3),
                       static_cast<std::int8_t>(i * 11 % 255 - 127), i % 2 == 0});
  return r;
}

void EncodeMinute(benchmark::State& state) {
  const app::Replay run = busyMinute();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string file = app::encodeReplay(run);
    bytes = file.size();
    benchmark::DoNotOptimize(file);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(EncodeMinute)->Unit(benchmark::kMicrosecond);

void ReadMinute(benchmark::State& state) {
  const std::string file = app::encodeReplay(busyMinute());
  for (auto _ : state) {
    app::ReplayRead r = app::readReplay(file);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(ReadMinute)->Unit(benchmark::kMicrosecond);

// What closing a run adds to its last frame: the file written, the best one compared and replaced,
// the older ones pruned.
void SaveMinute(benchmark::State& state) {
  const auto dir = scratch("save");
  app::ReplayStore store(dir);
  app::Replay run = busyMinute();
  for (auto _ : state) {
    run.seconds = static_cast<float>(state.iterations());  // never a new best after the first
    store.save(run);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(SaveMinute)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
