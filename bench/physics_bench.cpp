// Cost of one engine frame with N static triggers piled on one spot (a level's coins in a heap)
// and one body resting beside them. Finding trigger overlaps must grow with the triggers, not
// with their square: time per frame at 2N is about twice that at N.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"

namespace {

constexpr float kDt = 0.02f;

void frameWithPiledTriggers(benchmark::State& state) {
  eng::setLogEcho(false);
  std::string dir = (std::filesystem::temp_directory_path() / "physics-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) std::abort();
  {
    eng::EngineConfig config;
    config.dataDir = dir;
    eng::Engine engine(config);
    std::string objects =
        R"({"name": "Ground", "position": [0, -0.5, 0], "components": [
            {"type": "BoxCollider", "fields": {"size": [100, 1, 100]}}]},
          {"name": "Body", "position": [10, 0.5, 0], "components": [
            {"type": "Rigidbody"}, {"type": "BoxCollider", "fields": {"size": [1, 1, 1]}}]})";
    for (long i = 0; i < state.range(0); ++i)
      objects += R"(, {"name": "T", "position": [0, 1, 0], "components": [
            {"type": "SphereCollider", "fields": {"radius": 0.7, "isTrigger": true}}]})";
    engine.scenes().addSource("Bench", R"({"objects": [)" + objects + "]}");
    if (!engine.scenes().loadImmediately("Bench")) std::abort();
    eng::EngineHost host(engine);
    for (int i = 0; i < 5; ++i) host.frame(kDt);  // the broadphase settles
    for (auto _ : state) host.frame(kDt);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(frameWithPiledTriggers)
    ->ArgName("triggers")
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
