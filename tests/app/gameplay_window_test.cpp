// The shipped gameplay scene played in a real window (run under xvfb-run; skipped without a
// display), with input as the window runtime feeds it: SDL key events, the buttons of a gamepad
// plugged into SDL, and mouse clicks and finger taps on the on-screen buttons. Pause and resume
// share Escape and Start, and each press works one of them, press after press. Park at speed is
// refused on every path a player has, for every car, and the park hint never shows while a car
// rolls through the bay. Several fingers drive at once, the hints follow the device used last,
// and a crash rumbles the pad.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game_run.h"
#include "app/window_driver.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/level_triggers.h"
#include "game/presentation/orbit_camera.h"
#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class GameplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    eng::setLogEcho(false);
  }
  void TearDown() override {
    pad_.reset();  // before the window, whose SDL it uses
    run_.reset();
  }

  /// Level 0 with garage car `car`, as --level 0 --car N start it, in a hidden window with a
  /// gamepad plugged in (one with rumble motors if asked). Empty when it runs; otherwise why the
  /// test is skipped (no window, no pad).
  std::string open(int car, bool rumblingPad = false) {
    pad_.reset();
    run_.reset();
    test::RunOptions o;
    o.window = true;
    o.level = 0;
    o.car = car;
    eng::LogCapture log;
    run_ = std::make_unique<test::GameRun>(data_ / ("run-" + std::to_string(++runs_)), o);
    if (!run_->window() || !run_->window()->ok()) return "no OpenGL window on this display";
    EXPECT_TRUE(run_->loaded());
    pad_ = std::make_unique<test::VirtualPad>(rumblingPad);
    if (!pad_->ok()) return std::string("SDL offers no virtual gamepad here: ") + SDL_GetError();
    EXPECT_TRUE(run_->until([&] { return log.contains("RENDER: gamepad"); }, 1.f))
        << "the window did not take the pad";
    return "";
  }
  test::GameRun& run() { return *run_; }
  test::WindowDriver& window() { return *run_->window(); }
  test::VirtualPad& pad() { return *pad_; }
  eng::Button& button(const std::string& path) {
    eng::GameObject* o = run().find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o->getComponent<eng::Button>();
  }
  float timeScale() { return run().engine().time().timeScale(); }

  test::TempDir data_{"curbline-gameplay-window"};
  int runs_ = 0;  ///< each run starts on a data folder of its own
  std::unique_ptr<test::GameRun> run_;
  std::unique_ptr<test::VirtualPad> pad_;
};

TEST_F(GameplayWindow, EscapeAndStartPauseAndResumeTenTimesEachWithOneClickAPress) {
  if (const std::string skip = open(0); !skip.empty()) GTEST_SKIP() << skip;
  int pauses = 0, resumes = 0;
  button("Canvas/Driving/Pause").onClick().addListener([&] { ++pauses; });
  button("Canvas/Pause/Box/Resume").onClick().addListener([&] { ++resumes; });
  const struct {
    const char* name;
    std::function<void()> press;
  } ways[] = {{"Escape", [&] { window().type(SDLK_ESCAPE); }},
              {"Start", [&] { pad().press(window(), SDL_CONTROLLER_BUTTON_START); }}};
  for (const auto& way : ways)
    for (int i = 1; i <= 10; ++i) {
      SCOPED_TRACE(std::string(way.name) + " pause " + std::to_string(i));
      way.press();
      run().frames(2);
      EXPECT_TRUE(run().shown("Canvas/Pause"));
      EXPECT_FALSE(run().shown("Canvas/Driving"));
      EXPECT_EQ(timeScale(), 0.f);
      EXPECT_EQ(pauses - resumes, 1)
          << "the press clicked " << pauses << " pauses and " << resumes << " resumes";
      way.press();
      run().frames(2);
      EXPECT_FALSE(run().shown("Canvas/Pause"));
      EXPECT_TRUE(run().shown("Canvas/Driving"));
      EXPECT_EQ(timeScale(), 1.f);
      EXPECT_EQ(pauses, resumes);
    }
  EXPECT_EQ(pauses, 20);
}

