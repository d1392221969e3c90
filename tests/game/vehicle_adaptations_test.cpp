// The game's vehicle hooks on the real package: the wheels' parking flag on real ground, the
// wheel contact log lines, which vehicles attach to the driving controls and the dashboard, the
// "Sound" gate on the vehicle sounds, the chase camera's target and the rumble of a crash.

#include <gtest/gtest.h>

#include <string>

#include "game/gameplay/dashboard_inputs.h"
#include "game/install.h"
#include "game/shared/pref_keys.h"
#include "game/vehicle/vehicle_adaptations.h"
#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/host/engine_host.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"
#include "support/harness.h"
#include "vehiclekit/vehicle_scene.h"

namespace {

namespace vt = vehiclekit::testing;
using vehiclekit::VehicleController;
using vehiclekit::VehicleSettings;
using vehiclekit::VehicleWheel;

// Each test starts with a fresh engine that has the vehicle UI components, the game's components
// and the game's vehicle hooks installed. VehicleSettings is reset without an engine at hand, so
// its state outlives a harness and has to be cleared on both sides of a test.
class Adaptations : public ::testing::Test {
 protected:
  void SetUp() override {
    VehicleSettings::reset();
    make();
  }
  void TearDown() override {
    // The engine goes first, so no live vehicle is left to read the settings while they are reset.
    h_.reset();
    VehicleSettings::reset();
  }
  // Tests call this again to give each case of a loop its own engine. `before` runs after the
  // components and hooks are in place and ahead of the scene that load() brings in, so it suits
  // settings that vehicles read as they start.
  void make(std::function<void(eng::Engine&)> before = {}) {
    // Assigning alone would build the new harness while the old one still lived; this reset makes
    // sure only one engine exists at a time.
    h_.reset();
    h_ = std::make_unique<test::Harness>(vt::vehicleOptions([before](eng::Engine& e) {
      vehiclekit::registerVehicleUiComponents(e.registry());
      game::registerComponents(e.registry());
      game::installVehicleAdaptations(e);
      if (before) before(e);
    }));
  }
  // A failed load shows the last log line as its reason; that line is read only on failure.
  void load(const std::vector<std::string>& objects) {
    ASSERT_TRUE(h_->loadJson("GamePlay", vt::scene(objects))) << h_->log().lines().back();
  }
  // The name must belong to a loaded object with a VehicleController, since the result is
  // dereferenced unchecked.
  VehicleController& car(const std::string& name = "Car") {
    return *h_->component<VehicleController>(name);
  }
  // The flags come in the controller's wheel order, which is the order the expected lists are
  // written in: front left, front right, rear left, rear right.
  std::vector<bool> parked(const std::string& name = "Car") {
    std::vector<bool> flags;
    for (VehicleWheel* w : car(name).wheels()) flags.push_back(w->isParked);
    return flags;
  }
  test::Harness& h() { return *h_; }

