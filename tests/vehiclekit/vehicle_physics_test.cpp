// Driving behaviour of the stock tunings on flat ground with real Bullet, fixed 0.02 s steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "vehiclekit/test_world.h"

namespace vehiclekit {
namespace {

using testing::kDt;
using testing::TestWorld;
using testing::timeToSpeed;

// Takes the centre of mass in world space. Most callers subtract two results to get a distance, so
// where that centre sits within the body doesn't matter to them.
btVector3 position(const VehiclePhysics& v) {
  return v.chassis().getCenterOfMassPosition();
}
// Column 1 of the basis is the body's own y axis in world space. Its y component is the cosine of
// the tilt: 1 upright, about 0.7 at 45 degrees, 0 on its side.
btVector3 upAxis(const VehiclePhysics& v) {
  return v.chassis().getWorldTransform().getBasis().getColumn(1);
}
// Angle of the body's +z axis about the vertical, in radians: 0 when facing +z and positive
// towards +x, so a right turn adds to it. It jumps by a full turn at plus or minus pi, so a caller
// that turns far must unwrap the differences.
float heading(const VehiclePhysics& v) {
  const btVector3 f = v.chassis().getWorldTransform().getBasis().getColumn(2);
  return std::atan2(static_cast<float>(f.x()), static_cast<float>(f.z()));
}

/// Vehicle standing on the ground after settling on its springs in park, then in drive (which
/// leaves park at once): at rest, about to creep.
struct Settled {
  // The tuning must be one that addVehicle accepts: it gives null for an invalid one, and the
  // pointer is used here unchecked.
  explicit Settled(const VehicleTuning& t) : v(world.addVehicle(t)) {
    v->gearbox().engagePark();
    world.stepSeconds(1);
    v->changeGear(0);
  }
  // Must stay declared before v. Members are initialised in declaration order, and the initialiser
  // of v already calls addVehicle on this world.
  TestWorld world;
  VehiclePhysics* v;
};

// wheelSteps is the base for lockedWheelSteps: one step of a four-wheeled car adds four, so tests
// compare shares and not raw counts, which grow with the length of the stop.
struct BrakeRun {
  float distance = 0;
  int lockedWheelSteps = 0;  // wheel-steps with a stopped wheel while the car still moves
  int wheelSteps = 0;
  bool absActed = false;
};

// Runs a fresh car up to 50 km/h, then brakes fully and records the stop. The ABS switch is set
// before the run-up, so two calls with the same tuning differ in that switch alone.
BrakeRun brakeFrom50(const VehicleTuning& t, bool abs) {
  Settled s(t);
  s.v->absEnabled = abs;
  // A result above 0 counts as having reached the speed. EXPECT is used because gtest's ASSERT
  // macros return without a value and can't stand in a function that returns one.
  EXPECT_GT(timeToSpeed(s.world, *s.v, 50, 20), 0);
  BrakeRun run;
  const btVector3 start = position(*s.v);
  // setInput takes a whole new set of inputs: a field left out goes back to its default, so naming
  // the brake alone also lifts the throttle.
  s.v->setInput({.brake = 1});
  // Ends at standstill, or after 1000 steps (20 s) if the car never stops. Stepping on with the
  // brake held would spoil the distance, since an automatic at rest selects reverse from the brake
  // pedal.
  for (int step = 0; step < 1000 && s.v->forwardSpeed() > 0.05f; ++step) {
    s.world.step();
    run.absActed = run.absActed || s.v->absActing();
    // In the last metre per second wheels come to rest as part of any normal stop. Counting them
    // would report locking even when the ABS works.
    if (s.v->forwardSpeed() < 1) continue;
    for (int i = 0; i < s.v->wheelCount(); ++i) {
      ++run.wheelSteps;
      if (s.v->wheel(i).spin == 0) ++run.lockedWheelSteps;
    }
  }
  // Straight-line displacement from where the brake went on, not the length of the path, so a car
  // that swerves or spins gets a shorter figure than it travelled.
  run.distance = static_cast<float>((position(*s.v) - start).length());
  return run;
}

// The minima start above anything expected, so that the first sample replaces them. turned is a
// signed sum in radians, positive to the right, and goes past a full circle.
struct TurnRun {
  float minUp = 1, minSpeedKmh = 100, turned = 0;
};

/// Eight seconds at full right lock holding 20 km/h.
TurnRun fullLockTurnAt20(const VehicleTuning& t) {
  Settled s(t);
  timeToSpeed(s.world, *s.v, 20, 10);
  TurnRun run;
  float last = heading(*s.v);
  for (int step = 0; step < 400; ++step) {
    const float kmh = s.v->forwardSpeed() * 3.6f;
    // Proportional throttle around 20 km/h: 0.3 at the target, full at 18.6 km/h or below, closed
    // at 20.6 or above. Without the 0.3 the car would settle further below the target, as the
    // tyres scrub off speed at full lock.
    s.v->setInput({.throttle = std::clamp((20 - kmh) * 0.5f + 0.3f, 0.0f, 1.0f), .steer = 1});
    s.world.step();
    run.minUp = std::min(run.minUp, static_cast<float>(upAxis(*s.v).y()));
    // The first two seconds are left out, so the minimum describes the steady turn and not the
    // moment the lock goes on.
    if (step > 100) run.minSpeedKmh = std::min(run.minSpeedKmh, s.v->forwardSpeed() * 3.6f);
    float h = heading(*s.v), d = h - last;
    // Unwraps the step across the seam at pi: from 3.1 to -3.1 gives -6.2, which becomes about
    // +0.08. This holds as long as the car turns less than half a circle in one step.
    if (d > 3.14159f) d -= 6.28318f;
    if (d < -3.14159f) d += 6.28318f;
    run.turned += d;
    last = h;
  }
  return run;
}

}  // namespace

// gtest finds this by argument-dependent lookup in the namespace of VehicleTuning. Inside the
// unnamed namespace it would not be found that way, and failures would not show the tuning's name.
void PrintTo(const VehicleTuning& t, std::ostream* os) {
  *os << t.name;
}

namespace {

class StockTuning : public ::testing::TestWithParam<VehicleTuning> {};

// gtest appends this to the test name, so each tuning's name must be unique and made of letters,
// digits and underscores.
std::string tuningName(const ::testing::TestParamInfo<VehicleTuning>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Vehicles, StockTuning, ::testing::ValuesIn(stockTunings()), tuningName);

// The band has two ends on purpose: a car that has become too quick fails just like one that has
// become too slow.
TEST_P(StockTuning, AcceleratesTo50WithinItsBand) {
  const VehicleTuning& t = GetParam();
  Settled s(t);
  const float seconds = timeToSpeed(s.world, *s.v, 50, 20);
  EXPECT_GE(seconds, t.accel0to50MinS);
  EXPECT_LE(seconds, t.accel0to50MaxS);
}

TEST_P(StockTuning, BrakesFrom50WithinItsBand) {
  const VehicleTuning& t = GetParam();
  const BrakeRun run = brakeFrom50(t, true);
  EXPECT_GE(run.distance, t.brake50to0MinM);
  EXPECT_LE(run.distance, t.brake50to0MaxM);
}

TEST_P(StockTuning, AbsKeepsWheelsTurningAndShortensTheStop) {
  const BrakeRun with = brakeFrom50(GetParam(), true);
  const BrakeRun without = brakeFrom50(GetParam(), false);
  // The checks below compare shares of wheelSteps, which mean nothing if no step was counted.
  ASSERT_GT(without.wheelSteps, 0);
  // Without ABS full braking locks the wheels for most of the stop; with it they keep turning.
  EXPECT_GT(without.lockedWheelSteps, without.wheelSteps / 2);
  // At most about 5 % of wheel-steps may be locked. The division is on integers: with 400
  // wheel-steps the limit is 20, so 19 locked ones pass and 20 fail.
  EXPECT_LT(with.lockedWheelSteps, with.wheelSteps / 20);
  EXPECT_TRUE(with.absActed);
  EXPECT_FALSE(without.absActed);
  EXPECT_LT(with.distance, without.distance);
}

TEST_P(StockTuning, ReverseGearBacksUpAndHoldsItsLine) {
  Settled s(GetParam());
  s.v->setSemiAutomatic(true);
  s.v->changeGear(-1);
  // Changing gear takes time, so the throttle waits until the shift is over; the assertion below
  // stops the test if it isn't.
  s.world.stepSeconds(0.5f);
  ASSERT_EQ(s.v->gear(), -1);
  s.v->setInput({.throttle = 0.6f});
  s.world.stepSeconds(1.5f);
  // A knock sideways, then hands off the wheel: the car must settle back onto a straight line.
  s.v->chassis().setAngularVelocity(btVector3(0, 0.3f, 0));
  const btVector3 start = position(*s.v);
  // The car still faces roughly +z, so its heading is near 0 and far from the seam at pi. A plain
  // difference is enough here, unlike in the full-lock turn.
  const float heading0 = heading(*s.v);
  s.world.stepSeconds(4);
  const btVector3 moved = position(*s.v) - start;
  EXPECT_LT(s.v->forwardSpeed(), -3.0f);
  EXPECT_LT(moved.z(), -15.0f);  // forward is +z, so backwards is -z
  EXPECT_LT(std::fabs(heading(*s.v) - heading0), 0.1f);
  EXPECT_LT(std::fabs(static_cast<float>(s.v->chassis().getAngularVelocity().y())), 0.02f);
  // Sideways drift as a share of the distance backed up: over 15 m, 0.08 allows 1.2 m.
  EXPECT_LT(std::fabs(static_cast<float>(moved.x() / moved.z())), 0.08f);
  EXPECT_LE(s.v->speedKmh(), GetParam().maxReverseKmh + 1);
}

TEST_P(StockTuning, WithoutInputDAndRCreepAtWalkingPaceAndParkStandsStill) {
  const VehicleTuning& t = GetParam();
  // Gear 0 is the first forward gear and -1 is reverse. Each gets its own world, so the second run
  // doesn't inherit speed from the first.
  for (int gear : {0, -1}) {
    SCOPED_TRACE(gear);
    Settled s(t);
    s.v->setSemiAutomatic(true);
    s.v->changeGear(gear);
    s.world.stepSeconds(6);
    // forwardSpeed is negative in reverse; flipping the sign lets both gears be held against the
    // same positive creepKmh.
    EXPECT_NEAR(s.v->forwardSpeed() * 3.6f * (gear < 0 ? -1.f : 1.f), t.creepKmh, 0.3f);
    EXPECT_TRUE(s.v->creeping());
    EXPECT_FALSE(s.v->holding());
  }
  Settled s(t);
  // Settled hands the car over in drive, so park must be engaged again before the start position
  // is taken, or the car would creep away.
  s.v->gearbox().engagePark();
  const btVector3 start = position(*s.v);
  s.world.stepSeconds(10);
  EXPECT_LT((position(*s.v) - start).length(), 0.01f);
  EXPECT_TRUE(s.v->holding());
  EXPECT_FALSE(s.v->creeping());
}

TEST_P(StockTuning, HoldsStillOnASlopeInParkAndOnTheHandbrake) {
  // Tilting gravity by 12 degrees stands in for a 21 % grade, nose uphill.
  for (const bool park : {true, false}) {
    SCOPED_TRACE(park ? "park" : "handbrake");
    Settled s(GetParam());
    if (park)
      s.v->gearbox().engagePark();
    else
      s.v->setInput({.handbrake = 1});
    const float a = 12 * 3.14159f / 180;
    // Turns gravity without changing its strength: at 12 degrees about 9.60 m/s^2 press the car
    // down and 2.04 pull it along z. The ground stays flat, so positions need no conversion.
    s.world.world().setGravity(btVector3(0, -9.81f * std::cos(a), 9.81f * std::sin(a)));
    // The body first shifts on its springs under the new pull. Taking the start position after
    // that leaves only real rolling or sliding in the 2 cm limit.
    s.world.stepSeconds(1);
    const btVector3 start = position(*s.v);
    s.world.stepSeconds(10);
    EXPECT_LT((position(*s.v) - start).length(), 0.02f);
  }
}

TEST_P(StockTuning, LightThrottleCrawlsAndATouchOfBrakeStopsOnTheSpot) {
  // Parking: a touch of throttle must creep on a little faster, not lurch; letting go goes back
  // to walking pace, and a touch of the brake stops the car at once.
  const VehicleTuning& t = GetParam();
  Settled s(t);
  s.v->setInput({.throttle = 0.1f});
  s.world.stepSeconds(3);
  EXPECT_GT(s.v->speedKmh(), t.creepKmh);
  EXPECT_LT(s.v->speedKmh(), t.creepKmh + 6);
  s.v->setInput({});
  s.world.stepSeconds(4);
  EXPECT_NEAR(s.v->speedKmh(), t.creepKmh, 0.5f);
  const btVector3 braked = position(*s.v);
  s.v->setInput({.brake = 1});
  // Gives the car two seconds at most and ends as soon as it is at rest, before the held brake
  // pedal can make the automatic select reverse.
  for (int step = 0; step < 100 && s.v->speedKmh() > 0.05f; ++step) s.world.step();
  EXPECT_LT((position(*s.v) - braked).length(), 0.3f);
  EXPECT_LT(std::fabs(s.v->forwardSpeed()), 0.05f);
}

TEST_P(StockTuning, StopsAndStaysStoppedInParkAfterADrive) {
  Settled s(GetParam());
  timeToSpeed(s.world, *s.v, 15, 10);
  s.v->setInput({.brake = 1});
  for (int step = 0; step < 500 && s.v->forwardSpeed() > 0.05f; ++step) s.world.step();
  // Park goes in while the brake is still on. Releasing the brake first would leave a running car
  // in drive, which creeps.
  s.v->gearbox().engagePark();
  s.v->setInput({});
  s.world.stepSeconds(1);  // the body rocks back on its springs
  const btVector3 stopped = position(*s.v);
  s.world.stepSeconds(10);
  EXPECT_LT((position(*s.v) - stopped).length(), 0.01f);
}

TEST_P(StockTuning, OffTheGasTheEngineBrakesDownToWalkingPace) {
  const VehicleTuning& t = GetParam();
  Settled s(t);
  ASSERT_GT(timeToSpeed(s.world, *s.v, 50, 20), 0);
  s.v->setInput({});
  const btVector3 released = position(*s.v);
  // Waits for creep speed plus 1 km/h, because the car approaches walking pace and then holds it,
  // so waiting for the exact figure could use up all 20 s.
  for (int step = 0; step < 1000 && s.v->speedKmh() > t.creepKmh + 1; ++step) s.world.step();
  // Resistance alone would roll on for well over 150 m; the engine holds it to a few tens.
  EXPECT_LT((position(*s.v) - released).length(), 40.f);
  s.world.stepSeconds(3);
  EXPECT_NEAR(s.v->speedKmh(), t.creepKmh, 0.5f) << "and creeps on";

  // The same car without its lift-off deceleration. Staying above 35 km/h after 5 s means losing
  // less than 15 km/h, an average of about 0.83 m/s^2.
  VehicleTuning noLiftOff = t;
  noLiftOff.liftOffDecel = 0;
  Settled coasting(noLiftOff);
  ASSERT_GT(timeToSpeed(coasting.world, *coasting.v, 50, 20), 0);
  coasting.v->setInput({});
  coasting.world.stepSeconds(5);
  EXPECT_GT(coasting.v->speedKmh(), 35.f) << "the tuning's liftOffDecel does the braking";
}

TEST_P(StockTuning, FullLockTurnAt20KmhStaysUpright) {
  const TurnRun run = fullLockTurnAt20(GetParam());
  // 0.7 is the cosine of about 45 degrees, taken as the lowest value over the whole turn, so a car
  // that tips and falls back on its wheels fails too.
  EXPECT_GT(run.minUp, 0.7f);
  EXPECT_GT(run.minSpeedKmh, 17.0f);    // really at speed, not crawling
  EXPECT_GT(run.turned, 2 * 3.14159f);  // at least one full circle, to the right
}

TEST_P(StockTuning, ReachesItsTopSpeed) {
  Settled s(GetParam());
  // The tuning's minTopSpeedKmh must be reached within 90 s.
  EXPECT_GT(timeToSpeed(s.world, *s.v, GetParam().minTopSpeedKmh, 90), 0);
}

TEST_P(StockTuning, TractionControlLimitsWheelspin) {
  // Launches a new car from rest at full throttle for two seconds and returns the highest slip of
  // its driven wheels. Undriven wheels are skipped because the engine can't spin them.
  auto launch = [&](bool tcs, bool* acted) {
    Settled s(GetParam());
    s.v->tcsEnabled = tcs;
    s.v->setInput({.throttle = 1});
    float peak = 0;
    *acted = false;
    for (int step = 0; step < 100; ++step) {
      s.world.step();
      *acted = *acted || s.v->tcsActing();
      for (int i = 0; i < s.v->wheelCount(); ++i)
        if (GetParam().wheels[i].driven) peak = std::max(peak, s.v->wheel(i).slipRatio);
    }
    return peak;
  };
  bool actedOn = false, actedOff = false;
  const float with = launch(true, &actedOn);
  const float without = launch(false, &actedOff);
  EXPECT_FALSE(actedOff);
  EXPECT_LE(with, GetParam().peakSlip * 1.6f);
  // A tuning too weak to spin its tyres isn't asked to show TCS at work. With a peakSlip of 0.1,
  // for example, the assisted launch may reach 0.16; if the unassisted one peaks at 0.3, above
  // 0.2, the assisted one must also stay below 0.15.
  if (without > GetParam().peakSlip * 2) {
    // Enough torque to spin the tyres: TCS must have stepped in.
    EXPECT_TRUE(actedOn);
    EXPECT_LT(with, without * 0.5f);
  }
}

// The assists' ladders and the coast stop are tuning data, and the physics follows them.
TEST(VehicleAssistFields, TheLaddersAndTheCoastStopComeFromTheTuning) {
  VehicleTuning fullOnly = sedanTuning();
  // With full pressure as its sole level, the ABS is switched on yet has nothing lower to choose,
  // so the wheels must lock for over half the stop, as they do without ABS.
  fullOnly.absLevels = {1};
  const BrakeRun locked = brakeFrom50(fullOnly, true);
  EXPECT_GT(locked.lockedWheelSteps, locked.wheelSteps / 2)
      << "a ladder of full pressure alone cannot ease the brake";

  // Leaves the TCS switch at its default, so the two launches below differ only in tcsLevels.
  const auto launchSlip = [](const VehicleTuning& t) {
    Settled s(t);
    s.v->setInput({.throttle = 1});
    float peak = 0;
    for (int step = 0; step < 100; ++step) {
      s.world.step();
      for (int i = 0; i < s.v->wheelCount(); ++i)
        if (t.wheels[i].driven) peak = std::max(peak, s.v->wheel(i).slipRatio);
    }
    return peak;
  };
  VehicleTuning noCut = sportsCarTuning();
  noCut.tcsLevels = {1};
  ASSERT_GT(launchSlip(noCut), sportsCarTuning().peakSlip * 2) << "TCS without a lower share";
  EXPECT_LE(launchSlip(sportsCarTuning()), sportsCarTuning().peakSlip * 1.6f);

  // Nothing drives a car whose engine stops at walking pace: it stops on the spot.
  const auto rollAfterRelease = [](const VehicleTuning& t) {
    Settled s(t);
    s.world.stepSeconds(2);
    const btVector3 released = position(*s.v);
    s.v->toggleEngine();
    s.world.stepSeconds(2);
    return static_cast<float>((position(*s.v) - released).length());
  };
  // Only this field changes, so the longer roll must come from the missing deceleration and not
  // from the car's other resistance.
  VehicleTuning noCoastStop = sedanTuning();
  noCoastStop.coastStopDecel = 0;
  // From walking pace (1.6 m/s) at 2.5 m/s^2: about half a metre; rolling on, several.
  EXPECT_LT(rollAfterRelease(sedanTuning()), 0.8f);
  EXPECT_GT(rollAfterRelease(noCoastStop), 2.f);
}

TEST(VehicleRollover, LowRollCentreAndAntiRollBarsKeepATopHeavyBodyUpright) {
  // The same full-lock manoeuvre must be able to tip a car over, or the upright check proves
  // nothing: a body raised a metre, side forces at the contact patch, no anti-roll bars.
  VehicleTuning tall = suvTuning();
  // Lower mounting points put the wheels further below the body, which makes the body ride higher.
  // The loop needs a reference, or it would change copies.
  for (WheelDef& w : tall.wheels) w.connection.y = -1.0f;
  tall.shapeLiftY = 0;
  tall.rollInfluence = 1;
  tall.antiRollFront = tall.antiRollRear = 0;
  EXPECT_LT(fullLockTurnAt20(tall).minUp, 0.7f);

  // The body stays just as tall; only the roll influence and the anti-roll bars go back to the
  // stock values. What keeps the car up in the second run is therefore those settings, not the
  // geometry.
  tall.rollInfluence = suvTuning().rollInfluence;
  tall.antiRollFront = suvTuning().antiRollFront;
  tall.antiRollRear = suvTuning().antiRollRear;
  EXPECT_GT(fullLockTurnAt20(tall).minUp, 0.7f);
}

TEST(VehicleTopSpeed, FastestAtLeast160AndSlowestAtLeast110) {
  float fastest = 0, slowest = 1e9f;
  for (const VehicleTuning& t : stockTunings()) {
    Settled s(t);
    s.v->setInput({.throttle = 1});
    float top = 0;
    // 90 s are 4500 steps. The highest speed is recorded rather than the final one, so a dip near
    // the end doesn't lower the figure.
    for (int step = 0; step < 90 / kDt; ++step) {
      s.world.step();
      top = std::max(top, s.v->forwardSpeed() * 3.6f);
    }
    fastest = std::max(fastest, top);
    slowest = std::min(slowest, top);
  }
  EXPECT_GE(fastest, 160);
  // The slowest car's figure stands for the whole list: if it passes, each stock tuning reaches
  // 110 km/h.
  EXPECT_GE(slowest, 110);
}

TEST(VehicleTraction, SportsCarSpinsItsTyresWithoutTcs) {
  // Guards the TCS test above against a tuning too weak to spin its wheels at all.
  Settled s(sportsCarTuning());
  s.v->tcsEnabled = false;
  s.v->setInput({.throttle = 1});
  float peak = 0;
  for (int step = 0; step < 100; ++step) {
    s.world.step();
    // Watches wheel 2, a rear wheel, as the measure of whether the tyres spin.
    peak = std::max(peak, s.v->wheel(2).slipRatio);
  }
  EXPECT_GT(peak, sportsCarTuning().peakSlip * 2);
}

TEST(VehicleGears, ChangingGearToReverseIsTimedThenDrivesBackwards) {
  const VehicleTuning t = hatchbackTuning();
  Settled s(t);
  s.v->setSemiAutomatic(true);
  s.v->changeGear(-1);
  EXPECT_TRUE(s.v->changingGear());
  // The direction switches with the request, while gear() keeps reporting the old gear until the
  // shift time is over.
  EXPECT_EQ(s.v->direction(), -1);
  // Rounds up to whole steps. A shift of 0.31 s would be 15.5 steps, so 16: the loop checks the
  // first 15 and the two steps after it go one past the end, which leaves room for rounding.
  const int shiftSteps = static_cast<int>(std::ceil(t.shiftTime / kDt));
  for (int step = 0; step < shiftSteps - 1; ++step) {
    s.world.step();
    EXPECT_TRUE(s.v->changingGear()) << "step " << step;
    EXPECT_EQ(s.v->gear(), 0);
  }
  s.world.step(2);
  EXPECT_FALSE(s.v->changingGear());
  EXPECT_EQ(s.v->gear(), -1);
  s.v->setInput({.throttle = 0.5f});
  s.world.stepSeconds(2);
  EXPECT_LT(s.v->forwardSpeed(), -1.0f);

  // Back to the first forward gear: forwards again.
  s.v->setInput({.brake = 1});
  // Brings the car to rest before the forward gear is asked for. In semi-automatic mode holding
  // the brake doesn't change the gear.
  s.world.stepSeconds(2);
  s.v->changeGear(0);
  s.world.stepSeconds(0.5f);
  EXPECT_EQ(s.v->gear(), 0);
  EXPECT_EQ(s.v->direction(), 1);
  s.v->setInput({.throttle = 0.5f});
  s.world.stepSeconds(2);
  EXPECT_GT(s.v->forwardSpeed(), 1.0f);
}

TEST(VehicleGears, AutomaticSelectsReverseFromTheBrakePedalAtRest) {
  Settled s(sedanTuning());
  s.v->setInput({.brake = 1});
  s.world.stepSeconds(1);
  EXPECT_EQ(s.v->gear(), -1);
  // The brake stays pressed throughout: once reverse is in, the same pedal drives the car
  // backwards.
  s.world.stepSeconds(2);
  EXPECT_LT(s.v->forwardSpeed(), -1.0f);
}

TEST(VehicleGears, SemiAutomaticNeverSelectsReverseByItself) {
  Settled s(sedanTuning());
  s.v->setSemiAutomatic(true);
  s.v->setInput({.brake = 1});
  s.world.stepSeconds(2);
  EXPECT_EQ(s.v->gear(), 0);
  EXPECT_LT(std::fabs(s.v->forwardSpeed()), 0.05f);
}

TEST(VehicleGears, UpshiftsUnderFullThrottle) {
  Settled s(sedanTuning());
  s.v->setInput({.throttle = 1});
  int highest = 0;
  for (int step = 0; step < 20 / kDt; ++step) {
    s.world.step();
    highest = std::max(highest, s.v->gear());
    EXPECT_LE(s.v->rpm(), sedanTuning().maxRpm);
  }
  // Gears count from 0, so 3 is the fourth forward gear.
  EXPECT_GE(highest, 3);
}

TEST(VehicleEngine, StoppedEngineDoesNotDriveAndRestartsAfterItsStartTime) {
  const VehicleTuning t = hatchbackTuning();
  Settled s(t);
  s.v->toggleEngine();
  EXPECT_EQ(s.v->drivetrain().state(), EngineState::Off);
  // This throttle stays applied through the restart below, so the car pulls away on its own once
  // the engine runs.
  s.v->setInput({.throttle = 1});
  s.world.stepSeconds(2);
  EXPECT_LT(std::fabs(s.v->forwardSpeed()), 0.05f);

  s.v->toggleEngine();
  EXPECT_EQ(s.v->drivetrain().state(), EngineState::Starting);
  s.v->toggleEngine();  // ignored while starting
  EXPECT_EQ(s.v->drivetrain().state(), EngineState::Starting);
  s.world.stepSeconds(t.startDuration * 0.5f);
  EXPECT_LT(std::fabs(s.v->forwardSpeed()), 0.05f);
  // The second half of the start time plus two steps, so that rounding in the timer can't leave
  // the engine still starting when its state is read.
  s.world.stepSeconds(t.startDuration * 0.5f + 2 * kDt);
  EXPECT_EQ(s.v->drivetrain().state(), EngineState::Running);
  s.world.stepSeconds(2);
  EXPECT_GT(s.v->forwardSpeed(), 2.0f);
}

TEST(VehicleInputs, IgnoredWhileNotControllable) {
  Settled s(hatchbackTuning());
  s.v->setCanControl(false);
  s.v->setInput({.throttle = 1, .steer = 1});
  s.world.stepSeconds(2);
  // A car left in drive would creep by itself, so standing still shows that creep is suppressed as
  // well, not just the throttle.
  EXPECT_LT(std::fabs(s.v->forwardSpeed()), 0.05f);
  EXPECT_EQ(s.v->throttleInput(), 0);
  EXPECT_EQ(s.v->wheel(0).steerAngle, 0);
}

TEST(VehicleInputs, OutOfRangeAndNonFiniteInputsAreClamped) {
  Settled s(hatchbackTuning());
  s.v->setInput({.throttle = 7, .brake = -3, .handbrake = NAN, .steer = -9});
  EXPECT_EQ(s.v->input().throttle, 1);
  EXPECT_EQ(s.v->input().brake, 0);
  // NaN needs a rule of its own, since each ordered comparison with it is false and a plain clamp
  // may let it through. Here it becomes 0.
  EXPECT_EQ(s.v->input().handbrake, 0);
  EXPECT_EQ(s.v->input().steer, -1);
  s.world.stepSeconds(1);
  EXPECT_TRUE(std::isfinite(s.v->forwardSpeed()));
}

TEST(VehicleSteering, LockShrinksWithSpeed) {
  Settled s(sedanTuning());
  // The handbrake stops the car from creeping, so this angle really belongs to a car at rest.
  s.v->setInput({.handbrake = 1, .steer = 1});
  s.world.stepSeconds(1);
  const float atRest = s.v->wheel(0).steerAngle;
  EXPECT_NEAR(atRest, sedanTuning().maxSteerLowDeg * 3.14159f / 180, 1e-3f);
  EXPECT_EQ(s.v->wheel(2).steerAngle, 0);  // rear wheels do not steer

  Settled fast(sedanTuning());
  timeToSpeed(fast.world, *fast.v, 100, 30);
  fast.v->setInput({.throttle = 0.3f, .steer = 1});
  fast.world.step(10);
  EXPECT_LT(fast.v->wheel(0).steerAngle, atRest * 0.5f);
  // Without this a wheel that had not steered at all would pass the check above.
  EXPECT_GT(fast.v->wheel(0).steerAngle, 0);
}

TEST(VehicleHandbrake, LocksTheRearWheelsAndReportsItsInput) {
  Settled s(sedanTuning());
  timeToSpeed(s.world, *s.v, 40, 10);
  s.v->setInput({.handbrake = 1});
  s.world.step(10);
  EXPECT_EQ(s.v->handbrakeInput(), 1);
  EXPECT_EQ(s.v->wheel(2).spin, 0);
  EXPECT_EQ(s.v->wheel(3).spin, 0);
  // The front wheels still turning proves that the car is rolling, so the zero spin at the rear is
  // locking and not standstill.
  EXPECT_GT(s.v->wheel(0).spin, 1);
}

struct SlalomRun {
  float peakSlide = 0;  // rad between heading and travel
  bool espActed = false;
};

/// Weaving at 100 km/h with the throttle closed, which swings the tail out without help.
SlalomRun liftOffSlalom(bool esp, bool assist) {
  Settled s(sportsCarTuning());
  s.v->espEnabled = esp;
  s.v->steeringAssist = assist;
  EXPECT_GT(timeToSpeed(s.world, *s.v, 100, 30), 0);
  SlalomRun run;
  for (int step = 0; step < 200; ++step) {
    // One weave lasts two seconds, so the 200 steps make two full swings. Naming only the steering
    // leaves the throttle closed.
    s.v->setInput({.steer = std::sin(static_cast<float>(step) * kDt * 3.14159f)});
    s.world.step();
    run.espActed = run.espActed || s.v->espActing();
    const btVector3 vel = s.v->chassis().getLinearVelocity();
    const btVector3 right = s.v->chassis().getWorldTransform().getBasis().getColumn(0);
    // Angle between where the car points and where it moves: 5 m/s sideways at 25 m/s forwards
    // gives about 0.2 rad. The absolute values make slides to either side count alike.
    const float slide =
        std::atan2(std::fabs(static_cast<float>(vel.dot(right))), std::fabs(s.v->forwardSpeed()));
    run.peakSlide = std::max(run.peakSlide, slide);
  }
  EXPECT_GT(upAxis(*s.v).y(), 0.9f);
  return run;
}

TEST(VehicleStability, EspCatchesTheSlideOfALiftOffSlalom) {
  const SlalomRun with = liftOffSlalom(true, false);
  const SlalomRun without = liftOffSlalom(false, false);
  EXPECT_TRUE(with.espActed);
  EXPECT_FALSE(without.espActed);
  // The comparison below has meaning only if the unaided car really slides.
  EXPECT_GT(without.peakSlide, 0.2f);  // about 11 degrees: a real slide
  EXPECT_LT(with.peakSlide, without.peakSlide * 0.4f);
}

TEST(VehicleStability, SteeringAssistCatchesTheSameSlideWithoutEsp) {
  // ESP is off in both runs, so the difference is down to the steering assist.
  const SlalomRun with = liftOffSlalom(false, true);
  const SlalomRun without = liftOffSlalom(false, false);
  EXPECT_FALSE(with.espActed);
  EXPECT_LT(with.peakSlide, without.peakSlide * 0.4f);
}

TEST(VehicleExtras, TurboAndBoostStayInTheirRanges) {
  Settled s(sportsCarTuning());
  ASSERT_TRUE(s.v->hasTurbo());
  ASSERT_TRUE(s.v->hasBoost());
  EXPECT_EQ(s.v->boostAmount(), 100);
  s.v->setInput({.throttle = 1, .boost = true});
  float maxTurbo = 0, minBoost = 100;
  // 500 steps with boost held: the ranges are checked on each step, the extremes after the loop.
  for (int step = 0; step < 10 / kDt; ++step) {
    s.world.step();
    maxTurbo = std::max(maxTurbo, s.v->turboBoost());
    minBoost = std::min(minBoost, s.v->boostAmount());
    EXPECT_GE(s.v->boostAmount(), 0);
    EXPECT_LE(s.v->turboBoost(), 30);
  }
  EXPECT_GT(maxTurbo, 20);
  EXPECT_EQ(minBoost, 0);  // burnt out within 10 s

  Settled plain(hatchbackTuning());
  EXPECT_FALSE(plain.v->hasTurbo());
  EXPECT_FALSE(plain.v->hasBoost());
  // Asking a car without boost for boost must leave both readings at 0.
  plain.v->setInput({.throttle = 1, .boost = true});
  plain.world.stepSeconds(3);
  EXPECT_EQ(plain.v->turboBoost(), 0);
  EXPECT_EQ(plain.v->boostAmount(), 0);
}

TEST(VehicleDeterminism, SameInputsGiveBitIdenticalTransforms) {
  // Builds a new world on each call, so nothing carries over. Two cars with different inputs share
  // it, and the order in which they are added and stepped is part of what must repeat.
  auto run = [] {
    TestWorld w;
    VehiclePhysics* a = w.addVehicle(sportsCarTuning(), 0, 0);
    VehiclePhysics* b = w.addVehicle(pickupTuning(), 6, 0);
    for (int step = 0; step < 600; ++step) {
      const float phase = static_cast<float>(step) * kDt;
      a->setInput({.throttle = 0.8f, .steer = std::sin(phase)});
      b->setInput({.throttle = step < 300 ? 1.0f : 0.0f,
                   .brake = step < 300 ? 0.0f : 1.0f,
                   .steer = -0.5f});
      w.step();
    }
    // Room for two 4x4 matrices: the first car's in elements 0 to 15, the second's in 16 to 31.
    std::array<btScalar, 32> out{};
    a->chassis().getWorldTransform().getOpenGLMatrix(out.data());
    b->chassis().getWorldTransform().getOpenGLMatrix(out.data() + 16);
    return out;
  };
  const auto first = run();
  const auto second = run();
  // Compares bits without a tolerance, as the smallest difference can grow with further steps.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), sizeof(first)), 0);
}

TEST(VehicleReset, PlacesTheVehicleAtRest) {
  Settled s(hatchbackTuning());
  timeToSpeed(s.world, *s.v, 40, 10);
  btTransform spot = btTransform::getIdentity();
  spot.setOrigin(btVector3(20, 0.7f, 30));
  s.v->reset(spot);
  // The handbrake holds a car at rest against its creep, but not one still moving.
  s.v->setInput({.handbrake = 1});
  // Read before any step, so the speed must have been cleared by reset itself and not by the
  // handbrake.
  EXPECT_EQ(s.v->forwardSpeed(), 0);
  s.world.stepSeconds(3);
  // The target borrows the car's own height, so only the distance over the ground counts and
  // settling on the springs is ignored.
  EXPECT_LT((position(*s.v) - btVector3(20, position(*s.v).y(), 30)).length(), 0.05f);
  EXPECT_LT(std::fabs(s.v->forwardSpeed()), 0.05f);
}

TEST(VehicleCreate, InvalidTuningLogsAndGivesNull) {
  eng::LogCapture log;
  // Silences the expected error message. The checks that follow are EXPECTs, which carry on after
  // a failure, so the line that turns the echo back on is still reached.
  eng::setLogEcho(false);
  TestWorld w;
  VehicleTuning t = hatchbackTuning();
  t.forwardRatios.clear();
  EXPECT_EQ(w.addVehicle(t), nullptr);
  EXPECT_TRUE(log.contains("VEHICLE: tuning 'hatchback': forwardRatios"));
  eng::setLogEcho(true);
}

// Fills the stack below the caller with NaN bit patterns, so memory that a later call leaves
// unset reads NaN rather than a lucky zero.
[[gnu::noinline]] void dirtyTheStack() {
  // volatile keeps the compiler from dropping writes that nothing reads. Four bytes of 0xff form a
  // float NaN.
  volatile unsigned char bytes[64 * 1024];
  for (auto& b : bytes) b = 0xff;
}

TEST(VehicleCreate, WheelsStandAtRestLengthBeforeTheFirstStep) {
  // Bullet sets a wheel's suspension length only when the first step casts its ray; a transform
  // read before then came from stack garbage, and a window run drew NaN wheels.
  TestWorld w;
  const VehicleTuning t = hatchbackTuning();
  // Must come directly before addVehicle, so that the call reuses the stack area just filled.
  dirtyTheStack();
  VehiclePhysics* v = w.addVehicle(t);
  ASSERT_NE(v, nullptr);
  const btTransform& body = v->chassis().getWorldTransform();
  for (int i = 0; i < v->wheelCount(); ++i) {
    const WheelDef& def = t.wheels[i];
    // A wheel's own suspension length wins when it is above 0; otherwise the vehicle-wide rest
    // length applies.
    const float rest = def.suspensionLength > 0 ? def.suspensionLength : t.suspensionRestLength;
    // The hub hangs below its mounting point by the rest length, in body space: a mount at y 0.1
    // with a 0.3 m spring puts it at -0.2. The body transform then takes it into the world.
    const btVector3 expected =
        body(btVector3(def.connection.x, def.connection.y - rest, def.connection.z));
    const btVector3 at = v->wheelTransform(i).getOrigin();
    EXPECT_LT((at - expected).length(), 1e-4f)
        << "wheel " << i << " at " << at.x() << " " << at.y() << " " << at.z();
    EXPECT_FALSE(v->wheel(i).grounded) << i;
  }
}

TEST(VehicleCreate, AttachRejectsAStaticChassis) {
  eng::LogCapture log;
  eng::setLogEcho(false);
  TestWorld w;
  // The world's ground is a static body, so attach must refuse it and say why in the log.
  EXPECT_EQ(VehiclePhysics::attach(w.world(), *w.ground(), hatchbackTuning()), nullptr);
  EXPECT_TRUE(log.contains("must be dynamic"));
  eng::setLogEcho(true);
}

// Bullet leaves a new wheel's suspension length unset until the first ray; a wheel drawn before
// that step must still stand where its spring rests.
TEST_P(StockTuning, WheelsStandAtRestLengthBeforeTheFirstStep) {
  TestWorld w;
  VehiclePhysics* v = w.addVehicle(GetParam());
  ASSERT_NE(v, nullptr);
  const btTransform& chassis = v->chassis().getWorldTransform();
  for (int i = 0; i < v->wheelCount(); ++i) {
    const WheelDef& def = GetParam().wheels[i];
    const float rest =
        def.suspensionLength > 0 ? def.suspensionLength : GetParam().suspensionRestLength;
    const btVector3 hub =
        chassis(btVector3(def.connection.x, def.connection.y - rest, def.connection.z));
    const btTransform t = v->wheelTransform(i);
    const btVector3& o = t.getOrigin();
    ASSERT_TRUE(std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z())) << i;
    EXPECT_LT((o - hub).length(), 1e-4f) << "wheel " << i;
    // A rotation can hold NaN even when the origin is finite, so it is checked separately.
    EXPECT_TRUE(std::isfinite(t.getRotation().length())) << i;
    EXPECT_FALSE(v->wheel(i).grounded) << i;
  }
}

TEST(VehicleCreate, AttachDrivesACallerOwnedChassis) {
  TestWorld w;
  const VehicleTuning t = hatchbackTuning();
  btBoxShape box(btVector3(0.8f, 0.4f, 2.0f));
  btVector3 inertia;
  box.calculateLocalInertia(t.massKg, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(t.massKg, nullptr, &box, inertia);
  info.m_startWorldTransform.setIdentity();
  info.m_startWorldTransform.setOrigin(btVector3(0, 0.7f, 0));
  btRigidBody body(info);
  w.world().addRigidBody(&body);
  {
    // The inner scope destroys the vehicle while the body and its world are still alive, which the
    // vehicle needs since it only borrows them.
    auto v = VehiclePhysics::attach(w.world(), body, t);
    ASSERT_NE(v, nullptr);
    w.stepSeconds(1);
    EXPECT_TRUE(v->wheel(0).grounded);
    v->setInput({.throttle = 1});
    w.stepSeconds(2);
    EXPECT_GT(v->forwardSpeed(), 3.0f);
  }
  // The vehicle is gone but the borrowed body stays in the world.
  EXPECT_TRUE(body.isInWorld());
  // The body is a local and is destroyed before the world, so it must be taken out first or the
  // world would keep a dangling pointer.
  w.world().removeRigidBody(&body);
}

}  // namespace
}  // namespace vehiclekit