// What one roll through the level's bay showed.
struct Pass {
  bool pressedOnBay = false;   ///< every wheel was on the base when the press was made
  float kmhAtPress = 0.f;      ///< the car's speed then
  float kmhAfter = 0.f;        ///< and a few frames after the press went through
  bool stopHint = false;       ///< the hint to stop first showed after the press
  int parkHintFrames = 0;      ///< frames in which "SHIFT TO P" showed
  int greenFrames = 0;         ///< frames in which the bay was green
  bool ended = false;          ///< the level took an ending
  std::string gear, litAfter;  ///< the dashboard's gear and the lit gear button after the press
};

class ParkAtSpeed : public GameplayWindow {
 protected:
  vehiclekit::VehicleController& car() {
    auto* gm = run().engine().findObjectOfType<Managers::GameManager>();
    return *gm->car->getComponentInChildren<vehiclekit::VehicleController>();
  }
  const LevelData& level() { return *run().engine().findObjectOfType<LevelData>(); }
  bool allOnBase() {
    for (const vehiclekit::VehicleWheel* w : car().wheels())
      if (!w || !w->isParked) return false;
    return true;
  }
  float along() {
    return level().transform().inverseTransformPoint(car().transform().position()).z;
  }
  std::string lit() {
    std::string s;
    for (const char* n : {"DriveLit", "ReverseLit", "ParkLit"})
      if (run().shown(std::string("Canvas/Driving/Gears/") + n)) s += n;
    return s;
  }
  bool green() {
    auto* pad = run().engine().findObjectOfType<CheckCompletion>();
    auto* mesh = pad ? pad->getComponent<eng::MeshRenderer>() : nullptr;
    return mesh && mesh->material().color == eng::Color::green();
  }

  /// Rolls the car from the level's road (7 m before the bay, which spans level z 37.2 to 42.8)
  /// through the bay at `kmh`, in drive and off the pedals, and makes `press` once every wheel is
  /// on the base; the car is back at rest on the road afterwards.
  Pass roll(float kmh, const std::function<void()>& press = {}) {
    Pass p;
    const eng::Transform& frame = level().transform();
    car().teleport(frame.transformPoint({0.f, 0.9f, 30.f}), frame.rotation());
    EXPECT_TRUE(run().until([&] { return !run().shown("Canvas/Driving/Gears/StopHint"); }, 5.f));
    car().rigidbody()->setVelocity(car().transform().forward() * (kmh / 3.6f));
    const auto watch = [&] {
      p.parkHintFrames += run().shown("Canvas/Driving/Gears/ParkHint");
      p.greenFrames += green();
    };
    while (along() < 43.5f && car().speedKmh() > 1.f && !p.ended) {
      if (press && !p.pressedOnBay && allOnBase()) {
        p.pressedOnBay = true;
        p.kmhAtPress = car().speedKmh();
        press();
        watch();
        run().frames(2);
        p.kmhAfter = car().speedKmh();
        p.stopHint = run().shown("Canvas/Driving/Gears/StopHint");
        p.gear = run().text("Canvas/Driving/Dashboard/Gear");
        p.litAfter = lit();
      }
      run().frames();
      watch();
      p.ended = run().engine().findObjectOfType<Managers::GameManager>()->levelEnded();
    }
    car().teleport(frame.transformPoint({0.f, 0.9f, 30.f}), frame.rotation());
    run().frames(2);
    return p;
  }
};

