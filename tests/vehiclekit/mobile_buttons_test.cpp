// On-screen driving controls: the steering-scheme switch and its log lines, which controls show
// for each scheme, buttons held through the pointer, tilt and wheel steering, the camera change,
// and the input handed to the attached vehicle.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/trigonometric.hpp>
#include <string>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"
#include "support/harness.h"
#include "vehiclekit/dashboard_display.h"
#include "vehiclekit/vehicle_tuning.h"

namespace {

using vehiclekit::MobileButtons;
using vehiclekit::VehicleSettings;

// Builds the JSON of a square RectTransform. Both anchors are at (0, 0), so x and y are measured
// from the parent's lower left corner, in canvas units and not pixels.
std::string rect(float x, float y, float size) {
  return R"({"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
             "anchoredPosition": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" +
         std::to_string(size) + ", " + std::to_string(size) + "]}}";
}

// The object has an Image but no Button component: MobileButtons finds it by its configured path
// and works out for itself whether it is held.
std::string button(const std::string& name, float x, float y) {
  return R"({"name": ")" + name + R"(", "components": [)" + rect(x, y, 150) +
         R"(, {"type": "Image"}]})";
}

// Reference 1920x1080 on the harness's 1280x720 screen: 2/3 pixel per unit.
std::string controlsScene(const std::string& extraObjects = "") {
  // Extra objects are pasted directly after the Canvas object inside the same array, so non-empty
  // text must begin with a comma. The mark does not take raycasts, which keeps it from covering
  // the wheel beneath it. The 180 degree limit and the 900 degrees per second return speed are the
  // numbers the wheel test relies on.
  return R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Controls", "components": [
        {"type": "MobileButtons", "fields": {
          "throttleButton": "Canvas/Controls/Throttle", "brakeButton": "Canvas/Controls/Brake",
          "leftButton": "Canvas/Controls/Left", "rightButton": "Canvas/Controls/Right",
          "handbrakeButton": "Canvas/Controls/Handbrake",
          "steeringWheel": "Canvas/Controls/Wheel", "wheelMarker": "Canvas/Controls/Wheel/Mark",
          "wheelMaxAngle": 180, "wheelReturnSpeed": 900}}],
       "children": [)" +
         button("Throttle", 1800, 150) + "," + button("Brake", 1600, 150) + "," +
         button("Left", 150, 150) + "," + button("Right", 350, 150) + "," +
         button("Handbrake", 1700, 400) + R"(,
        {"name": "Wheel", "components": [)" +
         rect(300, 300, 400) + R"(, {"type": "Image", "fields": {"sprite": "circle"}}],
         "children": [{"name": "Mark", "components": [)" +
         rect(0, 0, 30) + R"(, {"type": "Image", "fields": {"raycastTarget": false}}]}]}
      ]}]})" +
         extraObjects + "]}";
}

// Gives each test its own harness with the vehicle and vehicle UI components registered before any
// scene loads. The steering settings are reachable through static calls and are not part of the
// scene, so they are reset on both sides of a test to keep one test's scheme out of the next.
class MobileButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VehicleSettings::reset();
    test::HarnessOptions options;
    options.setup = [](eng::Engine& e) {
      vehiclekit::registerVehicleComponents(e.registry());
      vehiclekit::registerVehicleUiComponents(e.registry());
    };
    h_ = std::make_unique<test::Harness>(options);
  }
  void TearDown() override {
    // The harness goes first, so no component of its scene is still alive when the settings are
    // reset.
    h_.reset();
    VehicleSettings::reset();
  }

  // The frame after loading lets the components run once before a test looks at them. A failed
  // ASSERT here leaves this helper but not the calling test, which then carries on without its
  // scene.
  void load(const std::string& extra = "") {
    ASSERT_TRUE(h_->loadJson("Controls", controlsScene(extra)));
    h_->step();
  }
  // Looks the component up on each call and dereferences it unchecked, so load() must have
  // succeeded. After a second load, call it again instead of keeping the old reference.
  MobileButtons& controls() { return *h_->component<MobileButtons>("Canvas/Controls"); }
  VehicleSettings& settings() { return VehicleSettings::instance(h_->engine()); }
  bool shown(const std::string& path) { return h_->object(path)->activeInHierarchy(); }
  glm::vec2 centreOf(const std::string& path) {
    glm::ivec2 screen{h_->engine().device().screenWidth(), h_->engine().device().screenHeight()};
    return eng::uiScreenRect(*h_->object(path), screen).center();
  }
  /// One frame with the pointer down (or still down) at `p`; the frame starts after the write,
  /// so the press edge reaches it, as the pointer path of Harness::tap does.
  void holdAt(glm::vec2 p) { pointerFrame(p, true); }
  // Lifts the pointer where it already is, so the frame contains a release and no movement.
  void release() { pointerFrame(h_->engine().input().pointerPosition(), false); }
  void pointerFrame(glm::vec2 p, bool down) {
    h_->host().input().setPointer(p, down);
    h_->step();
  }

  std::unique_ptr<test::Harness> h_;
};

