// The soak: 1,000 scene loads in a row, headless, every shipped scene in turn, half of them at once
// and half in the background as the game loads its next scene. After the first ten loads have
// warmed every cache, peak memory stays within 5 %, and no file descriptor or thread is left
// behind (counted in /proc). Under LeakSanitizer the process must also end leak-free.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

int entriesIn(const char* dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename() != ".";
  return n;
}

// Peak resident memory of the process so far, in kB.
long peakRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

struct Counts {
  int fds, threads;
  long peakKb;
};

Counts counts() {
  return {entriesIn("/proc/self/fd"), entriesIn("/proc/self/task"), peakRssKb()};
}

TEST(SceneLoadSoak, AThousandLoadsKeepMemoryDescriptorsAndThreadsFlat) {
  const char* env = std::getenv("CL_SOAK_LOADS");
  const int loads = env && *env ? std::atoi(env) : 1000;
  ASSERT_GT(loads, 10);
  eng::setLogEcho(false);

  std::vector<std::string> scenes;
  for (const auto& e : fs::directory_iterator(fs::path(CL_SOURCE_DIR) / "assets" / "scenes"))
    if (e.path().extension() == ".json") scenes.push_back(e.path().stem().string());
  std::sort(scenes.begin(), scenes.end());
  ASSERT_FALSE(scenes.empty());

  const test::TempDir root("curbline-soak");
  Counts warm{}, end{};
  {
    app::Options options;
    options.headless = true;
    options.dataDir = (root / "data").string();
    app::GameApp game(options);
    eng::Engine& e = game.engine();
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        eng::host(e).frame(1.f / 60.f);
      }
    };
    auto load = [&](int i) {
      const std::string& name = scenes[static_cast<std::size_t>(i) % scenes.size()];
      // Each round of the scenes alternates the way they load, so every scene is seen both ways.
      if ((static_cast<std::size_t>(i) / scenes.size()) % 2 == 0) {
        ASSERT_TRUE(e.scenes().loadImmediately(name)) << name;
      } else {
        auto request = e.scenes().loadAsync(name);
        for (int f = 0; f < 600 && !request->isDone(); ++f) frames(1);
        ASSERT_TRUE(request->isDone() && !request->failed()) << name;
      }
      frames(5);
      ASSERT_EQ(e.scene().name(), name);
    };
    // The peak is taken once every scene has loaded both ways (and after ten loads at least): a
    // scene seen for the first time may raise it, a scene seen again must not.
    const int warmUp = std::max(10, 2 * static_cast<int>(scenes.size()));
    ASSERT_GT(loads, warmUp);
    for (int i = 0; i < warmUp; ++i) {
      load(i);
      ASSERT_FALSE(HasFatalFailure());
    }
    warm = counts();
    for (int i = warmUp; i < loads; ++i) {
      load(i);
      ASSERT_FALSE(HasFatalFailure()) << "load " << i;
    }
    end = counts();
  }

  std::printf(
      "%d scene loads soaked: peak RSS %ld kB after the warm-up, %ld kB after all; %d -> %d file "
      "descriptors, %d -> %d threads\n",
      loads, warm.peakKb, end.peakKb, warm.fds, end.fds, warm.threads, end.threads);
  RecordProperty("loads", loads);
  EXPECT_LE(end.fds, warm.fds) << "file descriptors left behind";
  EXPECT_LE(end.threads, warm.threads) << "threads left behind";
#ifdef CL_SANITIZED
  // The sanitizer's quarantine holds freed memory on purpose; its leak check at exit stands in.
  std::printf("peak RSS not compared: the process runs under a sanitizer\n");
#else
  EXPECT_LE(end.peakKb, warm.peakKb + warm.peakKb / 20) << "peak RSS grew by more than 5 %";
#endif
}

}  // namespace
