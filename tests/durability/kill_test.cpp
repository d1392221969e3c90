// kill -9 at random frames of a scripted game: every restart finds all that the killed run's
// frames had committed (and at most the one frame it could not report), the progress of one
// completion is never half saved, and SQLite's integrity check of the file says ok.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "durability/child_process.h"
#include "durability/progress.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ScriptedGameKills : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) root_.keep();  // what the runs left, to look at
  }
  test::TempDir root_{"curbline-kill"};
};

int envOr(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// The files as the kill left them, checked on a copy so the next start sees them untouched.
std::string integrityOfCopy(const fs::path& data, const fs::path& scratch, test::Progress& found) {
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch);
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.path().filename().string().rfind("preferences.db", 0) == 0)
      fs::copy_file(entry.path(), scratch / entry.path().filename());
  std::string integrity;
  found = test::readPreferencesFile(scratch / "preferences.db", integrity);
  return integrity;
}

TEST_F(ScriptedGameKills, EveryRestartFindsWhatTheKilledFramesCommitted) {
  const int kills = envOr("CL_DURABILITY_KILLS", 100);
  const unsigned seed = static_cast<unsigned>(envOr("CL_DURABILITY_SEED", std::random_device{}()));
  SCOPED_TRACE("CL_DURABILITY_SEED=" + std::to_string(seed) + " replays this run");
  std::mt19937 random(seed);
  // A level takes about 70 frames (park, one second of the complete panel, the next load), so a
  // run is killed before, during or after one or two completions.
  std::uniform_int_distribution<long> killFrame(1, 160);
  std::uniform_int_distribution<int> delayMicros(0, 3000);

  const fs::path data = root_ / "data";
  test::Progress expected;  // a fresh installation
  int completions = 0;
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("run " + std::to_string(k + 1));
    const long target = killFrame(random);
    test::ChildProcess game({test::scriptedGame(), data.string()}, root_ / "stderr.txt");

    long frame = 0;
    auto start = game.readLine();
    ASSERT_TRUE(start) << "the game did not start; see " << (root_ / "stderr.txt");
    auto found = test::parseReport(*start, frame);
    ASSERT_TRUE(found) << *start;
    EXPECT_EQ(*found, expected) << "the restart does not find what the last run committed";
    if (*found != expected) return;

    test::Progress committed = *found;
    while (frame < target) {
      auto line = game.readLine();
      ASSERT_TRUE(line) << "the game ended before frame " << target;
      if (auto p = test::parseReport(*line, frame)) committed = *p;
    }
    // Somewhere inside a later frame: in a step, a load or the middle of a commit.
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ASSERT_TRUE(game.kill());
    while (auto line = game.readLine())
      if (auto p = test::parseReport(*line, frame)) committed = *p;

    test::Progress onDisk;
    EXPECT_EQ(integrityOfCopy(data, root_ / "copy", onDisk), "ok");
    // The one frame that was committed but not yet reported can only have completed a level.
    const bool oneMore = onDisk == test::afterCompletion(committed);
    EXPECT_TRUE(onDisk == committed || oneMore)
        << "on disk: " << onDisk << "; last reported: " << committed;
    for (test::Progress p = found.value(); p != committed; p = test::afterCompletion(p)) {
      ++completions;
      ASSERT_LT(completions, 100000)
          << "reported progress " << committed << " does not follow from the script";
    }
    completions += oneMore;
    expected = onDisk;
  }
  RecordProperty("kills", kills);
  RecordProperty("completions", completions);
  std::printf("%d kills survived, %d levels completed across them\n", kills, completions);
  EXPECT_GT(completions, 0) << "no run lived long enough to complete a level";
}

}  // namespace
