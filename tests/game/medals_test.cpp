// The medal rules against a level's par, the lines the complete panel shows under each medal, the
// precision of a park and the best results kept in the preferences.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/trigonometric.hpp>

#include "game/gameplay/medals.h"
#include "game/shared/pref_keys.h"
#include "support/harness.h"

namespace {

using namespace medals;

// Checks the medal rules as plain functions of a par and a run's figures, then the geometry behind
// the precision figures, and last the stored best results. The table tests share this par: 20 s,
// 0.5 m off centre, 6 degrees askew and 1 touch. Only the test of the best results needs the
// harness, because it writes preferences; the others need no scene or engine.
const Par kPar{20.f, 0.5f, 6.f, 1};

// Builds a run's figures in the order time, offset, angle, touches, coins. Three coins is the
// usual total; the row for a level without coins passes 0.
medals::Run run(float seconds, float offset, float angle, int touches, int coins,
                int coinsTotal = 3) {
  return {seconds, offset, angle, touches, coins, coinsTotal};
}

TEST(Medals, RuleTable) {
  struct Case {
    const char* what;
    medals::Run figures;
    // Medals are bits joined with |, so 0 means that none was earned.
    int earned;
    const char *time, *precision, *clean;  ///< the line under each medal
  };
  // Limits are inclusive: a run exactly at par earns all three medals. A missed time shows the
  // excess, 22.1 - 20 = 2.1 s. If distance and angle both fail, as in the last row, only the
  // distance is named. The clean medal needs touches within par and every coin, and 0 of 0 coins
  // counts as every coin.
  const Case cases[] = {
      {"all within par", run(18.4f, 0.12f, 2.f, 0, 3), kTime | kPrecision | kClean, "0:18.4",
       "0.12 m, 2.0\u00b0", "no touches"},
      {"everything exactly at par", run(20.f, 0.5f, 6.f, 1, 3), kTime | kPrecision | kClean,
       "0:20.0", "0.50 m, 6.0\u00b0", "1 touch"},
      {"slower than par", run(22.1f, 0.1f, 1.f, 0, 3), kPrecision | kClean, "2.1 s over par",
       "0.10 m, 1.0\u00b0", "no touches"},
      {"too far from the centre", run(15.f, 0.62f, 1.f, 0, 3), kTime | kClean, "0:15.0",
       "0.62 m off centre", "no touches"},
      {"too askew", run(15.f, 0.2f, 7.5f, 0, 3), kTime | kClean, "0:15.0", "7.5\u00b0 askew",
       "no touches"},
      {"too many touches", run(15.f, 0.2f, 1.f, 2, 3), kTime | kPrecision, "0:15.0",
       "0.20 m, 1.0\u00b0", "2 touches"},
      {"a coin left", run(15.f, 0.2f, 1.f, 0, 2), kTime | kPrecision, "0:15.0", "0.20 m, 1.0\u00b0",
       "coins 2/3"},
      {"touches and a coin", run(15.f, 0.2f, 1.f, 3, 1), kTime | kPrecision, "0:15.0",
       "0.20 m, 1.0\u00b0", "3 touches, coins 1/3"},
      {"a level without coins", run(15.f, 0.2f, 1.f, 0, 0, 0), kTime | kPrecision | kClean,
       "0:15.0", "0.20 m, 1.0\u00b0", "no touches"},
      {"nothing within par", run(31.f, 1.2f, 20.f, 4, 0), 0, "11.0 s over par", "1.20 m off centre",
       "4 touches, coins 0/3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(earned(kPar, c.figures), c.earned);
    EXPECT_EQ(line(kTime, kPar, c.figures), c.time);
    EXPECT_EQ(line(kPrecision, kPar, c.figures), c.precision);
    EXPECT_EQ(line(kClean, kPar, c.figures), c.clean);
  }
  EXPECT_EQ(parLine(kTime, kPar), "par: 0:20.0");
  EXPECT_EQ(parLine(kPrecision, kPar), "par: 0.50 m, 6\u00b0");
  EXPECT_EQ(parLine(kClean, kPar), "par: 1 touch, all coins");
  // A touch par of 0 is written as words, not as "0 touches".
  EXPECT_EQ(parLine(kClean, Par{20.f, 0.5f, 6.f, 0}), "par: no touches, all coins");
}

// Unit vector on the ground for a yaw in degrees: 0 points along +z and 90 along +x.
glm::vec3 heading(float degrees) {
  const float r = glm::radians(degrees);
  return {std::sin(r), 0.f, std::cos(r)};
}

TEST(Medals, PrecisionIsTheGroundDistanceAndTheAngleBetweenTheLongAxes) {
  struct Case {
    const char* what;
    glm::vec3 car;
    float carYaw;
    float bayYaw;
    float offset, angle;
  };
  // The bay centre is (10, 0, 5). A car at (10.3, 3, 5.4) is sqrt(0.3² + 0.4²) = 0.5 m off,
  // whatever its height. The long axis has no front end: yaw 260 against 90 differs by 170
  // degrees, which counts as 10, so 90 is the worst angle.
  const Case cases[] = {
      {"centred nose in", {10.f, 0.9f, 5.f}, 90.f, 90.f, 0.f, 0.f},
      {"reversed in is as straight", {10.f, 0.9f, 5.f}, 270.f, 90.f, 0.f, 0.f},
      {"height does not count", {10.3f, 3.f, 5.4f}, 90.f, 90.f, 0.5f, 0.f},
      {"turned ten degrees", {10.f, 0.9f, 5.f}, 100.f, 90.f, 0.f, 10.f},
      {"ten degrees the other way, reversed", {10.f, 0.9f, 5.f}, 260.f, 90.f, 0.f, 10.f},
      {"across the bay", {10.f, 0.9f, 5.f}, 0.f, 90.f, 0.f, 90.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No expected value is negative, so a result that precision() failed to write would be
    // noticed.
    float offset = -1.f, angle = -1.f;
    precision(c.car, heading(c.carYaw), {10.f, 0.f, 5.f}, heading(c.bayYaw), offset, angle);
    EXPECT_NEAR(offset, c.offset, 1e-4f);
    EXPECT_NEAR(angle, c.angle, 1e-2f);
  }
}

TEST(Medals, TheBestResultsKeepEveryMedalEverEarnedAndTheQuickestTime) {
  test::Harness h;
  auto& prefs = h.prefs();
  // The rows build on each other in one set of preferences. The second run is slower but adds a
  // medal, the third earns none but lowers the time to 28.5, and the fourth adds a medal while
  // that time stays.
  const struct {
    int medals;
    float seconds;
    int bestMedals;
    float bestTime;
  } runs[] = {{kTime, 30.f, kTime, 30.f},
              {kClean, 34.f, kTime | kClean, 30.f},
              {0, 28.5f, kTime | kClean, 28.5f},
              {kPrecision, 29.f, kTime | kPrecision | kClean, 28.5f}};
  for (const auto& r : runs) {
    // The first 30 s is stored where no time exists yet. A missing time reads as 0, as level 8
    // shows below, so that 0 must not be taken for the quickest time.
    storeBest(prefs, 7, r.medals, r.seconds);
    EXPECT_EQ(prefs.getInt(game::keys::bestMedals(7)), r.bestMedals);
    EXPECT_EQ(prefs.getFloat(game::keys::bestTime(7)), r.bestTime);
  }
  EXPECT_EQ(prefs.getInt(game::keys::bestMedals(6)), 0) << "another level's keys stay";
  EXPECT_EQ(prefs.getFloat(game::keys::bestTime(8)), 0.f);
}

}  // namespace