// Coasting through the bay from 50 km/h, P on every path a player has: the keyboard, the pad's RB,
// the on-screen P button clicked and tapped. The shift is refused with a hint to stop first; the
// car rolls on in drive and the level goes on. Passing through at 18 km/h shows no park hint.
TEST_F(ParkAtSpeed, EveryCarRefusesParkOnEveryPathAndShowsNoParkHintRollingThrough) {
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE("car " + std::to_string(c));
    if (const std::string skip = open(c); !skip.empty()) GTEST_SKIP() << skip;
    const Pass through = roll(18.f);
    EXPECT_FALSE(through.ended);
    EXPECT_EQ(through.parkHintFrames, 0) << "SHIFT TO P while passing through at 18 km/h";
    EXPECT_EQ(through.greenFrames, 0);

    eng::GameObject* parkButton = run().find("Canvas/Driving/Gears/P");
    const struct {
      const char* name;
      std::function<void()> press;
    } paths[] = {{"P key", [&] { window().type(SDLK_p); }},
                 {"pad RB", [&] { pad().press(window(), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER); }},
                 {"mouse", [&] { window().click(parkButton); }},
                 {"finger", [&] { window().tap(parkButton); }}};
    for (const auto& path : paths) {
      SCOPED_TRACE(path.name);
      const Pass p = roll(50.f, path.press);
      ASSERT_TRUE(p.pressedOnBay) << "the car never had every wheel on the base";
      EXPECT_GT(p.kmhAtPress, 30.f);
      // Two frames of engine braking take off well under 1 km/h; a park would stop the car.
      EXPECT_GT(p.kmhAfter, p.kmhAtPress - 2.f) << "park stopped the car";
      EXPECT_FALSE(p.ended) << "park at speed took the level";
      EXPECT_TRUE(p.stopHint);
      EXPECT_TRUE(!p.gear.empty() && std::isdigit(static_cast<unsigned char>(p.gear[0])))
          << "the dashboard shows " << p.gear << ", not a forward gear";
      EXPECT_EQ(p.litAfter, "DriveLit");
      EXPECT_EQ(p.parkHintFrames, 0);
      EXPECT_EQ(p.greenFrames, 0);
    }
  }
}

}  // namespace

namespace {

// The player's car, the orbit view and fingers on the shipped driving screen.
class TouchDriving : public GameplayWindow {
 protected:
  vehiclekit::VehicleController& car() {
    auto* gm = run().engine().findObjectOfType<Managers::GameManager>();
    return *gm->car->getComponentInChildren<vehiclekit::VehicleController>();
  }
  void finger(Uint32 type, const std::string& path, SDL_FingerID id) {
    window().finger(type, run().find("Canvas/Driving/" + path), id);
  }
  /// A finger tap on a driving button, as a separate hand makes it while others hold on.
  void tap(const std::string& path, SDL_FingerID id) {
    finger(SDL_FINGERDOWN, path, id);
    run().frames(1);
    finger(SDL_FINGERUP, path, id);
    run().frames(2);
  }
  /// Turns the orbit view on and lets dragging turn it, by the buttons a player taps.
  CustomCamOrbit& orbitWithDragOn() {
    for (int i = 0; i < 3; ++i) tap("ViewButtons/Switch", 90 + i);  // chase, inside, top, orbit
    tap("ViewButtons/Rotate", 95);
    EXPECT_TRUE(run().shown("Views/Orbit"));
    return *run().find("Views/Orbit/Pivot")->getComponent<CustomCamOrbit>();
  }
};

// Three hands at once, press after press, for every car: one holds the gas, one the right arrow,
// and one drags the orbit view over the open road; a fourth taps reverse meanwhile. Only the
// dragging finger turns the view. A finger that slides off the gas onto the brake keeps the gas
// (each control keeps the finger that pressed it until it lifts, the wheel as the pedals).
TEST_F(TouchDriving, GasSteeringAndTheCameraDragWorkAtOnceForEveryCar) {
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE("car " + std::to_string(c));
    if (const std::string skip = open(c); !skip.empty()) GTEST_SKIP() << skip;
    CustomCamOrbit& orbit = orbitWithDragOn();
    int reverses = 0;
    button("Canvas/Driving/Gears/R").onClick().addListener([&] { ++reverses; });
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const SDL_FingerID gas = 10 * round, steer = gas + 1, view = gas + 2;
      finger(SDL_FINGERDOWN, "Controls/Throttle", gas);
      finger(SDL_FINGERDOWN, "Controls/Right", steer);
      test::WindowDriver::finger(SDL_FINGERDOWN, 0.5f, 0.3f, view);
      // The car takes its input at the next physics step.
      EXPECT_TRUE(run().until([&] { return car().throttleInput() == 1.f; }, 1.f));
      EXPECT_EQ(car().steerInput(), 1.f);
      test::WindowDriver::finger(SDL_FINGERMOTION, 0.6f, 0.3f, view);
      run().frames(1);
      EXPECT_GT(orbit.mouseX, 0.f) << "the open road's finger drags the view";
      finger(SDL_FINGERMOTION, "Controls/Left", steer);  // the steering thumb slides across
      run().frames(1);
      EXPECT_EQ(orbit.mouseX, 0.f) << "a control's finger drags nothing";
      run().frames(3);
      EXPECT_EQ(car().steerInput(), 1.f) << "still the arrow it went down on";

      tap("Gears/R", gas + 3);
      EXPECT_EQ(reverses, round);
      EXPECT_EQ(car().throttleInput(), 1.f) << "the tap took nothing from the others";

      finger(SDL_FINGERMOTION, "Controls/Brake", gas);
      run().frames(3);
      EXPECT_EQ(car().throttleInput(), 1.f);
      EXPECT_EQ(car().brakeInput(), 0.f);
      for (SDL_FingerID id : {gas, steer, view}) test::WindowDriver::finger(SDL_FINGERUP, 0, 0, id);
      EXPECT_TRUE(run().until([&] { return car().throttleInput() == 0.f; }, 1.f));
      EXPECT_EQ(car().steerInput(), 0.f);
    }
  }
}