TEST_F(MobileButtonsTest, ChangeControllerSetsTheSchemeAndLogsItsLine) {
  struct Case {
    int index;
    bool tilt, wheel;
    const char* line;  // null: nothing logged
  };
  // Indexes 0 to 2 each set both flags, so choosing one scheme also clears the other. Indexes 3
  // and -1 lie outside the range and must leave both flags true and the log empty.
  const Case cases[] = {{0, false, false, "control selected: Arrows"},
                        {1, true, false, "control selected: Accelerometer"},
                        {2, false, true, "control selected: Steering Wheel"},
                        {3, true, true, nullptr},
                        {-1, true, true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Both flags on, a state no index produces, so an index that changes nothing shows it.
    settings().tiltSteering = true;
    settings().wheelSteering = true;
    // Clearing the log first lets the check compare the whole list of lines, so an additional
    // message fails the test as well as a wrong one.
    h_->log().clear();
    MobileButtons::ChangeController(c.index);
    EXPECT_EQ(settings().tiltSteering, c.tilt);
    EXPECT_EQ(settings().wheelSteering, c.wheel);
    if (c.line) {
      EXPECT_EQ(h_->log().lines(), std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(h_->log().lines().empty());
    }
  }
}

TEST_F(MobileButtonsTest, TheSchemeShownFollowsTheSettingsOnTheNextFrame) {
  load();
  struct Case {
    int index;
    bool arrows, wheel;
  };
  // Ending on 0 checks that the arrows come back after being hidden. Index 1 shows neither arrows
  // nor wheel, since tilt needs no control on the screen, while the throttle stays in all three.
  for (Case c : {Case{2, false, true}, Case{1, false, false}, Case{0, true, false}}) {
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(h_->call("Canvas/Controls", "MobileButtons", "ChangeController", c.index));
    // The operation changes the settings; the controls are shown or hidden when the next frame
    // runs.
    h_->step();
    EXPECT_EQ(shown("Canvas/Controls/Left"), c.arrows);
    EXPECT_EQ(shown("Canvas/Controls/Right"), c.arrows);
    EXPECT_EQ(shown("Canvas/Controls/Wheel"), c.wheel);
    EXPECT_TRUE(shown("Canvas/Controls/Throttle"));
  }
}

TEST_F(MobileButtonsTest, ButtonsAreHeldWhileThePointerIsDownOverThem) {
  load();
  struct Case {
    const char* button;
    float throttle, brake, handbrake, steer;
  };
  const Case cases[] = {{"Throttle", 1, 0, 0, 0},
                        {"Brake", 0, 1, 0, 0},
                        {"Handbrake", 0, 0, 1, 0},
                        {"Left", 0, 0, 0, -1},
                        {"Right", 0, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The first frame carries the press edge and the second has the pointer down without one.
    // Checking after the second shows that a button reports being held, not just being pressed.
    holdAt(centreOf(std::string("Canvas/Controls/") + c.button));
    holdAt(centreOf(std::string("Canvas/Controls/") + c.button));  // still held a frame later
    EXPECT_EQ(controls().throttle(), c.throttle);
    EXPECT_EQ(controls().brake(), c.brake);
    EXPECT_EQ(controls().handbrake(), c.handbrake);
    EXPECT_EQ(controls().steer(), c.steer);
    release();
    // These three values are never negative in this table, so a zero sum means each is zero.
    // Steering is checked apart because left gives -1.
    EXPECT_EQ(controls().throttle() + controls().brake() + controls().handbrake(), 0.f);
    EXPECT_EQ(controls().steer(), 0.f);
  }
}

// As the wheel keeps a press that began on it, a pedal keeps the finger that pressed it: a thumb
// that slides onto the brake or off into the view still holds the gas, and works nothing else.
TEST_F(MobileButtonsTest, AButtonKeepsThePointerThatPressedItUntilItLifts) {
  load();
  holdAt(centreOf("Canvas/Controls/Throttle"));
  EXPECT_EQ(controls().throttle(), 1.f);
  holdAt(centreOf("Canvas/Controls/Brake"));
  EXPECT_EQ(controls().throttle(), 1.f);
  EXPECT_EQ(controls().brake(), 0.f);
  holdAt({640, 500});  // empty screen
  EXPECT_EQ(controls().throttle(), 1.f);
  release();
  EXPECT_EQ(controls().throttle(), 0.f);
  holdAt({640, 500});  // a press on nothing, sliding onto the brake, holds nothing either
  holdAt(centreOf("Canvas/Controls/Brake"));
  EXPECT_EQ(controls().brake(), 0.f);
  release();
  holdAt(centreOf("Canvas/Controls/Brake"));
  EXPECT_EQ(controls().brake(), 1.f);
}

TEST_F(MobileButtonsTest, ArrowsDoNotSteerUnderTheOtherSchemes) {
  load();
  // The position is taken while the arrow is still shown, before the scheme change hides it.
  const glm::vec2 left = centreOf("Canvas/Controls/Left");
  MobileButtons::ChangeController(1);
  h_->step();
  // The arrows are hidden now; a press where the left arrow was reaches nothing.
  h_->host().input().setAcceleration({0.f, 0.f, -1.f});
  // Sideways acceleration was set to 0, so tilt adds no steering and a non-zero result could come
  // only from the hidden arrow.
  holdAt(left);
  holdAt(left);
  EXPECT_EQ(controls().steer(), 0.f);
}

TEST_F(MobileButtonsTest, TiltSteersBySidewaysAccelerationTimesTheSensitivityClamped) {
  load();
  MobileButtons::ChangeController(1);
  settings().tiltSensitivity = 2.f;
  struct Case {
    float x, steer;
  };
  // With a sensitivity of 2, 0.25 gives 0.5 and -0.1 gives -0.2. The other two leave the range and
  // are clamped: 0.8 would give 1.6 and becomes 1, -3 would give -6 and becomes -1.
  for (Case c : {Case{0.25f, 0.5f}, Case{-0.1f, -0.2f}, Case{0.8f, 1.f}, Case{-3.f, -1.f}}) {
    SCOPED_TRACE(c.x);
    h_->host().input().setAcceleration({c.x, 0.f, -0.9f});
    h_->step();
    EXPECT_FLOAT_EQ(controls().steer(), c.steer);
  }
  // The acceleration is still -3 from the last case, so a steer of 0 shows that the scheme, not a
  // level device, stops the tilt.
  MobileButtons::ChangeController(0);
  h_->step();
  EXPECT_EQ(controls().steer(), 0.f) << "tilt is ignored under the arrows";
}

TEST_F(MobileButtonsTest, TheWheelFollowsThePointerAroundItsCentreAndWindsBack) {
  load();
  MobileButtons::ChangeController(2);
  h_->step();
  const glm::vec2 c = centreOf("Canvas/Controls/Wheel");
  const float r = 100.f;        // pixels, inside the wheel (400 units = 267 px across)
  // The grab sets the starting direction without turning the wheel. Later frames add the change of
  // direction around the centre, and moving by quarter turns keeps the sense of each move
  // unambiguous.
  holdAt(c + glm::vec2(0, r));  // grab at the top
  holdAt(c + glm::vec2(r, 0));  // a quarter turn clockwise
  EXPECT_NEAR(controls().wheelAngle(), 90.f, 0.01f);
  EXPECT_NEAR(controls().steer(), 0.5f, 1e-4f) << "180 degrees is full lock";
  // Only the direction from the centre counts once the wheel is held. At 900 px the pointer is far
  // beyond the radius of about 133 px, yet the angle remains 90 degrees.
  holdAt(c + glm::vec2(900, 0));  // off the wheel, same direction: still held
  EXPECT_NEAR(controls().steer(), 0.5f, 1e-4f);
  holdAt(c + glm::vec2(0, -r));  // half a turn
  // The pointer has now gone round 270 degrees, but the wheel stops at 180, which gives a steer of
  // exactly 1.
  holdAt(c + glm::vec2(-r, 0));  // three quarters: past full lock
  EXPECT_EQ(controls().steer(), 1.f);

  // The mark sits on the rim at the turn: at full lock (180 degrees), straight down.
  auto* mark = h_->component<eng::RectTransform>("Canvas/Controls/Wheel/Mark");
  EXPECT_NEAR(mark->anchoredPosition().x, 0.f, 0.01f);
  EXPECT_LT(mark->anchoredPosition().y, 0.f);

  release();  // 900 degrees per second: 18 per 0.02 s frame
  // The return starts from the clamped 180 degrees, not from the 270 the pointer travelled, so one
  // frame leaves 162.
  EXPECT_NEAR(controls().wheelAngle(), 180.f - 18.f, 0.01f);
  // The remaining 162 degrees take 9 frames and 0.3 s is 15, so the wheel must stop at exactly
  // zero instead of swinging past it.
  h_->stepSeconds(0.3f);
  EXPECT_EQ(controls().wheelAngle(), 0.f);
  EXPECT_EQ(controls().steer(), 0.f);
}

// The press edge has to land on the wheel for it to be grabbed. Here it lands 400 px above the
// centre, outside the 133 px radius, and sliding to a point inside does not count as a grab.
TEST_F(MobileButtonsTest, APressThatBeganOffTheWheelDoesNotTurnIt) {
  load();
  MobileButtons::ChangeController(2);
  h_->step();
  const glm::vec2 c = centreOf("Canvas/Controls/Wheel");
  holdAt(c + glm::vec2(0, 400));  // above the wheel
  holdAt(c + glm::vec2(100, 0));  // slides onto it
  EXPECT_EQ(controls().wheelAngle(), 0.f);
}

// Several fingers, each working the control it went down on: gas, an arrow and the handbrake at
// once, then the brake beside them, let go one at a time; an arrow's finger that slides onto the
// other arrow keeps steering the way it began.
TEST_F(MobileButtonsTest, EveryFingerWorksTheControlItWentDownOnAtTheSameTime) {
  load();
  auto touch = [&](eng::PointerId id, const char* control, bool down) {
    h_->host().input().setTouch(id, centreOf(std::string("Canvas/Controls/") + control), down);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    const eng::PointerId f = 10 * round;
    touch(f + 1, "Throttle", true);
    touch(f + 2, "Right", true);
    touch(f + 3, "Handbrake", true);
    h_->step();
    EXPECT_EQ(controls().throttle(), 1.f);
    EXPECT_EQ(controls().steer(), 1.f);
    EXPECT_EQ(controls().handbrake(), 1.f);
    EXPECT_EQ(controls().brake(), 0.f);
    touch(f + 4, "Brake", true);
    h_->step();
    EXPECT_EQ(controls().brake(), 1.f);
    EXPECT_EQ(controls().throttle(), 1.f);
    touch(f + 1, "Throttle", false);
    touch(f + 2, "Left", true);  // slides across
    h_->step();
    EXPECT_EQ(controls().throttle(), 0.f);
    EXPECT_EQ(controls().steer(), 1.f);
    EXPECT_EQ(controls().handbrake(), 1.f);
    EXPECT_EQ(controls().brake(), 1.f);
    for (eng::PointerId id : {f + 2, f + 3, f + 4}) h_->host().input().setTouch(id, {0, 0}, false);
    h_->step();
    EXPECT_EQ(controls().steer() + controls().handbrake() + controls().brake(), 0.f);
  }
}

// Hand over hand: a second finger on the wheel turns it on from where the first let go.
TEST_F(MobileButtonsTest, ASecondFingerOnTheWheelTakesOverWhereTheFirstLifts) {
  load();
  MobileButtons::ChangeController(2);
  h_->step();
  const glm::vec2 c = centreOf("Canvas/Controls/Wheel");
  const float r = 100.f;
  auto touch = [&](eng::PointerId id, glm::vec2 offset, bool down = true) {
    h_->host().input().setTouch(id, c + offset, down);
  };
  touch(1, {0, r});   // the top
  touch(2, {0, -r});  // the bottom
  touch(3, centreOf("Canvas/Controls/Throttle") - c);
  h_->step();
  touch(1, {r, 0});   // a quarter turn clockwise
  touch(2, {-r, 0});  // the other hand goes along
  h_->step();
  EXPECT_NEAR(controls().wheelAngle(), 90.f, 0.01f) << "one turn, not two";
  EXPECT_EQ(controls().throttle(), 1.f);
  touch(1, {r, 0}, false);
  h_->step();
  EXPECT_NEAR(controls().wheelAngle(), 90.f, 0.01f) << "still held: no winding back";
  touch(2, {-r, r});  // another eighth, by the second hand
  h_->step();
  EXPECT_NEAR(controls().wheelAngle(), 135.f, 0.01f);
  touch(2, {-r, r}, false);
  h_->step();
  EXPECT_LT(controls().wheelAngle(), 135.f) << "let go: it winds back";
}

TEST_F(MobileButtonsTest, TiltCalibrationAndDeadZoneMoveAndWidenStraightAhead) {
  load();
  MobileButtons::ChangeController(1);
  settings().tiltSensitivity = 1.f;
  auto tilt = [&](float degrees) {
    h_->host().input().setAcceleration(
        {std::sin(glm::radians(degrees)), 0.f, -std::cos(glm::radians(degrees))});
  };
  tilt(20.f);
  h_->step();
  EXPECT_NEAR(controls().steer(), std::sin(glm::radians(20.f)), 1e-5f) << "level is straight";
  vehiclekit::calibrateTilt(h_->engine());
  vehiclekit::setTiltDeadZone(h_->engine(), 5.f);
  EXPECT_NEAR(h_->prefs().getFloat("Assist.TiltCentre"), 20.f, 1e-3f);
  EXPECT_FLOAT_EQ(h_->prefs().getFloat("Assist.TiltDeadZone"), 5.f);
  struct Case {
    float degrees, steerDegrees;  // the device's tilt; the angle that steers, past the dead zone
  };
  for (Case k : {Case{20, 0}, Case{24, 0}, Case{16, 0}, Case{26, 1}, Case{50, 25}, Case{-10, -25},
                 Case{20, 0}}) {
    SCOPED_TRACE(k.degrees);
    tilt(k.degrees);
    h_->step();
    EXPECT_NEAR(controls().steer(), std::sin(glm::radians(k.steerDegrees)), 1e-4f);
  }
  vehiclekit::setTiltDeadZone(h_->engine(), 99.f);
  EXPECT_FLOAT_EQ(vehiclekit::touchAssists(h_->engine()).tiltDeadZone, 30.f);
  vehiclekit::setTiltDeadZone(h_->engine(), NAN);
  EXPECT_FLOAT_EQ(vehiclekit::touchAssists(h_->engine()).tiltDeadZone, 30.f);
}

TEST_F(MobileButtonsTest, AutoAccelerateHoldsTheGasUnderTiltAndWheelUntilAnyBrake) {
  load();
  vehiclekit::setAutoAccelerate(h_->engine(), true);
  EXPECT_EQ(h_->prefs().getInt("Assist.AutoAccelerate"), 1);
  const glm::vec2 brake = centreOf("Canvas/Controls/Brake");
  const glm::vec2 handbrake = centreOf("Canvas/Controls/Handbrake");
  for (int scheme : {0, 1, 2}) {
    SCOPED_TRACE("scheme " + std::to_string(scheme));
    MobileButtons::ChangeController(scheme);
    h_->step();
    const float gas = scheme == 0 ? 0.f : 1.f;  // the arrows have the gas button
    EXPECT_EQ(controls().throttle(), gas);
    for (int press = 1; press <= 2; ++press) {
      h_->host().input().setTouch(5, brake, true);
      h_->step();
      EXPECT_EQ(controls().throttle(), 0.f);
      EXPECT_EQ(controls().brake(), 1.f);
      h_->host().input().setTouch(5, brake, false);
      h_->step();
      EXPECT_EQ(controls().throttle(), gas);
      h_->host().input().setTouch(6, handbrake, true);
      h_->step();
      EXPECT_EQ(controls().throttle(), 0.f);
      h_->host().input().setTouch(6, handbrake, false);
      h_->host().input().setKey("down", true);  // the keyboard's brake
      h_->step();
      EXPECT_EQ(controls().throttle(), 0.f);
      h_->host().input().setKey("down", false);
      h_->step();
      EXPECT_EQ(controls().throttle(), gas);
    }
  }
  vehiclekit::setAutoAccelerate(h_->engine(), false);
  h_->step();
  EXPECT_EQ(controls().throttle(), 0.f);
}

// A sedan floating without gravity: its pedals and steering take input without a road. The
// wheels take their places and geometry from the sedan's tuning.
std::string floatingCar() {
  std::string wheels, refs;
  const char* ids[] = {"FL", "FR", "RL", "RR"};
  for (int i = 0; i < 4; ++i) {
    if (i) wheels += ",", refs += ",";
    wheels +=
        R"({"name": ")" + std::string(ids[i]) + R"(", "components": [{"type": "VehicleWheel"}]})";
    refs += R"("Car/)" + std::string(ids[i]) + "\"";
  }
  return R"(, {"name": "Car", "position": [0, 30, 0], "components": [
      {"type": "Rigidbody", "fields": {"useGravity": false}},
      {"type": "VehicleController", "fields": {"wheels": [)" +
         refs + R"(]}}], "children": [)" + wheels + "]}";
}

/// Frames of the harness's 0.02 s that cover `seconds`.
int framesFor(float seconds) {
  return static_cast<int>(std::ceil(seconds / 0.02f));
}

// The buttons are on or off: the vehicle eases them in and out at its tuning's rates.
TEST_F(MobileButtonsTest, TheAttachedVehicleEasesTheButtonsInAndOutAndIsReleasedWhenHidden) {
  load(floatingCar() + R"(, {"name": "Chase", "components": [{"type": "ChaseCamera"}]})");
  auto* car = h_->component<vehiclekit::VehicleController>("Car");
  ASSERT_TRUE(car->valid());
  const vehiclekit::VehicleTuning sedan = vehiclekit::sedanTuning();
  controls().attach(car);
  const glm::vec2 right = centreOf("Canvas/Controls/Right");
  holdAt(right);
  holdAt(right);
  EXPECT_GT(car->steerInput(), 0.f);
  EXPECT_LT(car->steerInput(), 0.5f) << "eased in, not full lock at once";
  for (int i = 0; i < framesFor(sedan.steerRampInS); ++i) holdAt(right);
  EXPECT_EQ(car->steerInput(), 1.f);
  release();  // the finger lifts off the arrow

  const glm::vec2 gas = centreOf("Canvas/Controls/Throttle");
  holdAt(gas);
  holdAt(gas);
  EXPECT_GT(car->throttleInput(), 0.f);
  EXPECT_LT(car->throttleInput(), 0.1f);
  for (int i = 0; i < framesFor(sedan.throttleRampInS); ++i) holdAt(gas);
  EXPECT_EQ(car->throttleInput(), 1.f);
  EXPECT_EQ(car->steerInput(), 0.f) << "the arrow let go eased back to the centre";

  h_->object("Canvas/Controls")->setActive(false);  // the panel goes while the pedal is down
  holdAt(gas);
  h_->step();
  EXPECT_EQ(car->throttleInput(), 0.f);

  h_->object("Canvas/Controls")->setActive(true);
  controls().attach(nullptr);
  release();
  holdAt(centreOf("Canvas/Controls/Throttle"));
  holdAt(centreOf("Canvas/Controls/Throttle"));
  EXPECT_EQ(controls().throttle(), 1.f);
  EXPECT_EQ(car->throttleInput(), 0.f) << "detached: the vehicle is no longer driven";
}

TEST_F(MobileButtonsTest, TheKeyboardDrivesTheAttachedVehicleToo) {
  load(floatingCar());
  auto* car = h_->component<vehiclekit::VehicleController>("Car");
  controls().attach(car);
  h_->host().input().setAxis("Horizontal", -1.f);
  h_->step(2 + framesFor(vehiclekit::sedanTuning().steerRampInS));
  EXPECT_EQ(car->steerInput(), -1.f);
}

// An on-screen wheel and tilt are analogue: the vehicle steers by them as they stand.
TEST_F(MobileButtonsTest, TheWheelAndTiltSteerTheVehicleAsTheyStand) {
  load(floatingCar());
  auto* car = h_->component<vehiclekit::VehicleController>("Car");
  controls().attach(car);
  MobileButtons::ChangeController(1);
  settings().tiltSensitivity = 2.f;
  h_->host().input().setAcceleration({0.4f, 0.f, -0.9f});
  h_->step(2);
  EXPECT_NEAR(car->steerInput(), 0.8f, 0.5f / 127);  // the car reads 127ths of full lock
  h_->host().input().setAcceleration({0.f, 0.f, -1.f});
  h_->step(2);
  EXPECT_EQ(car->steerInput(), 0.f);

  MobileButtons::ChangeController(2);
  h_->step();
  const glm::vec2 c = centreOf("Canvas/Controls/Wheel");
  holdAt(c + glm::vec2(0, 100));  // grab at the top
  holdAt(c + glm::vec2(100, 0));  // a quarter turn: half lock
  h_->step();
  EXPECT_NEAR(car->steerInput(), 0.5f, 0.5f / 127);
}

TEST_F(MobileButtonsTest, TheCameraChangeStepsTheChaseCameraIfThereIsOne) {
  load();
  controls().ChangeCamera();  // no chase camera in this scene: nothing happens
  // The second load brings a new scene, so the camera and the controls are looked up afterwards.
  // The change is made once through the registered operation and once directly, and both move the
  // same view on by one.
  load(R"(, {"name": "Chase", "components": [{"type": "ChaseCamera"}]})");
  auto* chase = h_->component<vehiclekit::ChaseCamera>("Chase");
  ASSERT_TRUE(h_->call("Canvas/Controls", "MobileButtons", "ChangeCamera"));
  EXPECT_EQ(chase->view(), vehiclekit::ChaseView::FirstPerson);
  controls().ChangeCamera();
  EXPECT_EQ(chase->view(), vehiclekit::ChaseView::Wheel);
}

TEST_F(MobileButtonsTest, WithoutADashboardModelTheDisplayReadsThePlayersVehicle) {
  load(floatingCar() + R"(, {"name": "Display", "components": [{"type": "DashboardDisplay",
      "fields": {"gearText": "Display/Gear", "headlightLamp": "Display/Head"}}],
      "children": [{"name": "Gear", "components": [{"type": "Text"}]},
                   {"name": "Head", "components": [{"type": "Image",
                      "fields": {"color": [0, 0.5, 1, 1]}}]}]})");
  auto* car = h_->component<vehiclekit::VehicleController>("Car");
  car->setLowBeam(true);
  car->setSemiAutomatic(true);
  // The gear change takes time, so the test waits for up to 200 frames, which is 4 s, until
  // reverse is engaged and the change has ended. One more frame lets the display pick it up.
  car->startGearChange(-1);
  ASSERT_TRUE(h_->stepUntil([&] { return car->currentGear() == -1 && !car->changingGear(); }, 200));
  h_->step();
  EXPECT_EQ(h_->component<eng::Text>("Display/Gear")->text(), "R");
  // A lit lamp has the colour given to it in the scene and an unlit one has dimColor. The extra
  // parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(h_->component<eng::Image>("Display/Head")->color(), (eng::Color{0, 0.5f, 1, 1}));
  car->setLowBeam(false);
  h_->step();
  EXPECT_EQ(h_->component<eng::Image>("Display/Head")->color(),
            h_->component<vehiclekit::DashboardDisplay>("Display")->dimColor);
}

// The display stops repeating a search that found nothing while the scene stays as it was; a
// model that comes later, on an object of its own or on one that was there all along, is found.
struct LateSource : eng::Component, vehiclekit::DashboardSource {
  // Nothing to reflect: the component has no fields and is added from code, not from scene text.
  static void reflect(eng::TypeBuilder<LateSource>&) {}
  vehiclekit::DashboardReadout dashboardReadout() const override {
    vehiclekit::DashboardReadout r;
    r.Gear = 4;
    return r;
  }
};

TEST_F(MobileButtonsTest, ADashboardModelAddedAfterFruitlessSearchesIsStillFound) {
  // The first round puts the model on a new object, the second on the gear text's own object. In
  // the second no object is added, so noticing new objects alone would not be enough to find it.
  for (bool onANewObject : {true, false}) {
    if (!onANewObject) {  // a fresh harness for the second round
      TearDown();
      SetUp();
    }
    load(floatingCar() + R"(, {"name": "Display", "components": [{"type": "DashboardDisplay",
        "fields": {"gearText": "Display/Gear"}}],
        "children": [{"name": "Gear", "components": [{"type": "Text"}]}]})");
    h_->step(90);  // three searches, none finding a model
    // Without a model the text comes from the car, whose gear 0 is shown as 1. The model's gear 4
    // is shown as 5, so the two sources cannot be confused.
    EXPECT_EQ(h_->component<eng::Text>("Display/Gear")->text(), "1") << onANewObject;
    eng::GameObject* holder =
        onANewObject ? h_->scene().createObject("Model") : h_->object("Display/Gear");
    holder->addComponent<LateSource>();
    // Three searches in 90 frames means one about every 30, so 31 frames are enough to include the
    // next.
    h_->step(31);
    EXPECT_EQ(h_->component<eng::Text>("Display/Gear")->text(), "5") << onANewObject;
  }
}

