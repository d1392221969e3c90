// Start-up cost of the procedural clips: each clip alone, and the whole catalog as installed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "audio/clip_synth.h"
#include "platform/asset_folder.h"
#include "platform/audio.h"
#include "platform/host/audio_backends.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"

namespace {

// The folder is looked up on the first call and kept, so later calls inside timed loops add no
// search.
const std::filesystem::path& assets() {
  static const std::filesystem::path dir = eng::findAssetsDir({}).dir;
  return dir;
}

// Loaded once, on first use, and shared by the benchmarks that synthesize clips directly; a
// catalog that fails to load prints its error and aborts, so callers need no check.
const std::vector<eng::ClipSpec>& catalog() {
  static const std::vector<eng::ClipSpec> clips = [] {
    std::string error;
    auto c = eng::loadClipCatalog(assets(), error);
    if (!c) std::fprintf(stderr, "%s\n", error.c_str()), std::abort();
    return *c;
  }();
  return clips;
}

void BM_LoadCatalog(benchmark::State& state) {
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(eng::loadClipCatalog(assets(), error));
}
BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond);

void BM_SynthesizeClip(benchmark::State& state) {
  const eng::ClipSpec& spec = catalog()[std::size_t(state.range(0))];
  state.SetLabel(std::string(spec.name));
  for (auto _ : state) benchmark::DoNotOptimize(spec.make());
}
// Both ends of the range count, giving twenty runs, 0 to 19; the index into the catalog is
// unchecked, so it must hold at least twenty clips.
BENCHMARK(BM_SynthesizeClip)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

void BM_InstallAllClips(benchmark::State& state) {
  eng::setLogEcho(false);
  for (auto _ : state) {
    eng::Audio audio;
    eng::installClips(audio, assets());
    benchmark::DoNotOptimize(audio.clip("click"));
    state.PauseTiming();  // the music finishes in the background; not part of start-up
    // Waiting while the timer is stopped keeps leftover synthesis from overlapping the next
    // iteration; the destruction of `audio` comes after timing resumes and is counted.
    audio.waitForClips();
    state.ResumeTiming();
  }
}
// Wall-clock time, because CPU time of the benchmark thread would miss work done in the
// background.
BENCHMARK(BM_InstallAllClips)->Unit(benchmark::kMillisecond)->UseRealTime();

// Until every piece of music is there too.
void BM_InstallAndWaitForAll(benchmark::State& state) {
  eng::setLogEcho(false);
  for (auto _ : state) {
    eng::Audio audio;
    eng::installClips(audio, assets());
    benchmark::DoNotOptimize(audio.waitForClips());
  }
}
BENCHMARK(BM_InstallAndWaitForAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// Makes the clips one after another on the calling thread, a serial baseline for
// BM_InstallAndWaitForAll.
void BM_AllClipsOneThread(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& spec : catalog()) benchmark::DoNotOptimize(spec.make());
}
BENCHMARK(BM_AllClipsOneThread)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