  std::unique_ptr<test::Harness> h_;
};

using Flags = std::vector<bool>;

TEST_F(Adaptations, AWheelIsParkedWhileItRestsOnAnObjectNamedExactlyBase) {
  struct Case {
    const char* pad;
    float padZ, padLength;
    Flags expected;  // FL, FR, RL, RR
  };
  // The three near misses differ from "Base" in one way each: letter case, a trailing space and a
  // longer name. A comparison that ignored case, trimmed or matched a prefix would fail on one of
  // them.
  const Case cases[] = {
      {"Base", 0, 9, {true, true, true, true}},
      {"base", 0, 9, {false, false, false, false}},
      {"Base ", 0, 9, {false, false, false, false}},
      {"BaseRoad", 0, 9, {false, false, false, false}},
      // Half on the base: the front axle stands on it, the rear one on the road.
      {"Base", 1.3f, 1.5f, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.pad + "\" at z " + std::to_string(c.padZ));
    make();
    load({vt::ground(), vt::pad(c.pad, 0, c.padZ, 6, c.padLength), vt::car("sedan", "Car")});
    h().stepSeconds(1);
    // An airborne wheel keeps its old flag, so the cases that expect false mean something only
    // once every wheel is known to touch the ground.
    for (VehicleWheel* w : car().wheels()) ASSERT_TRUE(w->grounded()) << w->gameObject().name();
    EXPECT_EQ(parked(), c.expected);
  }
}

TEST_F(Adaptations, AWheelInTheAirKeepsItsFlagUntilItLands) {
  load({vt::ground(), vt::pad("Base", 0, 0), vt::car("sedan", "Car")});
  h().stepSeconds(1);
  ASSERT_EQ(parked(), Flags(4, true));

  // Lifted off the base and dropped beside it: parked all the way down, not once it lands.
  car().teleport({20, 6, 0}, glm::quat(1, 0, 0, 0));
  h().step(5);
  // With no wheel touching anything, the flags checked next can only have been kept, not set again
  // by the base.
  for (VehicleWheel* w : car().wheels()) ASSERT_FALSE(w->grounded());
  EXPECT_EQ(parked(), Flags(4, true));
  ASSERT_TRUE(h().stepUntil([&] { return car().wheels()[0]->grounded(); }, 200));
  // The wait above watches the first wheel only; this half second lets the other three land too.
  h().stepSeconds(0.5f);
  EXPECT_EQ(parked(), Flags(4, false));
}

TEST_F(Adaptations, TheRuleLeavesTheFlagAloneWhileTheVehicleIsDisabled) {
  load({vt::ground(), vt::car("sedan", "Car")});
  h().stepSeconds(1);
  VehicleWheel& wheel = *car().wheels()[0];
  ASSERT_TRUE(wheel.grounded());
  ASSERT_EQ(wheel.contactObject()->name(), "Ground");

  // Set by hand to the opposite of what resting on "Ground" gives, so an update that takes effect
  // is visible.
  wheel.isParked = true;
  // No frame is stepped from here on, so both direct calls see the same wheel and contact, and
  // only the vehicle's enabled state differs between them.
  car().setEnabled(false);
  game::updateWheelParking(wheel);
  EXPECT_TRUE(wheel.isParked) << "a disabled vehicle's wheel does nothing";
  car().setEnabled(true);
  game::updateWheelParking(wheel);
  EXPECT_FALSE(wheel.isParked) << "grounded on Ground";
}

// The exact count pins the rule down: 10 steps with 2 wheels give 20 lines, while logging on entry
// alone would give none after the clear and logging for all four wheels would give 40.
TEST_F(Adaptations, WheelsInATriggerLogItsNameEveryPhysicsStep) {
  load({vt::ground(), vt::car("sedan", "Car"),
        R"({"name": "Zone", "position": [0, 0.5, 1.3], "components": [
            {"type": "BoxCollider", "fields": {"size": [4, 1, 1], "isTrigger": true}}]})"});
  h().step();
  ASSERT_TRUE(car().shiftToPark());  // standing in the zone rather than creeping out of it
  h().stepSeconds(1);
  h().log().clear();
  h().step(10);  // one physics step a frame
  // The front wheels stand in the zone: two lines a step.
  EXPECT_EQ(h().log().count("Wheel trigger = Zone"), 20);

  h().object("Zone")->transform().setPosition({0, 0.5f, 30});
  // Two frames let the physics take in the zone's new place; the clear that follows drops anything
  // still logged during them.
  h().step(2);
  h().log().clear();
  h().step(10);
  EXPECT_EQ(h().log().count("Wheel trigger = Zone"), 0) << "nothing once it has left";
}

TEST_F(Adaptations, TheCollisionHookLogsTheOtherObjectsName) {
  load({vt::ground(), vt::car("sedan", "Car")});
  h().step();
  const vehiclekit::VehicleHooks* hooks = vehiclekit::vehicleHooks(h().engine());
  ASSERT_TRUE(hooks && hooks->onWheelCollisionStay);
  h().log().clear();
  // The hook is called directly with no frame stepped after the clear, so the whole log can be
  // compared and must hold this one line.
  hooks->onWheelCollisionStay(*car().wheels()[1], *h().object("Ground"));
  EXPECT_EQ(h().log().lines(), std::vector<std::string>{"Wheel collision = Ground"});
}

