// The replay file: runs of every shape come back whole, a 60 s run of the busiest input fits in
// 20 KB, and every damaged or hostile file is refused with one line that says why.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/replay_file.h"

namespace {

using app::GearRequest;
using app::Replay;
using app::RunEnd;
using vehiclekit::DriverInput;

// The inputs start at this offset. The body length at offset 32 is the header's last field, four
// bytes wide, which is why withBody keeps just these bytes of a valid file.
constexpr std::size_t kHeader = 36;

// A run whose every channel changes every step, with gear requests of each kind.
Replay busyRun(std::size_t steps) {
  Replay r;
  r.level = 14;
  r.car = 4;
  r.end = RunEnd::Completed;
  // A step lasts 0.02 s, so the 3000 steps of the size test make 60 s.
  r.seconds = steps * 0.02f;
  r.hash = 0x0123456789abcdefull;
  // The factors 7, 13 and 3 are odd, so each byte differs from the one before it even where the
  // cast wraps past 255. The steering runs over -127 to 127 and never gives -128, which the reader
  // refuses.
  for (std::size_t i = 0; i < steps; ++i)
    r.steps.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13 + 1),
                       static_cast<std::uint8_t>(i * 3 + 2),
                       static_cast<std::int8_t>(static_cast<int>(i * 11 % 255) - 127), i % 2 == 0,
                       (i & 1) != 0, (i & 2) != 0, (i & 4) != 0});
  return r;
}

