// Engine, gearbox and tuning data on their own, without a world.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "vehiclekit/drivetrain.h"
#include "vehiclekit/gearbox.h"
#include "vehiclekit/vehicle_tuning.h"

namespace vehiclekit {
namespace {

TEST(Tuning, StockTuningsAreValidAndDistinct) {
  const auto all = stockTunings();
  ASSERT_EQ(all.size(), 5u);
  for (const VehicleTuning& t : all) {
    EXPECT_EQ(validateTuning(t), "") << t.name;
    EXPECT_LT(t.accel0to50MinS, t.accel0to50MaxS) << t.name;
    EXPECT_LT(t.brake50to0MinM, t.brake50to0MaxM) << t.name;
    EXPECT_GE(t.minTopSpeedKmh, 110) << t.name;
    EXPECT_EQ(t.startingFuel, 1000) << t.name;
  }
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i].name, all[j].name);
}

// One way to break a tuning: spoil upsets a good one, and field is a piece of text the message
// must then contain, not always a member's name.
struct BadTuning {
  const char* field;
  std::function<void(VehicleTuning&)> spoil;
};

TEST(Tuning, ValidationNamesTheBadField) {
  // Some cases sit right on a limit: idleRpm equal to maxRpm, two curve points at one rpm and
  // upshiftRpm equal to downshiftRpm must be refused too. The NAN mass has a case of its own
  // because NaN makes ordered comparisons false, so a plain massKg <= 0 test would let it through.
  const BadTuning cases[] = {
      {"massKg", [](VehicleTuning& t) { t.massKg = 0; }},
      {"halfExtents", [](VehicleTuning& t) { t.halfExtents.y = -1; }},
      {"pairs", [](VehicleTuning& t) { t.wheels.pop_back(); }},
      {"wheel 2", [](VehicleTuning& t) { t.wheels[2].radius = 0; }},
      {"driven",
       [](VehicleTuning& t) {
         for (auto& w : t.wheels) w.driven = false;
       }},
      {"spring rate", [](VehicleTuning& t) { t.springRate = 0; }},
      {"peakSlip", [](VehicleTuning& t) { t.peakSlip = 1.5f; }},
      {"idleRpm", [](VehicleTuning& t) { t.maxRpm = t.idleRpm; }},
      {"torqueCurve needs", [](VehicleTuning& t) { t.torqueCurve.clear(); }},
      {"ascend", [](VehicleTuning& t) { t.torqueCurve[2].rpm = t.torqueCurve[1].rpm; }},
      {"forwardRatios", [](VehicleTuning& t) { t.forwardRatios[1] = -1; }},
      {"upshiftRpm", [](VehicleTuning& t) { t.upshiftRpm = t.downshiftRpm; }},
      {"brake torques", [](VehicleTuning& t) { t.brakeTorqueRear = -5; }},
      {"steering", [](VehicleTuning& t) { t.maxSteerHighDeg = t.maxSteerLowDeg + 1; }},
      {"massKg", [](VehicleTuning& t) { t.massKg = NAN; }},
  };
  for (const BadTuning& c : cases) {
    // A fresh sedan each time, so that one case's damage cannot set off the message another looks
    // for.
    VehicleTuning t = sedanTuning();
    c.spoil(t);
    const std::string err = validateTuning(t);
    EXPECT_NE(err.find("VEHICLE: tuning 'sedan': "), std::string::npos) << c.field;
    EXPECT_NE(err.find(c.field), std::string::npos) << c.field << ": " << err;
  }
}

TEST(Tuning, TorqueCurveInterpolatesAndClamps) {
  VehicleTuning t;
  t.torqueCurve = {{1000, 100}, {3000, 200}, {5000, 150}};
  EXPECT_FLOAT_EQ(torqueAt(t, 500), 100);
  // 2000 is halfway from 1000 to 3000, so 100 + 0.5 * 100 = 150; 4000 is halfway down from 200 to
  // 150, giving 175. Outside the curve its end points hold, and with no points the torque is 0.
  EXPECT_FLOAT_EQ(torqueAt(t, 2000), 150);
  EXPECT_FLOAT_EQ(torqueAt(t, 4000), 175);
  EXPECT_FLOAT_EQ(torqueAt(t, 9000), 150);
  t.torqueCurve.clear();
  EXPECT_FLOAT_EQ(torqueAt(t, 2000), 0);
}