std::string controlsAndDashboard() {
  return R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Controls", "components": [{"type": "MobileButtons"}]},
      {"name": "Dash", "components": [{"type": "DashboardInputs"}]}]})";
}

// The two links are checked apart because they follow different rules: with the keyboard
// controller the car still registers with the dashboard but leaves the on-screen buttons without a
// vehicle.
TEST_F(Adaptations, OnlyThePlayersVehicleAttachesToTheControlsAndTheDashboard) {
  struct Case {
    const char* name;
    vehiclekit::ControllerType type;
    bool attached, registered;
  };
  const Case cases[] = {{"mobile", vehiclekit::ControllerType::Mobile, true, true},
                        {"keyboard", vehiclekit::ControllerType::Keyboard, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This has to come before make(), whose callback writes the controller type; a reset after it
    // would wipe the case's choice.
    VehicleSettings::reset();
    make([&](eng::Engine& e) { VehicleSettings::instance(e).controllerType = c.type; });
    // The AI and showcase vehicles come after the player's, so they would win if they attached.
    load({vt::ground(), controlsAndDashboard(), vt::car("sedan", "Car"),
          vt::car("suv", "Ai", 6, 0.8f, 0, R"("aiDriven": true)"),
          vt::car("hatchback", "Show", -6, 0.8f, 0, R"("isMainMenu": true)")});
    h().step();
    auto* controls = h().component<vehiclekit::MobileButtons>("Canvas/Controls");
    auto* dash = h().component<DashboardInputs>("Canvas/Dash");
    EXPECT_EQ(controls->vehicle(), c.attached ? &car() : nullptr);
    EXPECT_EQ(dash->currentCarController.get(), c.registered ? &car() : nullptr);

    // Switched off and on again, the showcase still does not take over.
    h().object("Show")->setActive(false);
    h().object("Show")->setActive(true);
    // Checked without stepping a frame, and against the player's car in both cases, since both
    // register it.
    EXPECT_EQ(dash->currentCarController.get(), &car());
  }
}

// With no player's car in the scene, nothing can cover up a wrong attachment by replacing it
// later.
TEST_F(Adaptations, AnAiOrShowcaseVehicleAloneAttachesToNothing) {
  load({vt::ground(), controlsAndDashboard(),
        vt::car("suv", "Ai", 6, 0.8f, 0, R"("aiDriven": true)"),
        vt::car("hatchback", "Show", -6, 0.8f, 0, R"("isMainMenu": true)")});
  h().step();
  EXPECT_EQ(h().component<vehiclekit::MobileButtons>("Canvas/Controls")->vehicle(), nullptr);
  EXPECT_EQ(h().component<DashboardInputs>("Canvas/Dash")->currentCarController.get(), nullptr);
}

TEST_F(Adaptations, VehicleSoundsAreSilentUnlessSoundIsExactlyOne) {
  struct Case {
    float sound;
    bool audible;
  };
  // 0.5 rules out a test for "not zero", and 1.0001 rules out both "at least one" and a comparison
  // with a tolerance.
  for (Case c : {Case{0.f, false}, Case{0.5f, false}, Case{1.0001f, false}, Case{1.f, true}}) {
    SCOPED_TRACE(c.sound);
    make();
    // Stored before the scene loads, so the sounds meet this value from their first update.
    h().prefs().setFloat(game::keys::kSound, c.sound);
    load({vt::ground(), vt::car("sedan", "Car")});
    h().step(5);
    auto* sounds = h().component<vehiclekit::VehicleSounds>("Car");
    eng::AudioSource* engineOn = sounds->source(vehiclekit::VehicleSounds::Slot::EngineOn);
    ASSERT_NE(engineOn, nullptr);
    EXPECT_EQ(engineOn->volume() > 0.f, c.audible);
    for (int i = 0; i < sounds->skidCount(); ++i)
      EXPECT_EQ(sounds->skidSource(i)->volume(), 0.f) << "skid sources start silent";
  }
}

// The same source pointer is used throughout, so the volume must change on the existing source,
// within one frame in either direction.
TEST_F(Adaptations, SwitchingSoundOnIsHeardAtTheNextUpdateWithoutARestart) {
  h().prefs().setFloat(game::keys::kSound, 0.f);
  load({vt::ground(), vt::car("sedan", "Car")});
  h().step(5);
  eng::AudioSource* engineOn = h().component<vehiclekit::VehicleSounds>("Car")->source(
      vehiclekit::VehicleSounds::Slot::EngineOn);
  ASSERT_EQ(engineOn->volume(), 0.f);
  h().prefs().setFloat(game::keys::kSound, 1.f);
  h().step();
  EXPECT_GT(engineOn->volume(), 0.f);
  h().prefs().setFloat(game::keys::kSound, 0.f);
  h().step();
  EXPECT_EQ(engineOn->volume(), 0.f);
}

// A crash shakes the player's hands through the pads, as hard as it sounds; a tap does not reach
// the threshold, and an AI or showcase car's crash is none of the player's.
TEST_F(Adaptations, EveryCarOfThePlayerThatCrashesAsksThePadsToRumble) {
  struct Case {
    const char* who;
    const char* fields;
    float speed;  // m/s into the wall
    bool rumbles;
  };
  const Case cases[] = {{"player", "", 12.f, true},
                        {"player tapping", "", 0.2f, false},
                        {"AI", R"("aiDriven": true)", 12.f, false},
                        {"showcase", R"("isMainMenu": true)", 12.f, false}};
  // Every prefab runs all four cases, so the rumble cannot depend on one body's shape or weight.
  for (const std::string& prefab : vt::prefabNames())
    for (const Case& c : cases) {
      SCOPED_TRACE(prefab + ", " + c.who);
      make();
      load({vt::ground(), vt::car(prefab, "Car", 0, 0.8f, 0, c.fields),
            R"({"name": "Wall", "position": [0, 1, 5], "components": [
                {"type": "BoxCollider", "fields": {"size": [10, 2, 1]}}]})"});
      h().stepSeconds(0.5f);
      // Discards whatever settling on the springs may have requested, leaving only the crash to be
      // measured.
      h().host().input().takeRumble();
      // The speed is given at once instead of being driven up to. The wall is 1 deep around z 5,
      // so its near face is at z 4.5, and at 12 m/s even that full distance takes under 0.4 s.
      car().rigidbody()->setVelocity(car().transform().forward() * c.speed);
      // Keeps the strongest request of the 60 frames, since the frame of the impact is not known
      // in advance. If none comes it stays as constructed, which the check on `seconds` reads as
      // no rumble.
      eng::RumbleRequest strongest;
      for (int frame = 0; frame < 60; ++frame) {
        h().step();
        const eng::RumbleRequest r = h().host().input().takeRumble();
        if (r.strength > strongest.strength) strongest = r;
      }
      EXPECT_EQ(strongest.seconds > 0.f, c.rumbles);
      if (c.rumbles) {
        EXPECT_GT(strongest.strength, 0.3f) << "12 m/s into a wall is a crash";
        EXPECT_LE(strongest.strength, 1.f);
      }
    }
}

TEST_F(Adaptations, TheChaseCameraFollowsTheGaragesChoice) {
  // Two different choices show that the target follows the stored index: 0 gives "Car0" and 2
  // gives "Car2", so a camera fixed on the first or the last entry would fail one of them.
  for (int chosen : {0, 2}) {
    SCOPED_TRACE(chosen);
    make();
    // Stored before the load so that the camera finds the choice when it picks its target from
    // `cars`.
    h().prefs().setInt(game::keys::kPlayerCarSelected, chosen);
    load({vt::ground(), vt::car("sedan", "Car0", 0), vt::car("suv", "Car1", 8),
          vt::car("pickup", "Car2", 16),
          R"({"name": "Chase", "components": [{"type": "ChaseCamera",
              "fields": {"cars": ["Car0", "Car1", "Car2"]}}]})"});
    h().step();
    EXPECT_EQ(h().component<vehiclekit::ChaseCamera>("Chase")->target(),
              h().object("Car" + std::to_string(chosen)));
  }
}

}  // namespace