TEST(ReplayFile, RunsOfEveryShapeComeBackWhole) {
  const DriverInput full{255, 0, 0, 127, false}, left{0, 255, 255, -127, true};
  struct Case {
    const char* what;
    Replay run;
  };
  std::vector<Case> cases;
  cases.push_back({"no steps, a request before any", {}});
  // Position 0 lies before the first step, so it is valid even in a run without steps.
  cases.back().run.gears = {{0, 1}};
  Replay still;
  still.end = RunEnd::Failed;
  // Not a multiple of 128: seven full runs cover 896 steps and leave 104.
  still.steps.assign(1000, DriverInput{});  // runs of 128 and a rest
  cases.push_back({"a long run of one input", still});
  Replay pressed = still;
  pressed.steps.assign(300, full);
  pressed.steps.insert(pressed.steps.end(), 5, left);
  // After step 0, during step 1, inside a run of repeats, during the first changed step, and
  // after the last step.
  pressed.gears = {{0, 0}, {1, 2}, {2 * 150, 1}, {2 * 150, 0}, {2 * 300 + 1, 2}, {2 * 305, 2}};
  cases.push_back({"gear requests between, during and after the steps", pressed});
  Replay eased = still;
  eased.steps.assign(20, DriverInput{});
  eased.steps[5].easedSteer = true;  // only the kind changes
  eased.steps[6] = eased.steps[5];
  eased.steps[6].steer = 40;  // a value changes, the kind stays
  // Steps 7 to 19 are all equal, so a single change is followed by plain repeats with eased kinds
  // in force.
  for (std::size_t i = 7; i < 20; ++i) eased.steps[i] = {255, 0, 0, 0, false, true, false, false};
  cases.push_back({"eased kinds with and without a value changing", eased});
  cases.push_back({"every channel every step", busyRun(400)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const app::ReplayRead read = app::readReplay(app::encodeReplay(c.run));
    // Stops here on a refusal, because the next line dereferences the run.
    ASSERT_TRUE(read.run) << read.error;
    EXPECT_TRUE(*read.run == c.run);
  }
}

TEST(ReplayFile, ASixtySecondRunOfTheBusiestInputFitsInTwentyKilobytes) {
  Replay run = busyRun(3000);
  // busyRun leaves the gear list empty, so the requests are added here: 50 of them, one every 60
  // steps, each at an odd position and so during a step.
  for (std::uint32_t s = 0; s < 3000; s += 60) run.gears.push_back({2 * s + 1, 0});
  // 20480 bytes over 3000 steps leave less than 7 bytes a step, header and gear requests included.
  EXPECT_LE(app::encodeReplay(run).size(), 20u * 1024u);
}

// The little-endian field of `bytes` at `at`, then the checksum made good again, as a hostile file
// would be made.
template <class T>
std::string patched(std::string bytes, std::size_t at, T value) {
  // The type of `value` sets how many bytes are overwritten, so callers must spell out the field's
  // width: a plain 15 for the level would also overwrite the car and the bytes behind it.
  std::memcpy(bytes.data() + at, &value, sizeof value);
  // Without this the reader would stop at the checksum and the patched field would never be
  // judged.
  app::sealReplay(bytes);
  return bytes;
}

// A body whose tokens are `body`, framed and summed as the writer does.
std::string withBody(const std::string& valid, std::uint32_t steps, const std::string& body) {
  // The eight zero bytes hold the place of the checksum at the end until the file is sealed.
  std::string bytes = valid.substr(0, kHeader) + body + std::string(8, '\0');
  std::memcpy(bytes.data() + 16, &steps, sizeof steps);
  const auto length = static_cast<std::uint32_t>(body.size());
  // The length has to match the body, or the file would be refused as truncated or overlong before
  // its tokens are read.
  std::memcpy(bytes.data() + 32, &length, sizeof length);
  // Writes back the 'C' that the file already begins with; the call is made for its sealing.
  return patched(bytes, 0, 'C');
}

TEST(ReplayFile, ADamagedOrHostileFileIsRefusedWithOneLineThatSaysWhy) {
  Replay run;
  run.level = 3;
  run.car = 2;
  run.end = RunEnd::Completed;
  // Ten steps, so the patched counts of 11 and 9 below miss by one on either side.
  run.steps.assign(10, DriverInput{200, 0, 0, -30, false});
  const std::string valid = app::encodeReplay(run);
  Replay old = run;
  old.simulationVersion = app::kSimulationVersion - 1;
  std::string flipped = valid;
  // Changes the first byte of the inputs and leaves the file unsealed, so the checksum no longer
  // fits.
  flipped[kHeader] ^= 0x01;
  const struct {
    const char* what;
    std::string bytes;
    // A fragment the error must contain, so that a case refused for some other reason fails. The
    // body length 0xfffffff0 is chosen near the 32-bit limit: adding the 36 header bytes in 32
    // bits would wrap to 20. Bodies with a zero byte need the explicit length, as the literal
    // would otherwise end there.
    const char* says;
  } cases[] = {
      {"empty", "", "not a replay file"},
      {"another kind of file", "PK\x03\x04" + valid.substr(4), "not a replay file"},
      {"cut inside the header", valid.substr(0, 20), "truncated"},
      {"cut inside the inputs", valid.substr(0, valid.size() - 3), "truncated"},
      {"a body longer than the file", patched(valid, 32, std::uint32_t{0xfffffff0}), "truncated"},
      {"bytes after the end", valid + "x", "follow the end"},
      {"a flipped bit", flipped, "checksum"},
      {"another simulation version", app::encodeReplay(old), "simulation version"},
      {"a later layout", patched(valid, 4, std::uint16_t{3}), "layout version 3"},
      {"level 15", patched(valid, 6, std::uint8_t{15}), "level 15 is not a level"},
      {"car 200", patched(valid, 7, std::uint8_t{200}), "car 200 is not a garage vehicle"},
      {"an unknown result", patched(valid, 12, std::uint8_t{7}), "result byte 7"},
      {"a huge step count", patched(valid, 16, std::uint32_t{0xffffffff}), "more than the 90000"},
      {"fewer inputs than steps", patched(valid, 16, std::uint32_t{11}), "the header gives 11"},
      {"more inputs than steps", patched(valid, 16, std::uint32_t{9}), "more than the 9 steps"},
      {"a run past the header's steps", withBody(valid, 3, "\x7f"), "more than the 3 steps"},
      {"seconds not a number", patched(valid, 20, std::numeric_limits<float>::quiet_NaN()),
       "driven seconds"},
      {"an unknown token", withBody(valid, 0, "\xff"), "unknown token 0xff"},
      {"eased kinds at the end", withBody(valid, 0, "\xa9"), "not followed by a step"},
      {"eased kinds before a repeat", withBody(valid, 1, std::string("\xa9\x00", 2)),
       "not followed by a step"},
      {"steering past full lock", withBody(valid, 1, std::string("\x88\x80", 2)), "-128"},
      {"a step's values cut off", withBody(valid, 1, "\x8f\x01"), "lacks its values"},
      {"a request during a step that never comes", withBody(valid, 0, "\xa5"), "never comes"},
      {"a request between steps after one during the next", withBody(valid, 1, "\xa4\xa2\x80"),
       "comes before the one ahead of it"},
      {"more than a file may hold", std::string("CLRP") + std::string(app::kMaxReplayBytes, 'x'),
       "more than a replay file may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const app::ReplayRead read = app::readReplay(c.bytes);
    EXPECT_FALSE(read.run);
    EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    // The command prints the reason as a single line, so it may not contain a line break.
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
  }
  // Shows that the refusals above come from the damage and not from the file they start from.
  EXPECT_TRUE(app::readReplay(valid).run) << "the cases damage a file that reads";
}

TEST(ReplayFile, AFileThatCannotBeReadIsRefused) {
  const auto dir = std::filesystem::temp_directory_path() / "curbline-replay-file-test";
  // The folder must exist for both paths: one names a file absent from it, the other is the folder
  // itself, which exists but has no bytes to read as a file.
  std::filesystem::create_directories(dir);
  for (const auto& path : {dir / "missing.replay", dir}) {
    const app::ReplayRead read = app::readReplayFile(path);
    EXPECT_FALSE(read.run);
    EXPECT_NE(read.error.find("cannot be read"), std::string::npos) << read.error;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
