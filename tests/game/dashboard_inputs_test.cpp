// The fuel and engine-heat dashboard on a real vehicle: registration, fuel drain and its jump,
// refuelling caps, the temperature jump, heating and cooling, the needles, the copied driving
// states, the vehicles it ignores, the no-interface switch-off, and the package's display of it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/gameplay/dashboard_inputs.h"
#include "game/install.h"
#include "game/support/floating_car.h"
#include "game/vehicle/ui_dashboard_button.h"
#include "game/vehicle/vehicle_adaptations.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"
#include "support/harness.h"
#include "vehiclekit/dashboard_display.h"

namespace {

using test::floatingCar;
using vehiclekit::VehicleController;
using vehiclekit::VehicleSettings;

// Steps a real engine frame by frame over a small JSON scene, a floating car beside a canvas, and
// checks what the dashboard reads from the car and draws. The two builders below write the scene
// text, the fixture loads it into a fresh harness, and its accessors look components up by path. A
// test sets the car's controls or writes a dashboard value directly, runs one or more frames so
// the dashboard can react, then compares fields, needle angles or lamp colours. load() has to run
// before the accessors, since they dereference what the scene created.
std::string needle(const std::string& name) {
  return R"({"name": ")" + name +
         R"(", "components": [{"type": "RectTransform"}, {"type": "Image"}],
             "children": [{"name": "B0", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                          {"name": "B1", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]})";
}

// Both arguments are pasted in as raw JSON. `cars` must hold at least one object, because a comma
// follows it, and `dashFields` must bring its own leading comma, because it follows the last
// field. The needle test relies on the values here: temp 90 puts its needle at -90 degrees, and
// rotationSpeed 1.5 is the factor on KMH.
std::string dashboardScene(const std::string& cars, const std::string& dashFields = "") {
  return R"({"objects": [)" + cars + R"(,
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Dash", "components": [{"type": "DashboardInputs", "fields": {
         "rotationSpeed": 1.5, "temp": 90,
         "RPMNeedle": "Canvas/Needles/RPM", "KMHNeedle": "Canvas/Needles/KMH",
         "BoostNeedle": "Canvas/Needles/Boost", "NoSNeedle": "Canvas/Needles/NoS",
         "fuelNeedle": "Canvas/Needles/Fuel", "tempNeedle": "Canvas/Needles/Temp",
         "turboGauge": "Canvas/Turbo", "NOSGauge": "Canvas/NOS")" +
         dashFields + R"(}}]},
      {"name": "Needles", "children": [)" +
         needle("RPM") + "," + needle("KMH") + "," + needle("Boost") + "," + needle("NoS") + "," +
         needle("Fuel") + "," + needle("Temp") + R"(]},
      {"name": "Turbo"}, {"name": "NOS"},
      {"name": "AbsButton", "components": [{"type": "RectTransform"}, {"type": "Image"},
         {"type": "UIDashboardButton", "fields": {"_buttonType": 1}}]},
      {"name": "Display", "components": [{"type": "DashboardDisplay", "fields": {
         "needles": ["Canvas/Needles/Fuel"], "beadSpacing": 10,
         "gearText": "Canvas/Display/Gear", "speedText": "Canvas/Display/Speed",
         "headlightLamp": "Canvas/Display/Head", "leftIndicatorLamp": "Canvas/Display/Left",
         "parkLamp": "Canvas/Display/Park"}}],
       "children": [
         {"name": "Gear", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
         {"name": "Speed", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
         {"name": "Head", "components": [{"type": "RectTransform"},
            {"type": "Image", "fields": {"color": [0.2, 0.6, 1, 1]}}]},
         {"name": "Left", "components": [{"type": "RectTransform"},
            {"type": "Image", "fields": {"color": [0, 1, 0, 1]}}]},
         {"name": "Park", "components": [{"type": "RectTransform"},
            {"type": "Image", "fields": {"color": [1, 0, 0, 1]}}]}]}
    ]}]})";
}

// Angles read back from a transform are in [0, 360).
float wrapped(float degrees) {
  // fmod keeps the sign of its argument, so -450 gives -90, which the next line turns into 270.
  float w = std::fmod(degrees, 360.f);
  return w < 0.f ? w + 360.f : w;
}

// Takes the shorter way round the circle: 359 and 1 differ by 358, so the result is 2. A plain
// difference would fail for needles near zero, where -0.01 reads back as 359.99.
float angleBetween(float a, float b) {
  float d = std::fabs(wrapped(a) - wrapped(b));
  return std::min(d, 360.f - d);
}

