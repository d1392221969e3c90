// The frame cap: sleeps that start frames one period apart, no rush to catch up after a stall.
#include <gtest/gtest.h>

#include "app/frame_pacer.h"

namespace {

using Clock = app::FramePacer::Clock;
using std::chrono::milliseconds;

struct PacedRun {
  const char* what;
  int maxFps;
  std::vector<int> frameMs;  ///< how long each frame works before the pacer is asked
  std::vector<int> sleepMs;  ///< the sleep it should answer after each one
};
void PrintTo(const PacedRun& run, std::ostream* os) {
  *os << run.what;
}

class FramePacing : public ::testing::TestWithParam<PacedRun> {};

TEST_P(FramePacing, SleepsOutTheRestOfEachPeriod) {
  const PacedRun& run = GetParam();
  app::FramePacer pacer(run.maxFps);
  Clock::time_point now{};
  for (std::size_t i = 0; i < run.frameMs.size(); ++i) {
    now += milliseconds(run.frameMs[i]);
    auto sleep = pacer.sleepAfterFrame(now);
    EXPECT_EQ(
        std::chrono::duration_cast<milliseconds>(sleep + std::chrono::microseconds(500)).count(),
        run.sleepMs[i])
        << run.what << ", frame " << i;
    now += sleep;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramePacing,
    ::testing::Values(
        PacedRun{"50 fps, quick frames", 50, {5, 5, 5, 5}, {0, 15, 15, 15}},
        PacedRun{"a late frame is made up by the next", 50, {5, 25, 5, 5}, {0, 0, 10, 15}},
        PacedRun{"far behind, the schedule restarts", 50, {5, 100, 5, 5}, {0, 0, 15, 15}},
        PacedRun{"frames slower than the cap never sleep", 50, {30, 30, 30}, {0, 0, 0}},
        PacedRun{"no cap", 0, {1, 1, 1}, {0, 0, 0}},
        PacedRun{"a negative cap is no cap", -5, {1, 1}, {0, 0}}));

}  // namespace
