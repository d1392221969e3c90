// Every level in every car: the autopilot's run is recorded, written to the file format and read
// back, replayed headless in a fresh game, and must close at the same step with the same ending and
// transform hash to the last bit. Whether the autopilot completes a row is not this test's
// business: a failed or abandoned run replays as exactly.

#include <gtest/gtest.h>

#include <string>

#include "app/driven_run.h"
#include "app/replay_file.h"

namespace {

class ReplayTable : public ::testing::TestWithParam<test::LevelCar> {};

TEST_P(ReplayTable, TheReplayEndsWhereTheRecordedRunEnded) {
  const test::LevelCar row = GetParam();
  test::DrivenRun recorded;
  test::driveLevel(recorded, row.level, row.car, {1.f / 60.f});
  ASSERT_TRUE(recorded.run);
  const std::string file = app::encodeReplay(*recorded.run);
  const app::ReplayRead read = app::readReplay(file);
  ASSERT_TRUE(read.run) << read.error;
  EXPECT_TRUE(*read.run == *recorded.run) << "the file changed the run";
  // A 60 s run fits in 20 KB: at most 20480 bytes for 3000 steps.
  EXPECT_LE(file.size() * 3000, 20480 * std::max<std::size_t>(3000, read.run->steps.size()));

  test::DrivenRun replayed;
  test::driveLevel(replayed, row.level, row.car, {1.f / 60.f}, read.run);
  ASSERT_TRUE(replayed.run) << "the replay never closed";
  EXPECT_TRUE(replayed.matched);
  EXPECT_EQ(replayed.run->end, recorded.run->end);
  EXPECT_EQ(replayed.run->steps.size(), recorded.run->steps.size());
  EXPECT_EQ(replayed.run->seconds, recorded.run->seconds);
  EXPECT_EQ(replayed.run->hash, recorded.run->hash);
  EXPECT_TRUE(replayed.run->gears == recorded.run->gears) << "the gear requests fell elsewhere";
}

std::vector<test::LevelCar> everyLevelAndCar() {
  std::vector<test::LevelCar> rows;
  for (int level = 0; level < 15; ++level)
    for (int car = 0; car < 5; ++car) rows.push_back({level, car});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, ReplayTable, ::testing::ValuesIn(everyLevelAndCar()),
                         test::levelCarName);

}  // namespace