class Dashboard : public ::testing::Test {
 protected:
  // The settings are reset before the harness is built, so a test starts from the defaults and may
  // still change them before it calls load().
  void SetUp() override {
    VehicleSettings::reset();
    test::HarnessOptions options;
    options.setup = [](eng::Engine& e) {
      auto& r = e.registry();
      // Render components are registered only if the registry lacks them; the other registrations
      // run once for each harness.
      if (!r.find("MeshRenderer")) eng::registerRenderComponents(r);
      vehiclekit::registerVehicleComponents(r);
      vehiclekit::registerVehicleUiComponents(r);
      game::registerComponents(r);
      game::installVehicleAdaptations(e);
    };
    h_ = std::make_unique<test::Harness>(options);
  }
  void TearDown() override {
    // The engine goes first, so the settings are reset only once nothing in the harness can still
    // use them.
    h_.reset();
    VehicleSettings::reset();
  }

  // Includes the first frame, so by the time it returns the car has registered and the dashboard
  // has read it once. Tests that need a setting in place for that frame must make it before this
  // call.
  void load(const std::string& cars = floatingCar("Car", 0), const std::string& dashFields = "") {
    ASSERT_TRUE(h_->loadJson("GamePlay", dashboardScene(cars, dashFields)));
    h_->step();
  }
  DashboardInputs& dash() { return *h_->component<DashboardInputs>("Canvas/Dash"); }
  VehicleController& car(const std::string& path = "Car") {
    return *h_->component<VehicleController>(path);
  }
  float needleZ(const std::string& name) {
    return h_->object("Canvas/Needles/" + name)->transform().localEulerAngles().z;
  }
  void step(int frames = 1) { h_->step(frames); }

  std::unique_ptr<test::Harness> h_;
};

TEST_F(Dashboard, ThePlayersVehicleRegistersAndBringsItsStartingFuel) {
  load(floatingCar("Car", 0, R"(, "busFuel": 640)"));
  EXPECT_EQ(dash().currentCarController.get(), &car());
  EXPECT_NEAR(dash().fuel, 640.f, 0.1f) << "one idle frame of drain at most";
}

TEST_F(Dashboard, AShowcaseOrAiVehicleEnabledLaterDoesNotReplaceThePlayers) {
  for (const char* flag : {R"(, "isMainMenu": true)", R"(, "aiDriven": true)"}) {
    SCOPED_TRACE(flag);
    std::string other = floatingCar("Other", 10, flag);
    // Index 1 is just past the opening brace, so the car's own text gains an "active" field.
    // Starting inactive makes the vehicle enable itself after the player's has registered, which
    // is the order under test.
    other.insert(1, R"("active": false, )");
    load(floatingCar("Car", 0) + "," + other);
    h_->object("Other")->setActive(true);
    step();
    EXPECT_EQ(dash().currentCarController.get(), &car());
  }
}

TEST_F(Dashboard, FullThrottleDrainsATankOf1000To50InAbout270SecondsThenItReads5) {
  load();
  car().setInput(1, 0, 0, 0);
  // The limit of 20000 frames is 400 s at 0.02 s a frame, well above the 267 s needed.
  ASSERT_TRUE(h_->stepUntil([&] { return dash().fuel <= 60.f; }, 20000));
  // 3.52 per second at full throttle: 940 used in 267 s.
  EXPECT_NEAR(h_->engine().time().time(), 267.0, 0.5);
  float seen = dash().fuel;
  // Checks the reading at the end of each frame: none may lie between 10 and 50. `seen` keeps the
  // last one at 50 or more.
  while (dash().fuel > 5.f) {
    step();
    EXPECT_FALSE(dash().fuel > 10.f && dash().fuel < 50.f) << "a frame ended at " << dash().fuel;
    if (dash().fuel >= 50.f) seen = dash().fuel;
  }
  // Exact equality holds only because the jump comes after the frame's drain; the other way round
  // the frame would end at about 4.93.
  EXPECT_EQ(dash().fuel, 5.f);
  // A full-throttle frame drains 3.52 * 0.02 = 0.07, so the last reading before the jump is less
  // than that above 50.
  EXPECT_NEAR(seen, 50.f, 0.08f) << "the last reading before the jump";
  EXPECT_NEAR(h_->engine().time().time(), 269.9, 0.5);
  // Fifty frames are one second, about 3.52 units. The lower bound allows a fifth more.
  step(50);
  EXPECT_LT(dash().fuel, 5.f) << "below the jump it drains on without a floor";
  EXPECT_GT(dash().fuel, 5.f - 1.2f * 3.52f);
}