// A pad's trigger and stick are analogue: every car takes them as they read from its first step
// on them, where the arrow keys, on or off, build up over the car's ramps. Both, twice.
TEST_F(TouchDriving, PadTriggerAndStickActAsTheyReadWhileTheKeysEaseIn) {
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE("car " + std::to_string(c));
    if (const std::string skip = open(c); !skip.empty()) GTEST_SKIP() << skip;
    const eng::Input& in = run().engine().input();
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // SDL reads a trigger from the joystick's whole axis: -32768 is released, 0 half pulled.
      pad().move(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
      pad().move(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
      pad().move(SDL_CONTROLLER_AXIS_LEFTX, -16384);
      ASSERT_TRUE(run().until([&] { return car().throttleInput() > 0.f; }, 1.f));
      EXPECT_GT(in.axis("Vertical"), 0.3f);
      EXPECT_LT(in.axis("Vertical"), 0.7f);
      // At once, to the resolution the car reads: 255ths of a pedal, 127ths of full lock.
      EXPECT_NEAR(car().throttleInput(), in.axis("Vertical"), 0.5f / 255) << "the trigger";
      EXPECT_NEAR(car().steerInput(), in.axis("Horizontal"), 0.5f / 127) << "the stick";
      pad().move(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
      pad().move(SDL_CONTROLLER_AXIS_LEFTX, 0);
      ASSERT_TRUE(run().until([&] { return car().throttleInput() == 0.f; }, 1.f));
      EXPECT_EQ(car().steerInput(), 0.f) << "the stick let go centres at once";

      test::WindowDriver::key(SDLK_UP, true);
      test::WindowDriver::key(SDLK_LEFT, true);
      ASSERT_TRUE(run().until([&] { return car().throttleInput() > 0.f; }, 1.f));
      EXPECT_LT(car().throttleInput(), 0.2f) << "the gas key eases in";
      EXPECT_GT(car().steerInput(), -0.5f) << "the arrow eases in";
      EXPECT_TRUE(run().until([&] { return car().throttleInput() == 1.f; }, 2.f));
      EXPECT_EQ(car().steerInput(), -1.f);
      test::WindowDriver::key(SDLK_UP, false);
      test::WindowDriver::key(SDLK_LEFT, false);
      ASSERT_TRUE(run().until([&] { return car().throttleInput() == 0.f; }, 1.f));
      EXPECT_TRUE(run().until([&] { return car().steerInput() == 0.f; }, 1.f));
    }
  }
}

// The wheel scheme: one finger turns the wheel about its centre while another holds the gas.
TEST_F(TouchDriving, TheWheelTurnsUnderOneFingerWhileAnotherHoldsTheGas) {
  if (const std::string skip = open(0); !skip.empty()) GTEST_SKIP() << skip;
  vehiclekit::MobileButtons::ChangeController(2);
  run().frames(1);
  ASSERT_TRUE(run().shown("Canvas/Driving/Controls/Wheel"));
  const SDL_Point centre = window().at(run().find("Canvas/Driving/Controls/Wheel"));
  const float w = float(window().window().width()), h = float(window().window().height());
  auto onWheel = [&](Uint32 type, float dx, float dy) {
    test::WindowDriver::finger(type, (float(centre.x) + dx) / w, (float(centre.y) + dy) / h, 2);
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    finger(SDL_FINGERDOWN, "Controls/Throttle", 1);
    onWheel(SDL_FINGERDOWN, 0, 60);  // the bottom of the wheel (SDL's y grows downwards)
    run().frames(1);
    onWheel(SDL_FINGERMOTION, -60, 0);  // a quarter turn clockwise
    EXPECT_TRUE(run().until([&] { return car().steerInput() > 0.2f; }, 1.f));
    // The gas button is on or off: held, it builds up to the full pedal.
    EXPECT_TRUE(run().until([&] { return car().throttleInput() == 1.f; }, 2.f));
    onWheel(SDL_FINGERUP, -60, 0);
    test::WindowDriver::finger(SDL_FINGERUP, 0, 0, 1);
    ASSERT_TRUE(run().until([&] { return car().steerInput() == 0.f; }, 2.f)) << "winds back";
    EXPECT_TRUE(run().until([&] { return car().throttleInput() == 0.f; }, 1.f));
  }
  vehiclekit::MobileButtons::ChangeController(0);
}

// The keys on the driving buttons name what the player's last device presses: key names after
// the keyboard, pad buttons after the pad, none after a finger.
TEST_F(TouchDriving, TheButtonHintsFollowTheDeviceUsedLast) {
  if (const std::string skip = open(0); !skip.empty()) GTEST_SKIP() << skip;
  const std::pair<const char*, const char*> hints[] = {{"Gears/D/Hint", "F"},
                                                       {"Gears/R/Hint", "R"},
                                                       {"Gears/P/Hint", "P"},
                                                       {"ViewButtons/Switch/Hint", "C"},
                                                       {"ViewButtons/Reset/Hint", "V"},
                                                       {"Pause/Hint", "Esc"},
                                                       {"Horn/Hint", "H"}};
  const std::pair<const char*, const char*> padHints[] = {{"Gears/D/Hint", "Y"},
                                                          {"Gears/R/Hint", "X"},
                                                          {"Gears/P/Hint", "RB"},
                                                          {"ViewButtons/Switch/Hint", "LB"},
                                                          {"ViewButtons/Reset/Hint", "Back"},
                                                          {"Pause/Hint", "Start"},
                                                          {"Horn/Hint", ""}};
  auto shows = [&](const auto& expected) {
    for (auto [path, text] : expected)
      EXPECT_EQ(run().text(std::string("Canvas/Driving/") + path), text) << path;
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    window().type(SDLK_w);
    shows(hints);
    pad().press(window(), SDL_CONTROLLER_BUTTON_DPAD_UP);
    shows(padHints);
    test::WindowDriver::finger(SDL_FINGERDOWN, 0.5f, 0.3f, 40 + round);
    test::WindowDriver::finger(SDL_FINGERUP, 0.5f, 0.3f, 40 + round);
    run().frames(1);
    for (auto [path, text] : hints)
      EXPECT_EQ(run().text(std::string("Canvas/Driving/") + path), "");
    test::WindowDriver::mouse(SDL_MOUSEMOTION, {100 + round, 100});
    run().frames(1);
    shows(hints);
  }
}

// A crash of the player's car rumbles the pad through the window, as hard as it hit.
TEST_F(TouchDriving, ACrashRumblesThePad) {
  if (const std::string skip = open(0, true); !skip.empty()) GTEST_SKIP() << skip;
  eng::GameObject* wall = run().engine().scene().createObject("Wall");
  wall->transform().setPosition(car().transform().position() + car().transform().forward() * 6.f);
  wall->transform().setRotation(car().transform().rotation());
  wall->addComponent<eng::BoxCollider>()->setSize({12.f, 3.f, 1.f});
  run().frames(2);
  pad().takeRumble();
  car().rigidbody()->setVelocity(car().transform().forward() * 12.f);
  ASSERT_TRUE(run().until([&] { return pad().takeRumble().first > 10000; }, 2.f));
}

}  // namespace
