// A full disk during a save (simulated by a file-size limit inside the scripted game): the
// progress saved before is intact, the game says so in one line and plays on, and it saves again
// once there is room.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "durability/child_process.h"
#include "durability/progress.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class FullDisk : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) root_.keep();  // what the runs left, to look at
  }

  struct Run {
    std::vector<std::string> reports;    ///< every stdout line
    std::vector<std::string> saveLines;  ///< stderr lines about saving
  };
  // Runs the scripted game to its end, or kills it after the report of frame `killAfter`.
  Run play(std::vector<std::string> options, long killAfter = -1) {
    std::vector<std::string> args = {test::scriptedGame(), (root_ / "data").string()};
    args.insert(args.end(), options.begin(), options.end());
    Run run;
    {
      test::ChildProcess game(args, root_ / "stderr.txt");
      long frame = 0;
      while (auto line = game.readLine()) {
        run.reports.push_back(*line);
        test::parseReport(*line, frame);
        if (frame == killAfter) {
          EXPECT_TRUE(game.kill());
          break;
        }
      }
      if (killAfter < 0) {
        EXPECT_EQ(game.wait(), 0);
      }
    }
    std::ifstream err(root_ / "stderr.txt");
    for (std::string line; std::getline(err, line);)
      if (line.find("PREFS:") != std::string::npos) run.saveLines.push_back(line);
    return run;
  }
  // The last progress a frame reported as saved at or before `frame`.
  static test::Progress savedBy(const Run& run, long frame) {
    test::Progress last;
    long n = 0;
    for (const auto& line : run.reports)
      if (auto p = test::parseReport(line, n); p && n <= frame) last = *p;
    return last;
  }
  static int pendingFrames(const Run& run) {
    int pending = 0;
    for (const auto& line : run.reports) pending += line.ends_with(" pending");
    return pending;
  }

  test::TempDir root_{"curbline-full"};
};

// Frames of the script: a level is completed every 62 frames (61, 123, 185, ...), so the first
// one is saved before the disk fills at 80, and two more are completed while it is full until 200.
constexpr long kFull = 80, kRoom = 200, kEnd = 230;

TEST_F(FullDisk, ProgressBeforeIsKeptOneLineSaysSoAndSavingResumesWhenThereIsRoom) {
  const Run run = play({"--fill-disk-at", std::to_string(kFull), "--free-disk-at",
                        std::to_string(kRoom), "--frames", std::to_string(kEnd)});
  const test::Progress before = savedBy(run, kFull - 1);
  ASSERT_GE(before.level, 1) << "the first level was not completed before the disk filled";
  EXPECT_GT(pendingFrames(run), 0) << "no save failed while the disk was full";

  ASSERT_EQ(run.saveLines.size(), 2u) << ::testing::PrintToString(run.saveLines);
  EXPECT_NE(run.saveLines[0].find("PREFS: could not save"), std::string::npos) << run.saveLines[0];
  EXPECT_NE(run.saveLines[1].find("works again"), std::string::npos) << run.saveLines[1];

  // Everything played while the disk was full reaches the file once there is room.
  const test::Progress last = savedBy(run, kEnd);
  EXPECT_EQ(last, test::afterCompletion(test::afterCompletion(before)));
  std::string integrity;
  EXPECT_EQ(test::readPreferencesFile(root_ / "data" / "preferences.db", integrity), last);
  EXPECT_EQ(integrity, "ok");
}

TEST_F(FullDisk, AGameKilledWhileTheDiskIsFullRestartsWithTheProgressSavedBefore) {
  const Run full = play({"--fill-disk-at", std::to_string(kFull)}, kRoom);
  const test::Progress before = savedBy(full, kFull - 1);
  ASSERT_GE(before.level, 1);
  ASSERT_EQ(full.saveLines.size(), 1u) << ::testing::PrintToString(full.saveLines);

  const Run restart = play({"--frames", "1"});
  ASSERT_FALSE(restart.reports.empty());
  long frame = 0;
  EXPECT_EQ(test::parseReport(restart.reports.front(), frame), before);
  EXPECT_TRUE(restart.saveLines.empty()) << ::testing::PrintToString(restart.saveLines);
  std::string integrity;
  test::readPreferencesFile(root_ / "data" / "preferences.db", integrity);
  EXPECT_EQ(integrity, "ok");
}

}  // namespace