TEST_F(Dashboard, IdleDrainsAThirdOfAUnitPerSecond) {
  load();
  const float before = dash().fuel;
  // Ten seconds at 0.32 per second make 3.2, or 0.0064 for each of the 500 frames.
  h_->stepSeconds(10.f);
  EXPECT_NEAR(before - dash().fuel, 3.2f, 0.01f);
}

// `after` is the tank right after the call, `nextFrame` what the next update leaves. 5 + 30 = 35
// falls between 10 and 50, so the jump pulls it back to 5, while 5 + 46 = 51 clears the band. 500
// + 900 is cut to 1000.
TEST_F(Dashboard, RefuellingIsCappedAt1000AndOnlySticksAt50OrMore) {
  struct Case {
    const char* op;
    float fuel, amount, after, nextFrame;
  };
  const Case cases[] = {
      {"FuelStationRefuelTankAmount", 5, 30, 35, 5},
      {"RewardedVideoRefil", 5, 30, 35, 5},
      {"FuelStationRefuelTankAmount", 500, 900, 1000, 1000},
      {"RewardedVideoRefil", 500, 900, 1000, 1000},
      {"RewardedVideoRefil", 5, 46, 51, 51},
  };
  load();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.fuel) + "+" + std::to_string(c.amount));
    dash().fuel = c.fuel;
    ASSERT_TRUE(h_->call("Canvas/Dash", "DashboardInputs", c.op, c.amount));
    EXPECT_EQ(dash().fuel, c.after);
    step();
    EXPECT_NEAR(dash().fuel, c.nextFrame, 0.01f) << "one idle frame drains 0.0064";
  }
}

TEST_F(Dashboard, TemperatureStrictlyBetween160And180JumpsTo185) {
  struct Case {
    float temp, next;
  };
  load();
  // 160.01 and 179.99 sit just inside the band; 160 and 180 are its bounds and stay. 185 must stay
  // too, or the jump would not settle.
  for (Case c : {Case{170, 185}, Case{160.01f, 185}, Case{179.99f, 185}, Case{160, 160},
                 Case{180, 180}, Case{185, 185}, Case{20, 20}}) {
    SCOPED_TRACE(c.temp);
    dash().temp = c.temp;
    step();
    EXPECT_EQ(dash().temp, c.next);
    // The needle already shows the value after the jump. -185 reads back as 175, hence the
    // comparison on the circle.
    EXPECT_NEAR(angleBetween(needleZ("Temp"), -c.next), 0.f, 0.01f);
  }
}

TEST_F(Dashboard, HeatingAndCoolingFollowGameTimeWithinTheirLimits) {
  struct Case {
    const char* op;
    float temp, after;
  };
  load();  // each frame is 0.02 s
  // Heating adds 1 per second and cooling takes 2, so a call moves 0.02 or 0.04. The limit is
  // tested before the change, not clamped after it: 179.99 passes 180 and ends at 180.01, and
  // 20.01 drops to 19.97, but 180 and 20 themselves do not move.
  for (Case c : {Case{"HeatUp", 100, 100.02f}, Case{"HeatUp", 179.99f, 180.01f},
                 Case{"HeatUp", 180, 180}, Case{"CoolDown", 185, 184.96f},
                 Case{"CoolDown", 20.01f, 19.97f}, Case{"CoolDown", 20, 20}}) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.temp));
    dash().temp = c.temp;
    ASSERT_TRUE(h_->call("Canvas/Dash", "DashboardInputs", c.op));
    EXPECT_NEAR(dash().temp, c.after, 1e-4f);
  }
  // Cooling once from just above 180 takes it into the jump band: back to 185 the next frame.
  dash().temp = 180.01f;
  // 180.01 - 0.04 = 179.97, inside the band.
  dash().CoolDown();
  step();
  EXPECT_EQ(dash().temp, 185.f);
}

TEST_F(Dashboard, PausedPlayNeitherDrainsNorHeats) {
  load();
  car().setInput(1, 0, 0, 0);
  step();
  h_->engine().time().setTimeScale(0.f);
  step();  // the first frame at scale 0 still carries no scaled time
  const float fuel = dash().fuel;
  // 100 is away from both limits and the jump band, so only the zero frame time can keep HeatUp
  // and CoolDown from changing it.
  dash().temp = 100;
  step(20);
  dash().HeatUp();
  dash().CoolDown();
  EXPECT_EQ(dash().fuel, fuel);
  EXPECT_EQ(dash().temp, 100.f);

  // With no drain, the bounds of the jump bands themselves can be held: 50 and 10 stay.
  for (float edge : {50.f, 10.f}) {
    // In running play one idle frame would take 50 to 49.9936 and so into the jump.
    dash().fuel = edge;
    step();
    EXPECT_EQ(dash().fuel, edge);
  }
  dash().fuel = 49.9f;
  step();
  EXPECT_EQ(dash().fuel, 5.f) << "the jump itself still applies while paused";
}

