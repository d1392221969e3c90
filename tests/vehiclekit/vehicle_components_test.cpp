// Vehicle components in scenes: driving controls, gears, wheels and their hooks, kinematic stop,
// sounds through the gate, the chase camera, settings and bad prefab data.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>
#include <tuple>

#include "platform/asset_file.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/vehicle_controls.h"
#include "support/temp_dir.h"
#include "vehiclekit/vehicle_physics.h"
#include "vehiclekit/vehicle_scene.h"

namespace vehiclekit {
namespace {

using testing::car;
using testing::ground;
using testing::pad;
using testing::scene;
using testing::vehicleOptions;

// Fixture for the tests below: the constructor builds the harness, loads one scene and looks up
// the controller of the object named Car, so a test starts with everything created and no step
// run. Check loaded before using c. Scenes that name their cars differently, such as A and B or
// Player, go through h and leave c alone. The pointer in c is looked up once, so it must not be
// used after Car is destroyed or another scene is loaded.
struct Drive {
  // The setup callback receives the engine before the scene is loaded, which is why hooks
  // installed in it already hear what happens during loading, such as vehicles being enabled.
  explicit Drive(std::vector<std::string> objects, std::function<void(eng::Engine&)> setup = {})
      : h(vehicleOptions(std::move(setup))) {
    loaded = h.loadJson("Drive", scene(objects));
    c = h.component<VehicleController>("Car");
  }
  // Looks Car up by name at each call, so it needs that object to be in the current scene.
  glm::vec3 position() const { return h.object("Car")->transform().position(); }
  test::Harness h;
  bool loaded = false;
  VehicleController* c = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Driving

TEST(VehicleDriving, KeyboardAxesDriveThePlayerVehicle) {
  Drive d({ground(), car("hatchback", "Car")});
  ASSERT_TRUE(d.loaded);
  // The car is placed a little above the ground; this second lets it drop and settle on its
  // springs before the keys act.
  d.h.stepSeconds(1);
  auto in = d.h.host().input();
  in.setAxis("Vertical", 1);
  in.setAxis("Horizontal", 0.5f);
  d.h.stepSeconds(2);
  // The car faces +z and positive Horizontal steers towards +x, so both coordinates have to grow.
  // 15 km/h is about 4.2 m/s, well above what creeping alone would give.
  EXPECT_GT(d.c->speedKmh(), 15.f);
  EXPECT_GT(d.position().z, 5.f);
  EXPECT_GT(d.position().x, 0.2f);
  EXPECT_GT(d.c->throttleInput(), 0.9f);
  in.setAxis("Vertical", 0);
  in.setAxis("Horizontal", 0);
  in.setAxis("Handbrake", 1);
  d.h.step();
  // Checked for exactly 1 after a single step: the handbrake takes its full value at once, while
  // the throttle from the Vertical axis builds up and is only compared with 0.9 after two seconds.
  EXPECT_EQ(d.c->handbrakeInput(), 1.f);
}

TEST(VehicleDriving, KeyboardIsIgnoredForAiShowcaseAndUncontrolledVehicles) {
  // Those under someone's control creep at walking pace, as an automatic does; none takes the
  // gas, which would have it well past 10 km/h after the second.
  const struct {
    // JSON text pasted into the controller's fields in the scene, so each case differs from a
    // plain car by one flag.
    const char* fields;
    float atMostKmh;
  } cases[] = {{R"("aiDriven": true)", 6.5f},
               {R"("isMainMenu": true)", 6.5f},
               {R"("canControl": false)", 0.5f},
               {R"("keyboardInput": false)", 6.5f}};
  for (const auto& k : cases) {
    Drive d({ground(), car("hatchback", "Car", 0, 0.8f, 0, k.fields)});
    ASSERT_TRUE(d.loaded) << k.fields;
    d.h.stepSeconds(1);
    d.h.host().input().setAxis("Vertical", 1);
    d.h.stepSeconds(1);
    // Zero throttle is the real check; the speed limit beside it catches a car that is pushed by
    // some other route. The car with canControl off gets the tighter 0.5 km/h because it does not
    // creep either.
    EXPECT_EQ(d.c->throttleInput(), 0.f) << k.fields;
    EXPECT_LT(d.c->speedKmh(), k.atMostKmh) << k.fields;
  }
}

// What a step reads of the driver is a DriverInput: the tap sees each step's, at the package's
// resolution, for the vehicles a driver drives only; and what it puts back is what drives.
TEST(VehicleDriving, EachStepTakesTheDriversInputThroughTheTapAtItsResolution) {
  const struct {
    const char* fields;
    // Whether the tap is called at all. Turning keyboardInput off does not change that: the input
    // here comes from setInput, which still counts as a driver's.
    bool tapped;
  } cases[] = {{"", true},
               {R"("keyboardInput": false)", true},
               {R"("aiDriven": true)", false},
               {R"("isMainMenu": true)", false},
               {R"("canControl": false)", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fields);
    Drive d({ground(), car("hatchback", "Car", 0, 0.8f, 0, k.fields)});
    ASSERT_TRUE(d.loaded);
    d.h.stepSeconds(0.5f);
    // The tap captures this vector by reference, and d, declared earlier, outlives it. The tap is
    // therefore taken off the engine again before the scope ends.
    std::vector<DriverInput> seen;
    setDriverInputTap(d.h.engine(), [&](VehicleController& v, DriverInput& in) {
      EXPECT_EQ(&v, d.c);
      seen.push_back(in);
      in = DriverInput{};  // the tap's word is the last: the handbrake alone, which holds
      in.handbrake = 255;  // the car against the creep of D
    });
    // The arguments are throttle, brake, handbrake and steering. Pedals are rounded to steps of
    // 1/255: 0.5 * 255 = 127.5 gives 128 and 0.1 * 255 = 25.5 gives 26. Steering is signed, and
    // -0.3 comes out as -38.
    d.c->setInput(0.5f, 0.1f, 0.f, -0.3f);
    d.h.step(20);
    setDriverInputTap(d.h.engine(), {});
    // One physics step runs per frame, so 20 frames give 20 calls for a tapped car and none for
    // the others.
    EXPECT_EQ(seen.size(), k.tapped ? 20u : 0u);
    if (k.tapped) {
      // The value compared is the copy stored before the tap overwrote its argument, so it shows
      // what the driver gave, while the speed check shows what the car then received.
      EXPECT_TRUE((seen.back() == DriverInput{128, 26, 0, -38, false}));
      EXPECT_LT(d.c->speedKmh(), 0.5f) << "the input the tap put back drove";
    }
  }
}

TEST(VehicleDriving, ReverseGearBacksAlongMinusZ) {
  Drive d({ground(), car("sedan", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  d.c->setSemiAutomatic(true);
  d.c->startGearChange(-1);
  EXPECT_TRUE(d.c->changingGear());
  // The limit counts frames: 100 frames of 0.02 s are 2 s. The result is not looked at, because a
  // change that never finished would fail the gear check that follows.
  d.h.stepUntil([&] { return !d.c->changingGear(); }, 100);
  EXPECT_EQ(d.c->currentGear(), -1);
  EXPECT_EQ(d.c->direction(), -1);
  // Throttle is positive in reverse as well; the gear's direction of -1 is what turns it into a
  // negative forward speed and a falling z.
  d.c->setInput(0.6f, 0, 0, 0);
  d.h.stepSeconds(2);
  EXPECT_LT(d.c->forwardSpeed(), -2.f);
  EXPECT_LT(d.position().z, -2.f);
}

TEST(VehicleDriving, AutomaticSelectsReverseWhenTheBrakeIsHeldAtRest) {
  Drive d({ground(), car("hatchback", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  // One held key does two jobs: at rest it is the brake that makes the automatic select reverse,
  // and once reverse is in, the same key drives the car backwards. The 2.5 s cover both.
  d.h.host().input().setAxis("Vertical", -1);
  d.h.stepSeconds(2.5f);
  EXPECT_EQ(d.c->currentGear(), -1);
  EXPECT_LT(d.position().z, -1.f);
}

TEST(VehicleGears, DriveFromAForwardGearKeepsItAndFromReverseEngagesFirst) {
  Drive d({ground(), car("sedan", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  d.c->setInput(1, 0, 0, 0);
  // Gears count from 0 for the first forward one, with -1 for reverse, so waiting for 1 or more
  // means the car has shifted up at least once. It also waits for that change to end, since
  // changingGear is checked right after startDrive.
  d.h.stepUntil([&] { return d.c->currentGear() >= 1 && !d.c->changingGear(); }, 500);
  const int gear = d.c->currentGear();
  ASSERT_GE(gear, 1);
  d.c->setSemiAutomatic(true);
  // Already in a forward gear, startDrive has to leave things as they are. Falling back to gear 0
  // here would be a sudden downshift at speed.
  d.c->startDrive();
  EXPECT_FALSE(d.c->changingGear());
  EXPECT_EQ(d.c->currentGear(), gear);

  d.c->setInput(0, 1, 0, 0);
  // Reverse is asked for only once the car has been braked to a standstill.
  d.h.stepUntil([&] { return d.c->speedKmh() < 0.1f; }, 500);
  d.c->startGearChange(-1);
  d.h.stepUntil([&] { return !d.c->changingGear(); }, 100);
  ASSERT_EQ(d.c->currentGear(), -1);
  d.c->startDrive();
  // Leaving reverse takes a real gear change that lasts some time, and it ends in gear 0, the
  // first forward gear, not in the gear held before.
  EXPECT_TRUE(d.c->changingGear());
  d.h.stepUntil([&] { return !d.c->changingGear(); }, 100);
  EXPECT_EQ(d.c->currentGear(), 0);
}

// Park is an automatic's parking lock: refused while the car moves, engaged at rest, where the car
// is held and the throttle does nothing, and left by drive or reverse.
TEST(VehicleGears, ParkEngagesOnlyAtRestHoldsTheCarAndDriveOrReverseLeaveIt) {
  Drive d({ground(), car("sedan", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  d.c->setSemiAutomatic(true);
  d.c->setInput(0.5f, 0, 0, 0);
  d.h.stepUntil([&] { return d.c->speedKmh() > 10.f; }, 500);
  EXPECT_FALSE(d.c->canEngagePark());
  // A refused request returns false and must leave the selector and the speed untouched, which the
  // next two checks confirm.
  EXPECT_FALSE(d.c->shiftToPark());
  EXPECT_EQ(d.c->gearSelector(), GearSelector::Drive);
  EXPECT_GT(d.c->speedKmh(), 10.f) << "a refused park does not brake";

  d.c->setInput(0, 1, 0, 0);
  ASSERT_TRUE(d.h.stepUntil([&] { return d.c->speedKmh() < 0.1f; }, 500));
  ASSERT_TRUE(d.c->canEngagePark());
  EXPECT_TRUE(d.c->shiftToPark());
  EXPECT_EQ(d.c->gearSelector(), GearSelector::Park);
  // Holding is judged by distance from this point as well as by speed, so a slow creep that stays
  // under the speed limit would still show over the second of full throttle.
  const glm::vec3 parkedAt = d.position();
  d.c->setInput(1, 0, 0, 0);
  d.h.stepSeconds(1);
  EXPECT_LT(glm::distance(d.position(), parkedAt), 0.1f) << "full throttle in park";
  EXPECT_LT(d.c->speedKmh(), 0.1f);
  EXPECT_EQ(d.c->gearSelector(), GearSelector::Park);

  // The unary plus turns each lambda into a plain function pointer. Without it the two tuples
  // would have different types and could not stand in one braced list. The sign multiplies the
  // forward speed, so that -1.5 m/s in reverse counts as 1.5 and one comparison serves both
  // directions.
  for (const auto& [shift, selector, sign] :
       {std::tuple{+[](VehicleController& c) { c.startGearChange(-1); }, GearSelector::Reverse,
                   -1.f},
        std::tuple{+[](VehicleController& c) { c.startDrive(); }, GearSelector::Drive, 1.f}}) {
    // Brings the car to rest again for each pass, as the pass before leaves it driving and park
    // would be refused. In the first pass the car is already in park, and shifting to park again
    // must succeed too.
    d.c->setInput(0, 1, 0, 0);
    ASSERT_TRUE(d.h.stepUntil([&] { return d.c->speedKmh() < 0.1f; }, 500));
    ASSERT_TRUE(d.c->shiftToPark());
    shift(*d.c);
    // The selector shows the new position at once, before any step has run, even though the gear
    // change behind it may still be under way.
    EXPECT_EQ(d.c->gearSelector(), selector);
    d.c->setInput(0.5f, 0, 0, 0);
    d.h.stepSeconds(1.5f);
    EXPECT_GT(d.c->forwardSpeed() * sign, 1.f);
  }
}

TEST(VehicleEngine, ToggleStopsStartsAndIgnoresAStartUnderWay) {
  Drive d({ground(), car("hatchback", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.step();
  ASSERT_EQ(d.c->engineState(), EngineState::Running);
  d.c->toggleEngine();
  EXPECT_EQ(d.c->engineState(), EngineState::Off);
  d.c->toggleEngine();
  EXPECT_EQ(d.c->engineState(), EngineState::Starting);
  // A second press while the starter runs must neither cancel the start nor restart it; 1.5 s
  // later the engine has to be running.
  d.c->toggleEngine();
  EXPECT_EQ(d.c->engineState(), EngineState::Starting);
  d.h.stepSeconds(1.5f);
  EXPECT_EQ(d.c->engineState(), EngineState::Running);
}

TEST(VehicleEngine, EngineOffAtStartWhenTheSceneSaysSo) {
  Drive d({ground(), car("hatchback", "Car", 0, 0.8f, 0, R"("engineRunningAtStart": false)")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  EXPECT_EQ(d.c->engineState(), EngineState::Off);
  // With the engine off the car neither creeps nor answers full throttle, hence a limit far below
  // creeping pace.
  d.c->setInput(1, 0, 0, 0);
  d.h.stepSeconds(1);
  EXPECT_LT(d.c->speedKmh(), 0.5f);
}

TEST(VehicleAssists, FlagsReadAndSetBeforeTheFirstFrameHold) {
  Drive d({ground(), car("sedan", "Car")});
  ASSERT_TRUE(d.loaded);
  // Dashboard buttons refresh as the scene is created, before the vehicle has started.
  EXPECT_TRUE(d.c->abs());
  EXPECT_TRUE(d.c->esp());
  EXPECT_TRUE(d.c->tcs());
  EXPECT_FALSE(d.c->steeringAssist());
  // These calls come before the first step, so they are made on a vehicle that has not started.
  // Starting must keep them and not write its defaults over them; esp, left alone, shows that the
  // other flags keep their values.
  d.c->setAbs(false);
  d.c->setSteeringAssist(true);
  d.c->setSemiAutomatic(true);
  d.h.stepSeconds(0.5f);
  EXPECT_FALSE(d.c->abs());
  EXPECT_TRUE(d.c->steeringAssist());
  EXPECT_TRUE(d.c->semiAutomatic());
  EXPECT_TRUE(d.c->esp());
}

TEST(VehicleKinematic, SwitchingTheBodyKinematicStopsTheCarWhereItIs) {
  Drive d({ground(), car("sedan", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  d.c->setInput(1, 0, 0, 0.3f);
  d.h.stepSeconds(3);
  ASSERT_GT(d.c->speedKmh(), 20.f);
  d.c->rigidbody()->setKinematic(true);
  d.h.step();
  // Taken one step after the switch, so the switch has taken effect and the last bit of travel
  // before it does not count as drift.
  const glm::vec3 stopped = d.position();
  d.h.stepSeconds(2);
  EXPECT_LT(glm::length(d.position() - stopped), 1e-4f);
  EXPECT_EQ(d.c->speedKmh(), 0.f);
  // The full throttle given earlier was not withdrawn, yet a kinematic car has to report none, and
  // its speed and wheel spin must be exactly zero, not merely small.
  EXPECT_EQ(d.c->throttleInput(), 0.f);
  for (VehicleWheel* w : d.c->wheels()) EXPECT_EQ(w->spin(), 0.f);
  // Back to dynamic: it drives on from rest.
  d.c->rigidbody()->setKinematic(false);
  d.h.stepSeconds(2);
  // A NaN or an infinity in one coordinate makes the whole sum non-finite, so one check covers all
  // three.
  EXPECT_TRUE(std::isfinite(d.position().x + d.position().y + d.position().z));
  EXPECT_GT(d.c->speedKmh(), 5.f);
}

// A driver plans with the car's figures, so they must be the ones it drives with: at full lock and
// a crawl every car, and one whose scene caps its lock, turns on the circle its figure gives.
TEST(VehicleFigures, TheSteeringLockIsTheOneTheCarTurnsOn) {
  struct Case {
    std::string prefab, fields;
  };
  std::vector<Case> cases;
  for (const std::string& p : testing::prefabNames()) cases.push_back({p, ""});
  // This case lowers the lock through the scene, so the reported figure and the circle driven must
  // both follow the cap and not the prefab's own value.
  cases.push_back({"sedan", R"("maxSteerDeg": 20)"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.prefab + " " + k.fields);
    Drive d({ground(), car(k.prefab, "Car", 0, 0.8f, 0, k.fields)});
    ASSERT_TRUE(d.loaded);
    d.h.stepSeconds(1);
    if (!k.fields.empty()) {
      EXPECT_FLOAT_EQ(d.c->steerLockDeg(0), 20.f);
    }
    // Mean z of the steered and of the other wheels. Dividing by 2 as they are added assumes two
    // wheels of each kind; front - rear is then the wheelbase.
    float front = 0, rear = 0;
    for (VehicleWheel* w : d.c->wheels()) (w->steered() ? front : rear) += w->restPosition().z / 2;
    // Angle in radians, 0 when facing +z and growing as the car turns towards +x. It jumps by two
    // pi at half a turn, so the distance driven before and during the measurement must keep the
    // car short of that.
    const auto heading = [&] {
      const glm::vec3 f = d.c->transform().forward();
      return std::atan2(f.x, f.z);
    };
    // Settle into the circle at about 2 m/s, then measure a metre and a half of it.
    const auto crawl = [&] {
      // A simple speed hold: 0.3 throttle below 2 m/s and none above it, with the steering at full
      // lock throughout. At this pace the tyres slip little, so the path stays close to the
      // geometric circle.
      d.c->setInput(d.c->forwardSpeed() < 2.f ? 0.3f : 0.f, 0, 0, 1);
      d.h.step();
    };
    // 150 steps are 3 s, enough for the car to reach its pace and for the steering to arrive at
    // the lock.
    for (int i = 0; i < 150; ++i) crawl();
    const glm::vec3 start = d.position();
    const float from = heading();
    float travelled = 0;
    // Adds up the short straight pieces between steps. At 2 m/s a step covers 0.04 m, so about 38
    // steps make the 1.5 m and the difference between chord and arc is negligible.
    for (glm::vec3 last = start; travelled < 1.5f; last = d.position()) {
      crawl();
      travelled += glm::length(d.position() - last);
    }
    // Change of heading per metre is the curvature, one over the radius of the circle.
    const float curvature = (heading() - from) / travelled;
    const float lock = d.c->steerLockDeg(d.c->forwardSpeed());
    // For a car rolling without slip the curvature is the tangent of the steering angle over the
    // wheelbase. With 20 degrees and a 2.8 m wheelbase that is 0.364 / 2.8 = 0.13 per metre, a
    // radius of about 7.7 m. The lock is read at the current speed because the figure depends on
    // it.
    const float expected = std::tan(glm::radians(lock)) / (front - rear);
    // The tyres slip a little at full lock, so the circle is a little wider.
    EXPECT_NEAR(curvature, expected, 0.15f * expected) << lock << " degrees";
  }
}

TEST(VehicleLifecycle, ARigidbodySwitchedOffAndOnIsDrivenAgain) {
  Drive d({ground(), car("hatchback", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  d.c->rigidbody()->setEnabled(false);
  d.h.stepSeconds(0.5f);
  // With its rigidbody off the controller has nothing to drive, and alive reports null. Once the
  // body is back it must become non-null again without reloading the scene.
  EXPECT_EQ(d.c->alive(), nullptr);
  d.c->rigidbody()->setEnabled(true);
  d.h.stepSeconds(0.5f);
  ASSERT_NE(d.c->alive(), nullptr);
  d.c->setInput(1, 0, 0, 0);
  d.h.stepSeconds(1.5f);
  EXPECT_GT(d.c->speedKmh(), 5.f);
}

// ---------------------------------------------------------------------------------------------
// Wheels: contact and the game's per-step hook

// A window's first frame is often shorter than a physics step: the wheels are drawn, and their
// sensors placed, before any ray has been cast.
TEST(VehicleWheelPose, BeforeTheFirstPhysicsStepEachWheelStandsAtItsRestPosition) {
  test::HarnessOptions options = vehicleOptions();
  options.frameDt = 0.01f;  // half a physics step: the first frame runs none
  test::Harness h(options);
  ASSERT_TRUE(h.loadJson("Drive", scene({ground(), car("sedan", "Car")})));
  h.step();
  auto* c = h.component<VehicleController>("Car");
  ASSERT_TRUE(c && c->valid());
  for (VehicleWheel* w : c->wheels()) {
    // Compared in the car's own frame, so the height and place at which the car stands do not
    // matter, only the wheel's place on it.
    const glm::vec3 local = c->transform().inverseTransformPoint(w->transform().position());
    EXPECT_LT(glm::length(local - w->restPosition()), 1e-4f) << w->gameObject().name();
  }
}

// A long frame (a stall, a slow first frame) runs many physics steps before the next late update;
// the wheels' sensors must follow the hubs through them, not keep the first step's spring travel
// and dip into the road while the car settles.
TEST(VehicleWheelPose, ThroughAFrameOfManyStepsTheSensorsFollowTheHubs) {
  auto overlaps = std::make_shared<int>(0);
  test::HarnessOptions options = vehicleOptions([overlaps](eng::Engine& e) {
    VehicleHooks hooks;
    // The ground is the only object besides the car, so a single call means that a wheel's sensor
    // reached into the road.
    hooks.onWheelTriggerStay = [overlaps](VehicleWheel&, eng::GameObject&) { ++*overlaps; };
    installVehicleHooks(e, hooks);
  });
  options.frameDt = 0.25f;  // the longest frame: 12 physics steps
  test::Harness h(options);
  // Dropped from the shipped scene's height, which settles without a wheel touching the road.
  ASSERT_TRUE(h.loadJson("Drive", scene({ground(), car("sedan", "Car", 0, 0.72f)})));
  h.stepSeconds(2);
  EXPECT_EQ(*overlaps, 0);
}

// Filled by the wheel hook, one entry per wheel and step. It is held by shared pointer because the
// hook is copied into the engine, and the test and the hook must both be able to use it.
struct StepLog {
  int calls = 0;
  std::vector<std::string> contacts;  // per call: "" when not grounded
  std::vector<bool> grounded;
};

TEST(VehicleWheelContact, EveryWheelOnBaseReportsItAndTheHookSeesEachStep) {
  auto log = std::make_shared<StepLog>();
  Drive d({ground(), pad("Base", 0, 0), car("sedan", "Car", 0, 0.9f)}, [log](eng::Engine& e) {
    VehicleHooks hooks;
    hooks.onWheelStepped = [log](VehicleWheel& w) {
      ++log->calls;
      log->grounded.push_back(w.grounded());
      log->contacts.push_back(w.contactObject() ? w.contactObject()->name() : "");
    };
    installVehicleHooks(e, hooks);
  });
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  // The car starts in the air, so the settling second holds entries without contact. They are
  // dropped here so that the checks see a standing car.
  log->calls = 0;
  log->contacts.clear();
  d.h.step(10);  // one fixed step a frame
  // Four wheels times ten steps. The exact count also shows that the name loop after it has
  // something to check.
  EXPECT_EQ(log->calls, 40);
  for (const std::string& name : log->contacts) EXPECT_EQ(name, "Base");
  for (VehicleWheel* w : d.c->wheels()) {
    EXPECT_TRUE(w->grounded());
    ASSERT_NE(w->contactObject(), nullptr);
    EXPECT_EQ(w->contactObject(), d.h.object("Base"));
    EXPECT_FALSE(w->isParked);  // the parking rule is the game's, not the package's
  }

  // Lifted clear of everything: the next step's contact is gone.
  d.c->teleport({0, 5, 0}, glm::quat(1, 0, 0, 0));
  // Falling for two steps takes off about a centimetre of the five metres, so no wheel can reach
  // the pad and both the grounded flag and the contact must have been cleared.
  d.h.step(2);
  for (VehicleWheel* w : d.c->wheels()) {
    EXPECT_FALSE(w->grounded());
    EXPECT_EQ(w->contactObject(), nullptr);
  }
  EXPECT_FALSE(log->grounded.back());
  EXPECT_EQ(log->contacts.back(), "");
}

TEST(VehicleWheelContact, HalfOnTheBaseEachWheelReportsWhatItStandsOn) {
  // The pad covers x < 0 only: left wheels on it, right wheels on the ground.
  Drive d({ground(), pad("Base", -2, 0, 4, 9), car("sedan", "Car", 0, 0.9f)});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  const auto& w = d.c->wheels();
  ASSERT_EQ(w.size(), 4u);
  // The list runs front left, front right, rear left, rear right, and left is the -x side. Even
  // indices therefore stand on the pad and odd ones on the ground.
  EXPECT_EQ(w[0]->contactObject()->name(), "Base");
  EXPECT_EQ(w[1]->contactObject()->name(), "Ground");
  EXPECT_EQ(w[2]->contactObject()->name(), "Base");
  EXPECT_EQ(w[3]->contactObject()->name(), "Ground");
}

// Bullet frees the object of a collider that is switched off or destroyed; the wheel must not
// read last step's Bullet object after that, and must stop naming the collider.
TEST(VehicleWheelContact, ABaseSwitchedOffOrDestroyedUnderTheCarIsDroppedAsAContact) {
  // Three ways in which the surface under the wheels can vanish. They share one set of checks
  // because the wheel has to drop its contact in the same way for all of them.
  const struct {
    const char* name;
    std::function<void(test::Harness&, eng::GameObject& base)> remove;
  } cases[] = {
      {"collider switched off",
       [](test::Harness&, eng::GameObject& b) {
         b.getComponent<eng::Collider>()->setEnabled(false);
       }},
      {"object switched off", [](test::Harness&, eng::GameObject& b) { b.setActive(false); }},
      {"object destroyed",
       [](test::Harness& h, eng::GameObject& b) { h.engine().scene().destroy(&b); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto seen = std::make_shared<std::vector<std::string>>();
    Drive d({ground(), pad("Base", 0, 0), car("sedan", "Car", 0, 0.9f)}, [seen](eng::Engine& e) {
      VehicleHooks hooks;
      hooks.onWheelStepped = [seen](VehicleWheel& w) {
        seen->push_back(w.contactObject() ? w.contactObject()->name() : "");
      };
      installVehicleHooks(e, hooks);
    });
    ASSERT_TRUE(d.loaded);
    d.h.stepSeconds(1);
    // The starting point has to hold for the rest to mean anything: if the wheels did not stand on
    // the pad, its absence later would prove nothing.
    for (VehicleWheel* w : d.c->wheels()) ASSERT_EQ(w->contactObject(), d.h.object("Base"));
    k.remove(d.h, *d.h.object("Base"));
    seen->clear();
    d.h.step();  // a destroyed object goes at the end of this frame
    seen->clear();
    d.h.step(2);
    // Checking the number of entries first keeps the loop below from passing on an empty list.
    ASSERT_EQ(seen->size(), 8u) << "four wheels, two steps";
    // Tests for not Base instead of Ground, since a wheel may touch nothing for a moment while the
    // car drops from the pad.
    for (const std::string& name : *seen) EXPECT_NE(name, "Base");
    d.h.stepSeconds(1);  // the car has dropped the pad's height onto the ground
    for (VehicleWheel* w : d.c->wheels()) {
      EXPECT_TRUE(w->grounded());
      ASSERT_NE(w->contactObject(), nullptr);
      EXPECT_EQ(w->contactObject()->name(), "Ground");
    }
  }
}

TEST(VehicleWheelContact, ADestroyedWheelIsNullInTheListAndTheCarKeepsRunning) {
  Drive d({ground(), car("hatchback", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  ASSERT_NE(d.h.component<VehicleSounds>("Car"), nullptr) << "skid sounds read the wheel list";
  // A reference to the object about to be destroyed; it must not be used once the next frame has
  // run.
  eng::GameObject& rearLeft = d.c->wheels()[2]->gameObject();
  d.h.engine().scene().destroy(&rearLeft);
  d.c->setInput(0.5f, 0, 0, 0.3f);
  d.h.stepSeconds(1);
  // The list is fetched again after the wheel has gone. Its slot stays as null and does not close
  // up, so the position in the list still equals each remaining wheel's index. Code that walks the
  // list has to allow for null.
  const std::vector<VehicleWheel*> w = d.c->wheels();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[2], nullptr);
  for (int i : {0, 1, 3}) {
    ASSERT_NE(w[i], nullptr) << i;
    EXPECT_EQ(w[i]->index(), i);
  }
  EXPECT_TRUE(d.c->valid());
}

TEST(VehicleWheelContact, ADisabledControllerLeavesItsWheelsAlone) {
  auto calls = std::make_shared<int>(0);
  Drive d({ground(), car("hatchback", "Car")}, [calls](eng::Engine& e) {
    VehicleHooks hooks;
    hooks.onWheelStepped = [calls](VehicleWheel&) { ++*calls; };
    installVehicleHooks(e, hooks);
  });
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(0.5f);
  // Shows that the hook works while the controller is on; otherwise the zero after switching it
  // off would prove nothing.
  EXPECT_GT(*calls, 0);
  d.c->setEnabled(false);
  *calls = 0;
  d.h.step(5);
  EXPECT_EQ(*calls, 0);
}

TEST(VehicleWheelContact, TriggersSeeTheWheelsAndTheHookHearsThem) {
  auto seen = std::make_shared<std::vector<std::string>>();
  const std::string zone =
      R"({"name": "Zone", "position": [0, 0.3, 0], "components": [{"type": "BoxCollider",
          "fields": {"size": [6, 0.6, 9], "isTrigger": true}}]})";
  Drive d({ground(), zone, car("hatchback", "Car")}, [seen](eng::Engine& e) {
    VehicleHooks hooks;
    hooks.onWheelTriggerStay = [seen](VehicleWheel& w, eng::GameObject& other) {
      seen->push_back(w.gameObject().name() + ":" + other.name());
    };
    installVehicleHooks(e, hooks);
  });
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  // Drops the entries from the settling second, leaving three steps to count exactly. The zone
  // reaches from the ground to 0.6 m, so all four wheels stand inside it.
  seen->clear();
  d.h.step(3);
  for (const char* wheel : {"WheelFL:Zone", "WheelFR:Zone", "WheelRL:Zone", "WheelRR:Zone"})
    EXPECT_EQ(std::count(seen->begin(), seen->end(), wheel), 3) << wheel;  // one stay per step
}

// ---------------------------------------------------------------------------------------------
// Sounds through the gate

constexpr int kSlots = static_cast<int>(VehicleSounds::Slot::Count);

/// The loudest each sound got over a drive that touches every one of them: engine start, reverse
/// into a wall behind, then full throttle with boost through the gears, then hard braking.
std::array<float, kSlots> loudestOverADrive(bool gateOpen) {
  // The wall's near face is at z = -6.75, behind the car, so that driving in reverse ends in a
  // crash and its sound is heard.
  const std::string wall =
      R"({"name": "Wall", "position": [0, 1, -7], "components": [{"type": "BoxCollider",
          "fields": {"size": [10, 2, 0.5]}}]})";
  Drive d({ground(), wall, car("sports_car", "Car")}, [gateOpen](eng::Engine& e) {
    VehicleHooks hooks;
    hooks.soundVolumeGate = [gateOpen](float v) { return gateOpen ? v : 0.f; };
    installVehicleHooks(e, hooks);
  });
  // Starts at zero for all slots. If the scene does not load, these zeros are returned, and the
  // run with the open gate fails on them.
  std::array<float, kSlots> loudest{};
  auto* sounds = d.h.component<VehicleSounds>("Car");
  if (!d.loaded || !sounds) return loudest;
  // Reads the volumes after each frame and keeps the highest, because short sounds such as a crash
  // or a gear change would be missed by a single reading at the end.
  auto run = [&](float seconds) {
    for (int f = 0; f < static_cast<int>(seconds / 0.02f); ++f) {
      d.h.step();
      for (int i = 0; i < kSlots; ++i)
        loudest[i] =
            std::max(loudest[i], sounds->source(static_cast<VehicleSounds::Slot>(i))->volume());
    }
  };
  run(1);
  // The engine runs from the start, so two toggles are needed: the first stops it, the second
  // starts it again and brings the starter sound.
  d.c->toggleEngine();
  d.c->toggleEngine();
  run(1.5f);
  d.c->setSemiAutomatic(true);
  d.c->startGearChange(-1);
  run(0.5f);
  d.c->setInput(1, 0, 0, 0);
  run(2.5f);
  // From reverse straight to gear 0, the first forward one. The throttle is still fully open from
  // before, so the car pulls away from the wall under boost.
  d.c->startGearChange(0);
  d.c->setBoost(true);
  run(4);
  d.c->setBoost(false);
  d.c->setInput(0, 1, 0, 0);
  run(3);
  return loudest;
}

TEST(VehicleSoundGate, EveryVolumeTheSoundsSetGoesThroughTheGate) {
  // The run with the open gate is the control: a sound that stayed silent there would also be
  // silent behind a closed gate, and its zero would say nothing about the gate.
  const auto open = loudestOverADrive(true);
  const auto closed = loudestOverADrive(false);
  for (int i = 0; i < kSlots; ++i) {
    EXPECT_GT(open[i], 0.f) << "slot " << i << " never sounded on this drive";
    EXPECT_EQ(closed[i], 0.f) << "slot " << i;
  }
}

TEST(VehicleSoundGate, SwitchingTheGateOpenMakesTheEngineAudibleAtTheNextUpdate) {
  auto open = std::make_shared<bool>(false);
  Drive d({ground(), car("hatchback", "Car")}, [open](eng::Engine& e) {
    VehicleHooks hooks;
    hooks.soundVolumeGate = [open](float v) { return *open ? v : 0.f; };
    installVehicleHooks(e, hooks);
  });
  ASSERT_TRUE(d.loaded);
  auto* engineOn = d.h.component<VehicleSounds>("Car")->source(VehicleSounds::Slot::EngineOn);
  d.h.stepSeconds(1);
  // Behind a closed gate the engine sound keeps playing at volume zero instead of stopping, which
  // is why opening the gate is audible after one step, with no need to start the sound again.
  EXPECT_TRUE(engineOn->isPlaying());
  EXPECT_EQ(engineOn->volume(), 0.f);
  *open = true;
  d.h.step();
  EXPECT_GT(engineOn->volume(), 0.1f);
  *open = false;
  d.h.step();
  EXPECT_EQ(engineOn->volume(), 0.f);
}

TEST(VehicleSoundGate, WithoutHooksTheSoundsPlayAtTheirOwnVolumes) {
  Drive d({ground(), car("hatchback", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  auto* sounds = d.h.component<VehicleSounds>("Car");
  // At idle the engine sound sits at a quarter of the configured engine volume. With no hooks
  // installed that figure must arrive unchanged.
  EXPECT_NEAR(sounds->source(VehicleSounds::Slot::EngineOn)->volume(), sounds->engineVolume * 0.25f,
              0.01f);
  EXPECT_TRUE(sounds->source(VehicleSounds::Slot::EngineOn)->spatial());
}

TEST(VehicleSoundGate, SkidsEaseTowardsTheirVolumeWithoutTheGate) {
  Drive d({ground(), car("sedan", "Car")}, [](eng::Engine& e) {
    VehicleHooks hooks;
    // Closes the gate for good, so any skid volume above zero has to have bypassed it.
    hooks.soundVolumeGate = [](float) { return 0.f; };
    installVehicleHooks(e, hooks);
  });
  ASSERT_TRUE(d.loaded);
  auto* sounds = d.h.component<VehicleSounds>("Car");
  ASSERT_EQ(sounds->skidCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sounds->skidSource(i)->volume(), 0.f);
  d.h.stepSeconds(1);
  d.c->setAbs(false);
  d.c->setInput(1, 0, 0, 0);
  // At most 1000 frames, or 20 s, to pass 60 km/h, fast enough for locked wheels to slide for a
  // while.
  d.h.stepUntil([&] { return d.c->speedKmh() > 60; }, 1000);
  d.c->setInput(0, 1, 0, 0);  // locks the wheels without ABS
  float loudest = 0;
  // Watches 0.6 s of braking and keeps the peak, since the volume eases up and down and one
  // reading could fall on a low point.
  for (int f = 0; f < 30; ++f) {
    d.h.step();
    for (int i = 0; i < 4; ++i) loudest = std::max(loudest, sounds->skidSource(i)->volume());
  }
  EXPECT_GT(loudest, 0.1f);
}

TEST(VehicleSoundGate, CrashVolumeFollowsTheImpact) {
  const std::string wall =
      R"({"name": "Wall", "position": [0, 1, 14], "components": [{"type": "BoxCollider",
          "fields": {"size": [10, 2, 0.5]}}]})";
  Drive d({ground(), wall, car("hatchback", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  auto* crash = d.h.component<VehicleSounds>("Car")->source(VehicleSounds::Slot::Crash);
  EXPECT_FALSE(crash->isPlaying());
  d.c->setInput(1, 0, 0, 0);
  // Stops at the first frame in which the crash sound plays, so the volume is read right after the
  // impact. A car that misses the wall runs into the 6 s limit, and the next check fails.
  d.h.stepUntil([&] { return crash->isPlaying(); }, 300);
  EXPECT_TRUE(crash->isPlaying());
  EXPECT_GT(crash->volume(), 0.2f);
}

// ---------------------------------------------------------------------------------------------
// Chase camera

std::string camera(const std::string& cars) {
  // The argument is the text of a JSON array and is inserted as it is, so callers pass it with
  // brackets and quotes, or [] for no cars. The camera itself sits on the child Eye, reached as
  // Chase/Eye.
  return R"({"name": "Chase", "components": [{"type": "ChaseCamera", "fields": {"cars": )" + cars +
         R"(}}], "children": [{"name": "Eye", "components": [{"type": "Camera"}]}]})";
}

TEST(ChaseCameraTarget, TheHookIndexPicksTheCarAndOutOfRangeFallsBackToTheFirst) {
  // Indices 0 and 1 are the two cars. 7 lies beyond the end and -1 before the start; both must
  // give the first car and leave a line in the log.
  const struct {
    int index;
    const char* expected;
    bool logs;
  } cases[] = {{1, "B", false}, {0, "A", false}, {7, "A", true}, {-1, "A", true}};
  for (const auto& k : cases) {
    Drive d(
        {ground(), car("hatchback", "A", -5), car("hatchback", "B", 5), camera(R"(["A", "B"])")},
        [&k](eng::Engine& e) {
          VehicleHooks hooks;
          hooks.chaseCameraTargetIndex = [&k] { return k.index; };
          installVehicleHooks(e, hooks);
        });
    ASSERT_TRUE(d.loaded);
    auto* chase = d.h.component<ChaseCamera>("Chase");
    // Read straight after loading: the target is chosen before any step runs.
    ASSERT_NE(chase->target(), nullptr);
    EXPECT_EQ(chase->target()->name(), k.expected) << k.index;
    EXPECT_EQ(chase->camera(), d.h.component<eng::Camera>("Chase/Eye"));
    int lines = 0;
    // Adds one for each matching log line, so the comparison below also catches a warning that is
    // repeated.
    for (const auto& l : d.h.log().lines()) lines += l.find("chase camera target") != l.npos;
    EXPECT_EQ(lines, k.logs ? 1 : 0) << k.index;
  }
}

TEST(ChaseCameraTarget, WithoutATargetItFollowsThePlayerVehicle) {
  // The showcase car stands first in the scene, so simply taking the first vehicle would give the
  // wrong one. The empty list leaves the camera to find the player's car itself.
  Drive d({ground(), car("hatchback", "Showcase", -5, 0.8f, 0, R"("isMainMenu": true)"),
           car("hatchback", "Player", 5), camera("[]")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(0.5f);
  auto* chase = d.h.component<ChaseCamera>("Chase");
  ASSERT_NE(chase->target(), nullptr);
  EXPECT_EQ(chase->target()->name(), "Player");
  // Third person: behind (towards -z of the car) and above, looking at it.
  const glm::vec3 eye = d.h.object("Chase")->transform().position();
  const glm::vec3 carPos = d.h.object("Player")->transform().position();
  EXPECT_LT(eye.z, carPos.z - 3.f);
  EXPECT_GT(eye.y, carPos.y + 1.f);
  // Both vectors have length one, so the dot product is the cosine of the angle between them.
  // Above 0.95 means that the car lies within about 18 degrees of the view direction.
  EXPECT_GT(glm::dot(d.h.object("Chase")->transform().forward(), glm::normalize(carPos - eye)),
            0.95f);
}

TEST(ChaseCameraViews, NextViewCyclesFourModes) {
  Drive d({ground(), car("hatchback", "Car"), camera(R"(["Car"])")});
  ASSERT_TRUE(d.loaded);
  auto* chase = d.h.component<ChaseCamera>("Chase");
  // The camera starts in third person, so four presses go through the other views and come back to
  // it, which checks the wrap at the end.
  const ChaseView order[] = {ChaseView::FirstPerson, ChaseView::Wheel, ChaseView::Fixed,
                             ChaseView::ThirdPerson};
  for (ChaseView v : order) {
    chase->nextView();
    d.h.step();
    EXPECT_EQ(chase->view(), v);
  }
  chase->setView(ChaseView::FirstPerson);
  d.h.step();
  const eng::Transform& carT = d.h.object("Car")->transform();
  EXPECT_LT(glm::length(d.h.object("Chase")->transform().position() - carT.position()), 1.5f);
}

// ---------------------------------------------------------------------------------------------
// Settings

// An assets folder of the test's own.
struct TempAssets : test::TempDir {
  TempAssets() : test::TempDir("vehicle-test") {}
  void write(const std::string& rel, const std::string& text) const {
    // The file stream creates no folders itself, so they must exist first. The temporary stream is
    // closed at the end of the next statement, so the text is on disk when this returns.
    std::filesystem::create_directories((path() / rel).parent_path());
    std::ofstream(path() / rel) << text;
  }
  /// Copies a shipped file, or a folder with all below it, to the same place here.
  void copyShipped(const std::string& rel) const {
    std::filesystem::create_directories((path() / rel).parent_path());
    std::filesystem::copy(std::filesystem::path(CL_SOURCE_DIR) / "assets" / rel, path() / rel,
                          std::filesystem::copy_options::recursive);
  }
};

TEST(VehicleSettingsFile, LoadsOnceAndFallsBackToDefaultsOnBadFiles) {
  // Valid JSON followed by spaces that take it past the size limit, so size is the one reason to
  // refuse it. It is static because the table keeps a pointer into its text.
  static const std::string tooLarge =
      R"({"controllerType": "keyboard"})" + std::string(eng::kMaxAssetFileBytes, ' ');
  const struct {
    const char* text;     // null: no file
    const char* refusal;  // null: read; else the end of the one line after the file's path
    ControllerType controller;
    InterfaceType ui;
    bool tilt;
  } cases[] = {
      {R"({"controllerType": "keyboard", "interfaceType": "none", "tiltSteering": true})", nullptr,
       ControllerType::Keyboard, InterfaceType::None, true},
      {R"({"controllerType": "mobile"})", nullptr, ControllerType::Mobile, InterfaceType::Dashboard,
       false},
      {R"({"controllerType": "joystick"})", ": controllerType: expected \"mobile\" or \"keyboard\"",
       ControllerType::Mobile, InterfaceType::Dashboard, false},
      {R"({"interfaceType": true})", ": interfaceType: expected \"none\" or \"dashboard\"",
       ControllerType::Mobile, InterfaceType::Dashboard, false},
      {R"({"tiltSteering": "yes"})", ": tiltSteering: expected true or false",
       ControllerType::Mobile, InterfaceType::Dashboard, false},
      {R"({"steering": true})", ": steering: unknown key", ControllerType::Mobile,
       InterfaceType::Dashboard, false},
      // Found by fuzz_vehicle_settings: beyond the float range it became an infinite sensitivity.
      {R"({"tiltSensitivity": 1e300})", ": tiltSensitivity: 1e+300 is out of range (above 0)",
       ControllerType::Mobile, InterfaceType::Dashboard, false},
      {R"({"tiltSensitivity": 1e309})",
       ": tiltSensitivity: 1e309 is beyond the range of a number (a double)",
       ControllerType::Mobile, InterfaceType::Dashboard, false},
      {R"({"controllerType": )", ": not JSON", ControllerType::Mobile, InterfaceType::Dashboard,
       false},
      {tooLarge.c_str(), ": larger than 4 MiB", ControllerType::Mobile, InterfaceType::Dashboard,
       false},
      {nullptr, ": no such file", ControllerType::Mobile, InterfaceType::Dashboard, false},
  };
  for (const auto& k : cases) {
    TempAssets tmp;
    if (k.text) tmp.write("vehicle-settings.json", k.text);
    // The settings are shared by the whole process. Resetting them before the harness exists makes
    // each case read its own file, and the log capture is started first so that lines written
    // while the harness comes up are caught.
    VehicleSettings::reset();
    eng::LogCapture log;
    test::HarnessOptions o = vehicleOptions();
    o.assetsDir = tmp.path();
    test::Harness h(o);
    VehicleSettings& s = VehicleSettings::instance(h.engine());
    // Shortened because one case is over 4 MiB long and would otherwise be printed whole in a
    // failure message.
    const std::string what = k.text ? std::string(k.text).substr(0, 80) : "(missing)";
    EXPECT_EQ(s.controllerType, k.controller) << what;
    EXPECT_EQ(s.interfaceType, k.ui) << what;
    EXPECT_EQ(s.tiltSteering, k.tilt) << what;
    std::vector<std::string> lines;
    for (const auto& l : log.lines())
      if (l.rfind("VEHICLE: ", 0) == 0) lines.push_back(l);
    // A refused file gives exactly one line and a good one gives none, however often the settings
    // are asked for while the vehicles are set up.
    ASSERT_EQ(lines.size(), k.refusal ? 1u : 0u) << what;
    if (k.refusal) {
      const std::string start = "VEHICLE: " + (tmp.path() / "vehicle-settings.json").string();
      EXPECT_EQ(lines[0].rfind(start + k.refusal, 0), 0u) << lines[0];
    }
    // Held for the run: a change sticks and the file is not read again.
    s.wheelSteering = true;
    EXPECT_TRUE(VehicleSettings::instance(h.engine()).wheelSteering);
    EXPECT_TRUE(VehicleSettings::instance().wheelSteering);
  }
  // Throws away the changed wheelSteering so that it does not reach tests that run later in the
  // same process.
  VehicleSettings::reset();
}

// Whoever asks first, the settings come from the assets folder of the run: the menu's scheme
// switch, which has no engine at hand, may come before any vehicle; and a run on another folder
// reads that folder's file.
TEST(VehicleSettingsFile, ComeFromTheEnginesFolderWhoeverAsksFirst) {
  TempAssets keyboard, noDashboard;
  keyboard.write("vehicle-settings.json", R"({"controllerType": "keyboard"})");
  noDashboard.write("vehicle-settings.json", R"({"interfaceType": "none"})");
  VehicleSettings::reset();
  {
    test::HarnessOptions o = vehicleOptions();
    o.assetsDir = keyboard.path();
    test::Harness h(o);
    // The first use of the settings in this run, made without passing an engine. The check after
    // it sees Keyboard, which comes from this run's file, so the switch did not settle for bare
    // defaults.
    vehiclekit::MobileButtons::ChangeController(2);
    EXPECT_EQ(VehicleSettings::instance(h.engine()).controllerType, ControllerType::Keyboard);
    EXPECT_TRUE(VehicleSettings::instance(h.engine()).wheelSteering) << "the switch holds";
  }
  test::HarnessOptions o = vehicleOptions();
  o.assetsDir = noDashboard.path();
  test::Harness h(o);
  EXPECT_EQ(VehicleSettings::instance().interfaceType, InterfaceType::None);
  // This folder's file says nothing of the controller, so Mobile is the default. Keyboard here
  // would mean that settings from the previous run were still held.
  EXPECT_EQ(VehicleSettings::instance(h.engine()).controllerType, ControllerType::Mobile);
  EXPECT_FALSE(VehicleSettings::instance(h.engine()).wheelSteering) << "a new run starts afresh";
  VehicleSettings::reset();
}

TEST(VehicleSettingsFile, TheShippedFileParses) {
  VehicleSettings s;
  std::string error;
  // Parses into a local object and leaves the shared settings untouched, so no reset is needed.
  EXPECT_TRUE(VehicleSettings::parse(
      std::filesystem::path(CL_SOURCE_DIR) / "assets" / "vehicle-settings.json", s, error))
      << error;
}

// ---------------------------------------------------------------------------------------------
// Bad prefab data

TEST(VehiclePrefabData, BadValuesAreRefusedNamingThePrefabAndTheField) {
  std::ifstream in(std::filesystem::path(CL_SOURCE_DIR) / "assets/prefabs/sedan.json");
  const nlohmann::json sedan = nlohmann::json::parse(in);
  // Each case edits a fresh copy of the shipped sedan, so one change at a time separates it from a
  // prefab that loads.
  auto edit = [&](const std::function<void(nlohmann::json&)>& f) {
    nlohmann::json p = sedan;
    f(p);
    return p.dump();
  };
  // An entry that places a prefab (a wheel) changes the prefab's component by overlaying it.
  auto component = [](nlohmann::json& object, const std::string& type) -> nlohmann::json& {
    for (auto& c : object["components"])
      if (c["type"] == type) return c;
    // A missing component can be added only to an entry that places a prefab, where it acts as an
    // overlay. Anywhere else a missing type means that the test no longer fits the shipped file,
    // and it stops at once.
    if (!object.contains("prefab")) throw std::runtime_error("no " + type);
    object["components"].push_back({{"type", type}});
    return object["components"].back();
  };
  auto child = [](nlohmann::json& object, const std::string& name) -> nlohmann::json& {
    for (auto& c : object["children"])
      if (c["name"] == name) return c;
    throw std::runtime_error("no " + name);
  };
  const struct {
    const char* prefab;
    std::string text;
    const char* field;
  } cases[] = {
      {"bad_zero_mass", edit([&](auto& p) { component(p, "Rigidbody")["fields"]["mass"] = 0; }),
       "field mass"},
      {"bad_no_wheels", edit([&](auto& p) {
         component(p, "VehicleController")["fields"]["wheels"] = nlohmann::json::array();
       }),
       "field wheels"},
      {"bad_negative_suspension", edit([&](auto& p) {
         component(child(p, "WheelRL"), "VehicleWheel")["fields"]["suspensionLength"] = -0.2;
       }),
       "field \"suspensionLength\": a wheel's geometry is its tuning's"},
      // A car's mass and wheels have one home, the tuning file: a prefab that still repeats
      // them, even with the tuning's own figures, is refused, saying where they live.
      {"still_weighs", edit([&](auto& p) { component(p, "Rigidbody")["fields"]["mass"] = 1450; }),
       "field mass: a vehicle weighs its tuning's massKg (assets/vehicles/sedan.json)"},
      {"still_sizes_a_wheel", edit([&](auto& p) {
         component(child(p, "WheelFL"), "VehicleWheel")["fields"]["radius"] = 0.32;
       }),
       "field \"radius\": a wheel's geometry is its tuning's"},
      {"still_places_a_wheel", edit([&](auto& p) {
         child(p, "WheelRL")["position"] = {-0.78, -0.35, -1.484};
       }),
       "wheel \"WheelRL\" stands where its tuning's wheels[2].connection puts it"},
      {"bad_tuning",
       edit([&](auto& p) { component(p, "VehicleController")["fields"]["tuning"] = "tank"; }),
       "field tuning"},
  };
  for (const auto& k : cases) {
    TempAssets tmp;
    // The edited sedan places its wheels from these shared prefabs. Without them loading would
    // fail for a missing file and not for the edited field.
    tmp.copyShipped("prefabs/vehicle");
    tmp.write(std::string("prefabs/") + k.prefab + ".json", k.text);
    tmp.write("vehicle-settings.json", "{}");
    test::HarnessOptions o = vehicleOptions();
    o.assetsDir = tmp.path();
    test::Harness h(o);
    const bool loaded = h.loadJson(
        "Bad", scene({ground(), R"({"prefab": ")" + std::string(k.prefab) + R"(", "name": ")" +
                                    k.prefab + R"(", "position": [0, 1, 0]})"}));
    EXPECT_FALSE(loaded) << k.prefab << ": the loader refuses the file through the data check";
    // Both the prefab and the field have to be in the same log line, so two unrelated messages
    // cannot pass together.
    bool named = false;
    for (const auto& l : h.log().lines())
      named = named || (l.find(k.prefab) != l.npos && l.find(k.field) != l.npos);
    EXPECT_TRUE(named) << k.prefab;
    h.step(2);  // the scene before goes on
  }
}

// ---------------------------------------------------------------------------------------------
// Tuning files

TEST(TuningFile, BadValuesAreRefusedNamingTheFileAndTheField) {
  std::ifstream in(std::filesystem::path(CL_SOURCE_DIR) / "assets/vehicles/sedan.json");
  const nlohmann::json sedan = nlohmann::json::parse(in);
  auto with = [&](const char* key, nlohmann::json value) {
    nlohmann::json t = sedan;
    t[key] = std::move(value);
    return t.dump();
  };
  auto wheel0 = [&](const char* key, nlohmann::json value) {
    nlohmann::json t = sedan;
    t["wheels"][0][key] = std::move(value);
    return t.dump();
  };
  // Some cases break a rule between fields instead of a range: a downshiftRpm of 7000 is accepted
  // as a number, but it is not below the sedan's upshiftRpm. Others test the syntax, the shape of
  // arrays and misspelt keys.
  const struct {
    std::string text;
    const char* error;  // after "<file>: "
  } cases[] = {
      {with("massKg", 0), "massKg: 0 is out of range (from 1 to 1e+06)"},
      {with("springRate", -5), "springRate: -5 is out of range (above 0 up to 1e+07)"},
      {with("peakSlip", 1), "peakSlip: 1 is out of range"},
      {with("gripLocked", 1e300), "gripLocked: 1e+300 is out of range"},
      {with("hasTurbo", "yes"), "hasTurbo: expected true or false"},
      {with("halfExtents", {1, 1}), "halfExtents: expected an array of 3 numbers"},
      {with("forwardRatios", {3.6, "x"}), "forwardRatios[1]: expected a number"},
      {with("torqueCurve", {{750, 150}, {2000}}),
       "torqueCurve[1]: expected an array of 2 items, got 1"},
      {with("masKg", 1450), "masKg: unknown key"},
      {wheel0("radius", 0), "wheels[0].radius: 0 is out of range"},
      {wheel0("tyre", 1), "wheels[0].tyre: unknown key"},
      {with("downshiftRpm", 7000), "VEHICLE: tuning 'sedan': upshiftRpm must exceed downshiftRpm"},
      {with("absLevels", {0.9, 0.5}), "absLevels must start at 1 (full pressure)"},
      {with("tcsLevels", {1, 0.5, 0.5}), "tcsLevels must fall step by step"},
      {with("tcsLevels", {1, 1.2}), "tcsLevels[1]: 1.2 is out of range (from 0 to 1)"},
      {with("coastStopDecel", -1), "coastStopDecel: -1 is out of range (from 0 to 20)"},
      {"[1, 2]", "expected an object"},
      {"{\"massKg\": ", "not JSON"},
      {"{\"massKg\": 1e309}", "massKg: 1e309 is beyond the range of a number (a double)"},
  };
  for (const auto& c : cases) {
    TempAssets tmp;
    tmp.write("vehicles/sedan.json", c.text);
    const auto file = tmp.path() / "vehicles" / "sedan.json";
    VehicleTuning t;
    std::string error;
    EXPECT_FALSE(loadTuningFile(file, t, error)) << c.error;
    // The message has to begin with the file's path. The rest is searched for as a part, because
    // several table entries give just the start of the wording.
    EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(TuningFile, ASceneWithABadTuningOfItsOwnIsRefusedAndNamesAreNotPaths) {
  TempAssets tmp;
  tmp.copyShipped("prefabs/sedan.json");
  tmp.copyShipped("prefabs/vehicle");
  // A tuning file that exists but is bad makes the scene fail. The stock tuning steps in when the
  // folder has no such file, as the suv check further down shows, and must not hide a broken one.
  tmp.write("vehicles/sedan.json", R"({"maxRpm": "fast"})");
  tmp.write("vehicle-settings.json", "{}");
  test::HarnessOptions o = vehicleOptions();
  o.assetsDir = tmp.path();
  test::Harness h(o);
  EXPECT_FALSE(h.loadJson("Bad", scene({ground(), car("sedan", "Car")})));
  EXPECT_TRUE(h.log().contains((tmp.path() / "vehicles/sedan.json").string() +
                               ": maxRpm: expected a number"))
      << ::testing::PrintToString(h.log().lines());
  VehicleTuning t;
  std::string error;
  // The path would lead back into the same vehicles folder, so the refusal comes from the form of
  // the name and not from a missing file.
  EXPECT_FALSE(loadStockTuning(tmp.path(), "../vehicles/sedan", t, error));
  EXPECT_NE(error.find("is not a plain name"), std::string::npos) << error;
  EXPECT_TRUE(loadStockTuning(tmp.path(), "suv", t, error))
      << "a folder without it uses the stock one";
  EXPECT_EQ(t.name, "suv");
}

TEST(VehiclePrefabData, TheTypeChecksNameTheField) {
  test::Harness h(vehicleOptions());
  ASSERT_TRUE(h.loadJson("Check", scene({ground(), car("sedan", "Car")})));
  const eng::TypeInfo* controller = h.engine().registry().find("VehicleController");
  const eng::TypeInfo* wheel = h.engine().registry().find("VehicleWheel");
  ASSERT_TRUE(controller && controller->validate && wheel);
  std::string error;
  // The untouched car has to pass first, so that the refusal below can be put down to the changed
  // field.
  EXPECT_TRUE(controller->validate(*h.component<VehicleController>("Car"), error)) << error;

  // Values as a scene file would set them, past the components' own setters.
  struct NoContext : eng::ResolveContext {
    eng::GameObject* findObject(std::string_view) override { return nullptr; }
    eng::AudioClip findClip(std::string_view) override { return nullptr; }
    const eng::TypeInfo* findType(std::string_view) override { return nullptr; }
  } ctx;
  auto& car = *h.component<VehicleController>("Car");
  // Two separate stages: applying the zero succeeds because it is a valid number, and validation
  // then refuses it as a scale. A scene file passes through both.
  ASSERT_TRUE(controller->field("torqueScale")->apply(car, 0, ctx, error));
  EXPECT_FALSE(controller->validate(car, error));
  EXPECT_EQ(error.rfind("field torqueScale:", 0), 0u) << error;
  // A wheel's geometry is no field of the wheel: a value for it is refused as it is applied.
  auto* rl = h.component<VehicleWheel>("Car/WheelRL");
  EXPECT_FALSE(wheel->field("suspensionLength")->apply(*rl, 0.3, ctx, error));
  EXPECT_NE(error.find("wheels[i] of assets/vehicles/<tuning>.json"), std::string::npos) << error;
  EXPECT_EQ(rl->suspensionLength(), 0.3f) << "the sedan's rest length, from its tuning";
}

}  // namespace
}  // namespace vehiclekit

namespace vehiclekit {
namespace {

TEST(VehicleLifecycle, DestroyingOrUnloadingADrivingCarLeavesNothingBehind) {
  Drive d({ground(), car("sedan", "Car"), car("hatchback", "Other", 6)});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  d.c->setInput(1, 0, 0, 0.5f);
  d.h.stepSeconds(1);
  // The car goes while it is under throttle and steering. From here on d.c must not be used; the
  // test looks up what it needs by name.
  d.h.scene().destroy(d.h.object("Car"));
  d.h.stepSeconds(0.5f);
  EXPECT_EQ(d.h.object("Car"), nullptr);
  auto* other = d.h.component<VehicleController>("Other");
  ASSERT_NE(other, nullptr);
  other->setInput(1, 0, 0, 0);
  d.h.stepSeconds(1);
  EXPECT_GT(other->speedKmh(), 5.f);
  // Loads the next scene while the other car is still driving, so unloading is tested on a moving
  // vehicle as well. The name Car then stands for a new object.
  ASSERT_TRUE(d.h.loadJson("Next", scene({ground(), car("suv", "Car")})));
  d.h.stepSeconds(1);
  ASSERT_NE(d.h.component<VehicleController>("Car"), nullptr);
  EXPECT_TRUE(d.h.component<VehicleController>("Car")->valid());
}

TEST(VehicleLifecycle, ASwitchedOffVehicleLetsGoOfItsBodyAndDrivesAgainWhenBack) {
  Drive d({ground(), car("pickup", "Car")});
  ASSERT_TRUE(d.loaded);
  d.h.stepSeconds(1);
  d.h.object("Car")->setActive(false);
  d.h.stepSeconds(0.5f);
  // Switching the object off keeps the controller itself, so d.c may still be asked and reports
  // that it is not valid. After switching on again the same pointer drives the car.
  EXPECT_FALSE(d.c->valid());
  d.h.object("Car")->setActive(true);
  d.h.stepSeconds(0.5f);
  ASSERT_TRUE(d.c->valid());
  d.c->setInput(1, 0, 0, 0);
  d.h.stepSeconds(1.5f);
  EXPECT_GT(d.c->speedKmh(), 5.f);
}

}  // namespace
}  // namespace vehiclekit

namespace vehiclekit {
namespace {

TEST(VehicleHooksCalls, EnablingAVehicleTellsTheGameEachTime) {
  auto enabled = std::make_shared<std::vector<std::string>>();
  Drive d({ground(), car("hatchback", "Car"),
           car("sedan", "Show", 6, 0.8f, 0, R"("isMainMenu": true)")},
          [enabled](eng::Engine& e) {
            VehicleHooks hooks;
            hooks.onVehicleEnabled = [enabled](VehicleController& c) {
              enabled->push_back(c.gameObject().name() + (c.isMainMenu ? " (show)" : ""));
            };
            installVehicleHooks(e, hooks);
          });
  ASSERT_TRUE(d.loaded);
  // No step has run yet: both calls come from loading, in scene order, and the showcase car counts
  // too. Its isMainMenu flag is already set when the hook is called, so the hook can rely on it.
  EXPECT_EQ(*enabled, (std::vector<std::string>{"Car", "Show (show)"}));
  d.c->setEnabled(false);
  d.c->setEnabled(true);
  EXPECT_EQ(enabled->back(), "Car");
  // Two calls from loading and one from switching back on. Switching off adds none.
  EXPECT_EQ(enabled->size(), 3u);
}

TEST(VehicleHooksCalls, ACollisionOnAWheelsOwnObjectReachesTheHookEachStep) {
  auto hits = std::make_shared<std::vector<std::string>>();
  Drive d({ground(), car("sedan", "Car")}, [hits](eng::Engine& e) {
    VehicleHooks hooks;
    hooks.onWheelCollisionStay = [hits](VehicleWheel& w, eng::GameObject& other) {
      hits->push_back(w.gameObject().name() + ":" + other.name());
    };
    installVehicleHooks(e, hooks);
  });
  ASSERT_TRUE(d.loaded);
  d.h.step();
  ASSERT_TRUE(d.c->shiftToPark());  // standing where it landed rather than creeping off
  d.h.stepSeconds(1);
  // A solid skid plate on one wheel that reaches just below the tyre: it rests on the road.
  VehicleWheel* fl = d.c->wheels()[0];
  auto* plate = fl->gameObject().addComponent<eng::BoxCollider>();
  // The plate is centred on the wheel and 0.06 m taller than the tyre's diameter, so it reaches
  // 0.03 m below the tyre and touches the road first.
  plate->setSize({0.1f, 2 * fl->radius() + 0.06f, 0.1f});
  // Lets the new plate come into contact before counting, so that the four steps after the clear
  // give exactly four reports.
  d.h.step(3);
  hits->clear();
  d.h.step(4);
  EXPECT_EQ(std::count(hits->begin(), hits->end(), "WheelFL:Ground"), 4);
}

}  // namespace
}  // namespace vehiclekit
