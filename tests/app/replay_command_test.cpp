// `curbline --replay FILE`, as the shipped executable runs it: a run the headless autopilot saved
// plays back to the autopilot's own line (less its reward: a replay stops where its level ended,
// before the panel pays) and exit code 0; a file that does not hold that run ends
// with a mismatch line and exit code 4; a file that is no replay is refused with one line and exit
// code 2, before the game starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/driven_run.h"
#include "app/game_run.h"
#include "app/replay_file.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The line of `text` that starts with `prefix`; empty when none does.
std::string lineStarting(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return line;
  return {};
}

// The autopilot's line without its " reward N": the replay's line.
std::string withoutReward(const std::string& line) {
  const std::size_t at = line.find(" reward ");
  if (at == std::string::npos) return line;
  return line.substr(0, at) + line.substr(line.find(' ', at + 8));
}

class ReplayCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::freshDataDir("replay-command");
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  int run(const std::vector<std::string>& args, std::string& output) {
    std::vector<std::string> all = {"--headless", "--data-dir", (root_ / "data").string()};
    all.insert(all.end(), args.begin(), args.end());
    const fs::path log = root_ / "out.log";
    const int code = test::runGame(all, log.string());
    output = readAll(log);
    return code;
  }
  fs::path root_;
};

TEST_F(ReplayCommand, ASavedRunPlaysBackToTheAutopilotsLine) {
  std::string out;
  ASSERT_EQ(run({"--autopilot", "--level", "9", "--car", "0"}, out), 0) << out;
  const std::string autopilot = lineStarting(out, "level 9 ");
  ASSERT_NE(autopilot.find(" reward "), std::string::npos) << out;
  const std::string recorded = withoutReward(autopilot);
  const fs::path best = root_ / "data" / "replays" / "level-09-car-0-best.replay";
  ASSERT_TRUE(fs::exists(best));

  EXPECT_EQ(run({"--replay", best.string()}, out), 0) << out;
  EXPECT_EQ(lineStarting(out, "level 9 "), recorded) << out;
  EXPECT_EQ(out.find("REPLAY:"), std::string::npos) << out;

  // The same inputs with another recorded end: the replay cannot reach it.
  app::Replay tampered = *app::readReplayFile(best).run;
  tampered.hash ^= 1;
  const fs::path file = root_ / "tampered.replay";
  std::ofstream(file, std::ios::binary) << app::encodeReplay(tampered);
  EXPECT_EQ(run({"--replay", file.string()}, out), 4) << out;
  EXPECT_EQ(lineStarting(out, "level 9 "), recorded) << "it still plays and reports the run";
  EXPECT_NE(lineStarting(out, "REPLAY: mismatch: the recorded run completed after")
                .find("the replay completed after"),
            std::string::npos)
      << out;
}

TEST_F(ReplayCommand, AFileThatIsNoPlayableReplayIsRefusedBeforeTheGameStarts) {
  app::Replay other;
  other.simulationVersion = app::kSimulationVersion + 1;
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {{"text", "hello\n", "not a replay file"},
               {"another version", app::encodeReplay(other), "simulation version"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = root_ / "bad.replay";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    std::string out;
    EXPECT_EQ(run({"--replay", file.string()}, out), 2);
    EXPECT_EQ(out.rfind("curbline: --replay " + file.string() + ": refused: ", 0), 0u) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
  }
}

}  // namespace