TEST_F(Dashboard, NeedlesTurnAboutZFromTheValuesOfTheFrame) {
  load();
  // A y angle set beforehand shows whether the dashboard writes the whole rotation or only z.
  h_->object("Canvas/Needles/Fuel")->transform().setLocalEulerAngles({0, 30, 0});
  car().setInput(1, 0, 0, 0);
  step(30);  // the engine revs up with no load
  // Above 1000 the needle must be more than 20 degrees from rest, so the next check cannot pass on
  // a needle that never moved.
  ASSERT_GT(dash().RPM, 1000.f);
  EXPECT_NEAR(angleBetween(needleZ("RPM"), -(dash().RPM / 50.f)), 0.f, 0.01f);
  EXPECT_NEAR(angleBetween(needleZ("KMH"), -(dash().KMH * 1.5f)), 0.f, 0.01f);
  // Fuel turns the positive way, unlike the other five needles.
  EXPECT_NEAR(angleBetween(needleZ("Fuel"), dash().fuel / 7.f), 0.f, 0.01f);
  EXPECT_NEAR(angleBetween(needleZ("Temp"), -90.f), 0.f, 0.01f);
  // A boost of 30 is the full sweep of 270 degrees; 15 would give -135.
  EXPECT_NEAR(angleBetween(needleZ("Boost"), -(car().turboBoost() / 30.f * 270.f)), 0.f, 0.01f);
  EXPECT_NEAR(angleBetween(needleZ("NoS"), -(car().boostAmount() / 100.f * 270.f)), 0.f, 0.01f);
  EXPECT_NEAR(h_->object("Canvas/Needles/Fuel")->transform().localEulerAngles().y, 30.f, 0.01f)
      << "x and y stay as they were";
}

TEST_F(Dashboard, DrivingStatesAreCopiedEachFrame) {
  load();
  EXPECT_EQ(dash().direction, 1);
  car().setLowBeam(true);
  car().setIndicators(vehiclekit::IndicatorMode::Left);
  // Park follows the third input and needs more than 0.1: 1 sets it here, 0.05 clears it below.
  car().setInput(0, 0, 1, 0);
  step(2);
  EXPECT_TRUE(dash().Headlights);
  EXPECT_TRUE(dash().Park);
  EXPECT_EQ(dash().indicators, vehiclekit::IndicatorMode::Left);
  EXPECT_EQ(h_->object("Canvas/Turbo")->activeSelf(), car().hasTurbo());
  EXPECT_EQ(h_->object("Canvas/NOS")->activeSelf(), car().hasBoost());

  car().setLowBeam(false);
  car().setHighBeam(true);
  car().setInput(0, 0, 0.05f, 0);
  car().setSemiAutomatic(true);
  car().startGearChange(-1);
  bool sawChange = false;
  // NGear is false again once the change ends, so the predicate has to record it on the way.
  ASSERT_TRUE(h_->stepUntil(
      [&] {
        sawChange = sawChange || dash().NGear;
        return dash().Gear == -1.f && !dash().NGear;
      },
      200));
  EXPECT_TRUE(sawChange) << "NGear shows the change in progress";
  EXPECT_EQ(dash().direction, -1);
  EXPECT_TRUE(dash().Headlights) << "high beam alone counts";
  EXPECT_FALSE(dash().Park) << "0.05 is not above 0.1";
}

TEST_F(Dashboard, AnAiDrivenOrUncontrollableVehicleChangesNothing) {
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c == 0 ? "AI-driven" : "cannot be controlled");
    // Reloading gives the second case a fresh car, without the first one's AI flag.
    load();
    car().setInput(1, 0, 0, 0);
    // Ten frames of throttle move the readings first, so that a frozen value differs from a
    // starting one.
    step(10);
    c == 0 ? car().setAiDriven(true) : car().setCanControl(false);
    const float fuel = dash().fuel, rpm = dash().RPM, rpmNeedle = needleZ("RPM");
    // On a vehicle the dashboard follows, 170 would become 185 within one frame.
    dash().temp = 170;
    car().setLowBeam(true);
    step(10);
    EXPECT_EQ(dash().fuel, fuel);
    EXPECT_EQ(dash().RPM, rpm);
    EXPECT_EQ(dash().temp, 170.f) << "not even the temperature jump";
    EXPECT_FALSE(dash().Headlights);
    EXPECT_EQ(needleZ("RPM"), rpmNeedle);
  }
}