// Gears count from 0 for first, with -1 for reverse, whose ratio is negative; a ratio of 0 means
// no drive.
TEST(GearboxTest, GearChangeIsTimedAndFlagsItsProgress) {
  VehicleTuning t = sedanTuning();
  t.shiftTime = 0.3f;
  Gearbox g(t);
  EXPECT_EQ(g.gear(), 0);
  EXPECT_GT(g.ratio(), 0);
  g.changeGear(-1);
  EXPECT_TRUE(g.isChangingGear());
  EXPECT_EQ(g.targetGear(), -1);
  EXPECT_EQ(g.ratio(), 0);  // clutch open
  // 0.3 s is 15 steps of 0.02 s: after 14 of them, 0.28 s, the old gear is still reported, and the
  // 15th engages the new one.
  for (int i = 0; i < 14; ++i) {
    g.step(0.02f);
    EXPECT_TRUE(g.isChangingGear()) << i;
    EXPECT_EQ(g.gear(), 0);
  }
  g.step(0.02f);
  EXPECT_FALSE(g.isChangingGear());
  EXPECT_EQ(g.gear(), -1);
  EXPECT_LT(g.ratio(), 0);
}

TEST(GearboxTest, RetargetRestartsTheTimerAndTargetsAreClamped) {
  VehicleTuning t = sedanTuning();
  t.shiftTime = 0.2f;
  Gearbox g(t);
  g.changeGear(2);
  g.step(0.15f);
  g.changeGear(-1);
  // 0.15 + 0.15 s would have finished a 0.2 s change, but the timer began again at changeGear(-1);
  // 0.06 more makes 0.21 and ends it.
  g.step(0.15f);
  EXPECT_TRUE(g.isChangingGear());
  g.step(0.06f);
  EXPECT_EQ(g.gear(), -1);

  g.changeGear(-1);  // already engaged: nothing starts
  EXPECT_FALSE(g.isChangingGear());
  // 99 is brought down to the top gear and -7 up to reverse.
  g.changeGear(99);
  g.step(1);
  EXPECT_EQ(g.gear(), g.forwardGearCount() - 1);
  g.changeGear(-7);
  g.step(1);
  EXPECT_EQ(g.gear(), -1);
}

TEST(GearboxTest, AutoShiftUsesTheShiftPointsWithHysteresis) {
  const VehicleTuning t = sedanTuning();
  Gearbox g(t);
  g.autoShift(t.upshiftRpm - 1);
  EXPECT_FALSE(g.isChangingGear());
  g.autoShift(t.upshiftRpm + 1);
  EXPECT_EQ(g.targetGear(), 1);
  // A whole second, to outlast the sedan's shiftTime: were the upshift still under way,
  // isChangingGear below would be true because of it.
  g.step(1);
  // Just after the upshift the engine sits well above the downshift point: no hunting.
  const float after = (t.upshiftRpm + 1) * t.forwardRatios[1] / t.forwardRatios[0];
  g.autoShift(after);
  EXPECT_FALSE(g.isChangingGear());
  g.autoShift(t.downshiftRpm - 1);
  EXPECT_EQ(g.targetGear(), 0);
  g.step(1);
  g.autoShift(100);  // first gear has nothing below it
  EXPECT_FALSE(g.isChangingGear());

  g.changeGear(-1);
  g.step(1);
  g.autoShift(t.upshiftRpm * 2);  // reverse never shifts by itself
  EXPECT_EQ(g.targetGear(), -1);
}

TEST(GearboxTest, ParkEngagesAtOnceDrivesNothingAndAnyChangeLeavesIt) {
  VehicleTuning t = sedanTuning();
  t.shiftTime = 0.3f;
  Gearbox g(t);
  EXPECT_EQ(g.selector(), GearSelector::Drive);
  g.changeGear(-1);
  EXPECT_EQ(g.selector(), GearSelector::Reverse) << "the lever, not the clutch";
  // First is still the engaged gear here, since the change to reverse never finished; that is why
  // changeGear(0) below takes no time while changeGear(-1) does.
  g.engagePark();  // during the change
  EXPECT_FALSE(g.isChangingGear());
  EXPECT_EQ(g.selector(), GearSelector::Park);
  EXPECT_EQ(g.ratio(), 0);
  g.autoShift(t.upshiftRpm * 2);
  EXPECT_EQ(g.selector(), GearSelector::Park) << "park does not shift by itself";

  g.changeGear(0);  // first is selected beneath park: drive is immediate
  EXPECT_EQ(g.selector(), GearSelector::Drive);
  EXPECT_FALSE(g.isChangingGear());
  EXPECT_GT(g.ratio(), 0);
  g.engagePark();
  g.changeGear(-1);
  EXPECT_EQ(g.selector(), GearSelector::Reverse);
  EXPECT_TRUE(g.isChangingGear());
  g.step(1);
  EXPECT_LT(g.ratio(), 0);
}

