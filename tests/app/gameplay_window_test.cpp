// The shipped gameplay scene played in a real window (run under xvfb-run; skipped without a
// display), with input as the window runtime feeds it: SDL key events, the buttons of a gamepad
// plugged into SDL, and mouse clicks and finger taps on the on-screen buttons. Pause and resume
// share Escape and Start, and each press works one of them, press after press. Park at speed is
// refused on every path a player has, for every car, and the park hint never shows while a car
// rolls through the bay.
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
#include "platform/engine.h"
#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace {

namespace fs = std::filesystem;

class GameplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    eng::setLogEcho(false);
    data_ = fs::temp_directory_path() / ("curbline-gameplay-window-" + std::to_string(::getpid()));
  }
  void TearDown() override {
    pad_.reset();  // before the window, whose SDL it uses
    run_.reset();
    fs::remove_all(data_);
  }

  /// Level 0 with garage car `car`, as --level 0 --car N start it, in a hidden window with a
  /// gamepad plugged in. Empty when it runs; otherwise why the test is skipped (no window, no pad).
  std::string open(int car) {
    pad_.reset();
    run_.reset();
    fs::remove_all(data_);
    test::RunOptions o;
    o.window = true;
    o.level = 0;
    o.car = car;
    eng::LogCapture log;
    run_ = std::make_unique<test::GameRun>(data_, o);
    if (!run_->window() || !run_->window()->ok()) return "no OpenGL window on this display";
    EXPECT_TRUE(run_->loaded());
    pad_ = std::make_unique<test::VirtualPad>();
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

  fs::path data_;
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
