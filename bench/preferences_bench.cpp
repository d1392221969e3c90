// Costs of the preferences store per frame: reads from memory, the end-of-frame commit with and
// without changes. The file lives in a fresh folder under /tmp.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace fs = std::filesystem;
using eng::PreferencesStore;

namespace {

// A store holding the game's whole key set, so lookups hash among realistic neighbours.
class StoreFixture {
 public:
  StoreFixture() {
    eng::setLogEcho(false);
    char tmpl[] = "/tmp/prefs-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    store_ = PreferencesStore::open(dir_);
    for (int i = 0; i < 15; ++i) store_->setInt("UnlockedLevel" + std::to_string(i), 1);
    for (int i = 0; i < 5; ++i) store_->setInt("CCar" + std::to_string(i) + "Unlocked", 1);
    for (int i = 0; i < 6; ++i) store_->setInt("UnlockedTrain" + std::to_string(i), 1);
    for (const char* k : {"TotalScore", "CurrentLevel", "PlayerCarSelected", "CarSelected",
                          "LastLogIn", "Day", "ModeLoadingAdShown", "TrainChosen"})
      store_->setInt(k, 3);
    for (const char* k : {"Music", "Sound", "TrainSpeed"}) store_->setFloat(k, 1.0f);
    store_->commit();
  }
  ~StoreFixture() {
    store_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  PreferencesStore& store() { return *store_; }

 private:
  fs::path dir_;
  std::unique_ptr<PreferencesStore> store_;
};

void BM_GetInt(benchmark::State& state) {
  StoreFixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.store().getInt("TotalScore"));
}
BENCHMARK(BM_GetInt);

void BM_GetFloat(benchmark::State& state) {
  StoreFixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.store().getFloat("Music"));
}
BENCHMARK(BM_GetFloat);

void BM_GetAbsent(benchmark::State& state) {
  StoreFixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.store().getInt("UnlockedLevel99"));
}
BENCHMARK(BM_GetAbsent);

// The expensive frame: ten keys changed, written in one transaction.
void BM_CommitTenChanged(benchmark::State& state) {
  StoreFixture f;
  std::vector<std::string> keys;
  for (int i = 0; i < 10; ++i) keys.push_back("UnlockedLevel" + std::to_string(i));
  int value = 100;
  for (auto _ : state) {
    ++value;
    for (const auto& k : keys) f.store().setInt(k, value);
    f.store().commit();
  }
  if (f.store().hasPendingChanges()) state.SkipWithError("commit failed");
}
BENCHMARK(BM_CommitTenChanged)->Unit(benchmark::kMicrosecond);

// The common frame: nothing changed.
void BM_CommitNothingChanged(benchmark::State& state) {
  StoreFixture f;
  for (auto _ : state) f.store().commit();
}
BENCHMARK(BM_CommitNothingChanged);

// The main menu and the garage rewrite their values every frame; unchanged ones must stay free.
void BM_CommitAfterUnchangedRewrites(benchmark::State& state) {
  StoreFixture f;
  for (auto _ : state) {
    f.store().setFloat("Music", 1.0f);
    f.store().setFloat("Sound", 1.0f);
    f.store().setInt("CarSelected", 3);
    f.store().commit();
  }
}
BENCHMARK(BM_CommitAfterUnchangedRewrites);

}  // namespace

BENCHMARK_MAIN();