TEST(DrivetrainTest, StartStopToggleWithAStartingState) {
  VehicleTuning t = hatchbackTuning();
  t.startDuration = 0.5f;
  Drivetrain e(t);
  EXPECT_EQ(e.state(), EngineState::Running);
  e.toggleEngine();
  EXPECT_EQ(e.state(), EngineState::Off);
  // The arguments are the step in seconds, throttle, whether the clutch is closed, the engine
  // speed the wheels impose, and whether boost is held.
  EXPECT_EQ(e.step(0.02f, 1, true, 3000, false), 0);
  e.toggleEngine();
  EXPECT_EQ(e.state(), EngineState::Starting);
  e.toggleEngine();
  EXPECT_EQ(e.state(), EngineState::Starting);
  // 0.5 s is 25 steps: the first 24 bring 0.48 s and no torque, and the next one gets the engine
  // running.
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(e.step(0.02f, 1, true, 3000, false), 0) << i;
  }
  e.step(0.02f, 1, true, 3000, false);
  EXPECT_EQ(e.state(), EngineState::Running);
  EXPECT_GT(e.step(0.02f, 1, true, 3000, false), 0);
  e.stop();
  EXPECT_EQ(e.state(), EngineState::Off);
}

TEST(DrivetrainTest, TorqueFollowsTheCurveAndTheLimiterCutsIt) {
  const VehicleTuning t = hatchbackTuning();
  Drivetrain e(t);
  EXPECT_FLOAT_EQ(e.step(0.02f, 1, true, 4000, false), torqueAt(t, 4000));
  EXPECT_FLOAT_EQ(e.rpm(), 4000);
  EXPECT_FALSE(e.limiterActive());
  EXPECT_LE(e.step(0.02f, 1, true, t.maxRpm + 100, false), 0);
  EXPECT_TRUE(e.limiterActive());
  EXPECT_FLOAT_EQ(e.rpm(), t.maxRpm);
  // Off throttle in gear the engine brakes.
  EXPECT_LT(e.step(0.02f, 0, true, 4000, false), 0);
  // From rest the slipping clutch holds the engine at its launch speed.
  e.step(0.02f, 1, true, 0, false);
  EXPECT_FLOAT_EQ(e.rpm(), t.launchRpm);
  // Clutch open: no torque, the engine revs freely but below the limiter.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(e.step(0.02f, 1, false, 0, false), 0);
  EXPECT_LT(e.rpm(), t.maxRpm);
  EXPECT_GT(e.rpm(), t.launchRpm);
}

TEST(DrivetrainTest, BoostAddsTorqueWhileItLastsAndRefills) {
  const VehicleTuning t = sportsCarTuning();
  Drivetrain e(t);
  const float plain = e.step(0.02f, 1, true, 3000, false);
  const float boosted = e.step(0.02f, 1, true, 3000, true);
  EXPECT_GT(boosted, plain * 1.3f);
  EXPECT_TRUE(e.boosting());
  int steps = 0;
  // The cap of 1000 steps, 20 s, makes a tank that does not empty fail the ASSERT below instead of
  // hanging the test.
  while (e.boostAmount() > 0 && steps < 1000) {
    e.step(0.02f, 1, true, 3000, true);
    ++steps;
  }
  ASSERT_EQ(e.boostAmount(), 0);
  // A step takes 20 * 0.02 = 0.4 units, so a full tank lasts 250 steps; the boosted step above has
  // already used one, which the tolerance of 0.1 s, five steps, takes in.
  EXPECT_NEAR(steps * 0.02f, 5.0f, 0.1f);  // 100 units at 20 per second
  // Dry: held boost does nothing until the tank has refilled a little.
  e.step(0.02f, 1, true, 3000, true);
  EXPECT_FALSE(e.boosting());
  const float unheld = e.step(0.02f, 1, true, 3000, false);  // turbo has spooled meanwhile
  EXPECT_FLOAT_EQ(e.step(0.02f, 1, true, 3000, true), unheld);
  // 200 steps are 4 s of refilling with boost let go, enough to pass the level at which a tank run
  // dry gives boost again.
  for (int i = 0; i < 200; ++i) e.step(0.02f, 1, true, 3000, false);
  EXPECT_GT(e.boostAmount(), 10);
  EXPECT_LE(e.boostAmount(), Drivetrain::kMaxBoost);
  e.step(0.02f, 1, true, 3000, true);
  EXPECT_TRUE(e.boosting());
}

}  // namespace
}  // namespace vehiclekit