TEST_F(Dashboard, WithNoInterfaceTheDashboardSwitchesItselfOffOnItsFirstFrame) {
  // Must come before load(), whose single step is the frame in which the dashboard decides.
  VehicleSettings::instance(h_->engine()).interfaceType = vehiclekit::InterfaceType::None;
  load();
  EXPECT_FALSE(h_->object("Canvas/Dash")->activeSelf());
  EXPECT_FALSE(dash().enabled());
}

TEST_F(Dashboard, GettingAVehicleRefreshesTheDashboardButtons) {
  load();
  auto* image = h_->component<eng::Image>("Canvas/AbsButton");
  // At enable the vehicle was not built yet, so its assist read as off.
  image->setColor({0.25f, 0.25f, 0.25f, 1.f});
  // No frame is stepped after this call, so the button has to be repainted within it. The grey set
  // above makes the repaint visible.
  dash().GetVehicle(&car());
  EXPECT_EQ(image->color(), (eng::Color{1, 1, 1, 1})) << "ABS is on by default";
}

TEST_F(Dashboard, TheDisplayShowsTheGearSpeedLampsAndNeedleBeads) {
  load();
  car().setLowBeam(true);
  car().setInput(0, 0, 1, 0);
  step(2);
  auto& display = *h_->component<vehiclekit::DashboardDisplay>("Canvas/Display");
  EXPECT_EQ(h_->component<eng::Text>("Canvas/Display/Gear")->text(), "1");
  EXPECT_EQ(h_->component<eng::Text>("Canvas/Display/Speed")->text(), "0");
  // A lit lamp shows the colour its image has in the scene; an unlit one shows dimColor.
  EXPECT_EQ(h_->component<eng::Image>("Canvas/Display/Head")->color(),
            (eng::Color{0.2f, 0.6f, 1, 1}));
  EXPECT_EQ(h_->component<eng::Image>("Canvas/Display/Park")->color(), (eng::Color{1, 0, 0, 1}));
  EXPECT_EQ(h_->component<eng::Image>("Canvas/Display/Left")->color(), display.dimColor);

  // Full tank: the fuel needle is at 1000 / 7 = 142.9 degrees, plus the rest angle of 135, so the
  // beads run down and to the right of the centre, 10 units apart.
  const float a = glm::radians(dash().fuel / 7.f + 135.f);
  // B1 is the second bead, so it lies 2 * 10 = 20 units from the centre.
  auto* b1 = h_->component<eng::RectTransform>("Canvas/Needles/Fuel/B1");
  EXPECT_NEAR(b1->anchoredPosition().x, -20.f * std::sin(a), 0.01f);
  EXPECT_NEAR(b1->anchoredPosition().y, 20.f * std::cos(a), 0.01f);

  car().setIndicators(vehiclekit::IndicatorMode::Left);
  int lit = 0, dim = 0;
  for (int i = 0; i < 50; ++i) {  // one second: the lamp blinks
    step();
    (h_->component<eng::Image>("Canvas/Display/Left")->color() == display.dimColor ? dim : lit)++;
  }
  // Requiring more than 10 of the 50 frames for each state proves the blinking without fixing its
  // period.
  EXPECT_GT(lit, 10);
  EXPECT_GT(dim, 10);

  struct Case {
    vehiclekit::DashboardReadout r;
    const char* label;
  };
  // The label agrees with the gear buttons, which know P, R and D only: a change under way shows
  // the lever's side of it, leaving reverse for drive shows first.
  vehiclekit::DashboardReadout reverse, changing, leavingReverse, third, park;
  reverse.Gear = -1;
  reverse.lever = vehiclekit::GearSelector::Reverse;
  changing.NGear = true;
  // Gear is still -1, yet the label is "1": during a change the lever decides, not the gear.
  leavingReverse.Gear = -1;
  leavingReverse.NGear = true;
  // Forward gears count from 0, so 2 is labelled "3".
  third.Gear = 2;
  park.lever = vehiclekit::GearSelector::Park;
  for (const Case& c : {Case{reverse, "R"}, Case{changing, "1"}, Case{leavingReverse, "1"},
                        Case{third, "3"}, Case{park, "P"}})
    EXPECT_EQ(vehiclekit::DashboardDisplay::gearLabel(c.r), c.label);
}

}  // namespace
