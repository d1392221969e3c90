// Golden determinism: the app's DriveAround scene, driven by a fixed input script for 20 s of
// game time through the host's frame function, must end with every transform exactly where the
// stored run left it. A change to simulation behaviour fails this until the hash is regenerated
// on purpose (see kRegenerate); the same binary always gives the same hash. The stored hash
// belongs to a simulation version (app::kSimulationVersion, which replays carry): a new hash needs
// a new version, or old replays would be played by a simulation that drives them elsewhere.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_app.h"
#include "app/replay_file.h"
#include "app/transform_hash.h"
#include "platform/host/engine_host.h"
#include "platform/host/log_capture.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kGoldenFile = CL_SOURCE_DIR "/tests/golden/drive_around.txt";
constexpr const char* kRegenerate =
    "CURBLINE_REGENERATE_GOLDEN=1 build/tests/test_app --gtest_filter='GoldenRun.*'";
constexpr float kFrameDt = 1.f / 60.f;
constexpr int kFrames = 20 * 60;

// The script: throttle, a left curve, braking, a right curve in reverse, the handbrake, a final
// push. Each phase starts at `from` seconds.
struct Phase {
  float from, vertical, horizontal, handbrake;
};
constexpr Phase kScript[] = {
    {0.f, 0.f, 0.f, 0.f},    {1.f, 1.f, 0.f, 0.f},     {5.f, 1.f, -0.6f, 0.f},
    {8.f, -1.f, 0.f, 0.f},   {10.f, -0.8f, 0.5f, 0.f}, {14.f, 0.6f, 0.f, 1.f},
    {15.f, 0.7f, 0.3f, 0.f},
};

const Phase& phaseAt(float t) {
  const Phase* current = &kScript[0];
  for (const Phase& p : kScript)
    if (t >= p.from) current = &p;
  return *current;
}

// The value of the line "<key> <value>" of the golden file; empty when it has none.
std::string stored(const std::string& key) {
  std::ifstream in(kGoldenFile);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

TEST(GoldenRun, DriveAroundEndsWhereTheStoredRunEnded) {
  eng::setLogEcho(false);
  std::string hash, summary;
  {
    const test::TempDir dataDir("curbline-golden");
    app::Options o;
    o.headless = true;
    o.scene = "DriveAround";
    o.dataDir = dataDir.path().string();
    o.memoryMB = 4096;
    app::GameApp game(o);
    ASSERT_TRUE(game.loadFirstScene());
    eng::EngineHost host(game.engine());
    for (int frame = 0; frame < kFrames; ++frame) {
      const Phase& p = phaseAt(static_cast<float>(frame) * kFrameDt);
      host.input().setAxis("Vertical", p.vertical);
      host.input().setAxis("Horizontal", p.horizontal);
      host.input().setAxis("Handbrake", p.handbrake);
      host.frame(kFrameDt);
    }
    eng::Scene& scene = game.engine().scene();
    hash = fmt::format("{:016x}", app::transformHash(game.engine()));
    eng::GameObject* car = scene.find("PlayerCar");
    ASSERT_NE(car, nullptr);
    const glm::vec3 at = car->transform().position();
    summary = "PlayerCar ends at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
              std::to_string(at.z) + ")";
    // The script must move the car, or the hash would only pin a car standing still.
    EXPECT_GT(glm::length(at - glm::vec3(0.f, 0.72f, -30.f)), 20.f) << summary;
  }

  const std::string version = std::to_string(app::kSimulationVersion);
  if (std::getenv("CURBLINE_REGENERATE_GOLDEN")) {
    ASSERT_TRUE(hash == stored("hash") || version != stored("version"))
        << "the simulation changed (hash " << hash << ", was " << stored("hash")
        << "): bump app::kSimulationVersion in src/app/replay_file.h first, so that replays "
           "recorded before are refused instead of played elsewhere";
    std::ofstream out(kGoldenFile);
    out << "# The transforms of DriveAround after the scripted 20 s drive of\n"
        << "# tests/app/golden_run_test.cpp. Regenerate only on purpose, after a change to\n"
        << "# simulation behaviour and a bump of app::kSimulationVersion, from the repository\n"
        << "# root:\n"
        << "#   " << kRegenerate << "\n"
        << "# " << summary << "\n"
        << "version " << version << "\n"
        << "hash " << hash << "\n";
    ASSERT_TRUE(out.good()) << "cannot write " << kGoldenFile;
    GTEST_SKIP() << "wrote " << kGoldenFile << ": hash " << hash;
  }
  ASSERT_FALSE(stored("hash").empty())
      << kGoldenFile << " holds no hash; write one with:\n  " << kRegenerate;
  EXPECT_EQ(hash, stored("hash"))
      << "the scripted DriveAround run ended elsewhere (" << summary
      << "). If simulation behaviour changed on purpose, bump app::kSimulationVersion in "
         "src/app/replay_file.h and regenerate with:\n  "
      << kRegenerate;
  EXPECT_EQ(stored("version"), version)
      << "the golden hash was stored for another simulation version; regenerate with:\n  "
      << kRegenerate;
}

}  // namespace