TEST_F(MobileButtonsTest, TheDisplayMovesToAnotherPlayersVehicleWhenItsOwnStopsBeingOne) {
  std::string van = floatingCar();
  // Renames the copy throughout, so the object name and the wheel paths still agree. The loop ends
  // because the replacement text does not contain the text searched for.
  for (std::size_t at; (at = van.find("Car")) != std::string::npos;) van.replace(at, 3, "Van");
  load(floatingCar() + van + R"(, {"name": "Display", "components": [{"type": "DashboardDisplay",
      "fields": {"headlightLamp": "Display/Head"}}],
      "children": [{"name": "Head", "components": [{"type": "Image"}]}]})");
  auto* car = h_->component<vehiclekit::VehicleController>("Car");
  auto* vanCar = h_->component<vehiclekit::VehicleController>("Van");
  auto* display = h_->component<vehiclekit::DashboardDisplay>("Display");
  // Only the van has its lights on, so the headlight readout tells which vehicle the display is
  // reading.
  vanCar->setLowBeam(true);
  h_->step();
  EXPECT_FALSE(display->shown().Headlights) << "the first player's vehicle, lights off";
  car->gameObject().setActive(false);
  h_->step();
  EXPECT_TRUE(display->shown().Headlights) << "switched off: the other one is read";
  car->gameObject().setActive(true);
  // The lights are swapped before the van is destroyed, so a lit readout now stands for the car.
  // Neither vanCar nor its object may be used after the destroy call.
  vanCar->setLowBeam(false);
  car->setLowBeam(true);
  vanCar->scene().destroy(&vanCar->gameObject());
  // Two frames leave time for the destruction to take effect and for the display to turn to the
  // car.
  h_->step(2);
  EXPECT_TRUE(display->shown().Headlights) << "destroyed: back to the first";
}

}  // namespace
