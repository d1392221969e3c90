// The dashboard buttons on real vehicles in the gameplay fixture: the gear selector (drive,
// reverse, park completing the level, the resume rule, the camera steps), the parked-flag step,
// the click actions with their player-vehicle rule, the highlight colours and the Gear button's
// disable rule.

#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <string>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/pref_keys.h"
#include "game/support/floating_car.h"
#include "game/support/game_fixture.h"
#include "game/vehicle/ui_dashboard_button.h"
#include "game/vehicle/vehicle_adaptations.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/vehicle_controls.h"
#include "vehiclekit/vehicle_physics.h"

namespace {

using Type = UIDashboardButton::ButtonType;
using test::floatingCar;
using vehiclekit::ChaseView;
using vehiclekit::IndicatorMode;
using vehiclekit::VehicleController;

// `more` is pasted straight after the type number, still inside the fields object, so it has to be
// empty or start with a comma. With the default empty string the component gets its type and
// nothing else.
std::string dashButton(const std::string& name, Type type, const std::string& more = "") {
  return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "UIDashboardButton", "fields": {"_buttonType": )" +
         std::to_string(static_cast<int>(type)) + more + "}}]}";
}

// Builds the JSON array of scene objects. `cars` is one or more objects joined by commas, with no
// trailing comma, and must not be empty, or the array would begin with a comma. The chase camera
// lists only "P1", so each scene needs a car of that name. Of the three gear images only D starts
// active, which makes images() read "D" before any press.
std::string extraObjects(const std::string& cars, const std::string& gearFields) {
  return "[" + cars + R"(,
    {"name": "Chase", "components": [{"type": "ChaseCamera", "fields": {"cars": ["P1"]}}]},
    {"name": "Dash", "components": [{"type": "Canvas"}], "children": [)" +
         dashButton("Gear", Type::Gear, gearFields) + R"(,
      {"name": "D"}, {"name": "R", "active": false}, {"name": "P", "active": false},
      {"name": "Hint", "active": false}, {"name": "Stop", "active": false},
      {"name": "Controls", "components": [{"type": "MobileButtons"}]},)" +
         dashButton("Start", Type::Start) + "," + dashButton("ABS", Type::ABS) + "," +
         dashButton("ESP", Type::ESP) + "," + dashButton("TCS", Type::TCS) + "," +
         dashButton("SH", Type::SH) + "," + dashButton("Lights", Type::Headlights) + "," +
         dashButton("Left", Type::LeftIndicator) + "," + dashButton("Right", Type::RightIndicator) +
         "," + dashButton("Low", Type::Low) + "," + dashButton("Med", Type::Med) + "," +
         dashButton("High", Type::High) + "]}]";
}

// Starts with a comma because dashButton() appends it after the type number. The paths must match
// the object names in extraObjects(), and "Level" is the object gm() looks up.
const char* kGearWiring = R"(, "gearImages": ["Dash/D", "Dash/R", "Dash/P"],
    "mobileButtons": "Dash/Controls", "animImage": "Dash/Hint", "stopHint": "Dash/Stop",
    "gameManager": "Level")";

// The two colours a button image takes, white for on and grey for off. The tests compare them
// exactly, without a tolerance.
constexpr eng::Color kWhite{1, 1, 1, 1};
constexpr eng::Color kGrey{0.25f, 0.25f, 0.25f, 1};

class GearButton : public test::GameTest {
 protected:
  // The defaults give one car and a fully wired gear button. Tests that need more cars pass a
  // comma-joined list, and the test without a level controller passes its own shorter wiring.
  void startWith(const std::string& cars = floatingCar("P1", 0),
                 const std::string& gearFields = kGearWiring) {
    startWithObjects(extraObjects(cars, gearFields));
  }
  /// A gear button with a scroll bar on it ("Dash/Gear/Bar"), for one floating car "P1".
  void startWithGearScrollBar() {
    // The bar is a child of the button and no field names it, so a filled gearSlider shows that
    // the button found it by itself. The button type is a plain number here, unlike in
    // dashButton(), so a reordered ButtonType has to be followed here by hand. No gear images are
    // wired, so images() is of no use in this scene.
    startWithObjects("[" + floatingCar("P1", 0) + R"(,
      {"name": "Chase", "components": [{"type": "ChaseCamera", "fields": {"cars": ["P1"]}}]},
      {"name": "Dash", "components": [{"type": "Canvas"}], "children": [
        {"name": "Gear", "components": [{"type": "RectTransform"}, {"type": "Image"},
           {"type": "UIDashboardButton", "fields": {"_buttonType": 7,
              "mobileButtons": "Dash/Controls", "gameManager": "Level"}}],
         "children": [{"name": "Bar", "components": [{"type": "RectTransform"},
                       {"type": "Image"}, {"type": "Scrollbar"}]}]},
        {"name": "Controls", "components": [{"type": "MobileButtons"}]}]}])");
  }
  // The order matters: start() provides the engine, then the component types and the game's
  // adaptations are registered, and only then is the scene loaded, since its data names those
  // types. Some tests call this once per case in a loop, so references from an earlier pass must
  // not be kept.
  void startWithObjects(const std::string& extra) {
    start();
    auto& r = h().engine().registry();
    vehiclekit::registerVehicleUiComponents(r);  // the fixture registers the vehicle itself
    game::installVehicleAdaptations(h().engine());
    test::GameplaySceneOptions options;
    options.gearButton = false;
    options.vehicles = false;  // the dashboard acts on its own vehicles only
    options.extraObjects = extra;
    loadGameplay(options);
    h().step(2);  // vehicles are built at start
  }
  // Dereferences the lookup without a check, so the name must be a child of "Dash" that carries a
  // UIDashboardButton. A test that expects the button to be gone calls get() itself and compares
  // with null.
  UIDashboardButton& button(const std::string& name) {
    return *get<UIDashboardButton>("Dash/" + name);
  }
  UIDashboardButton& gear() { return button("Gear"); }
  VehicleController& car(const std::string& name = "P1") { return *get<VehicleController>(name); }
  Managers::GameManager& gm() { return *get<Managers::GameManager>("Level"); }
  ChaseView view() { return get<vehiclekit::ChaseCamera>("Chase")->view(); }
  // Joins the names of all active gear images, so comparing with "R" proves both that R is lit and
  // that D and P are hidden. Two lit images would give a string such as "DR".
  std::string images() {
    std::string s;
    for (const char* n : {"D", "R", "P"})
      if (active(std::string("Dash/") + n)) s += n;
    return s;
  }
  // Steps until the gear is reached and the shift has ended, for at most 200 steps, and returns
  // false if that never happens. Gears count from -1 for reverse, and 0 is the first forward gear.
  bool settlesIn(VehicleController& v, int gearNumber) {
    return h().stepUntil([&] { return v.currentGear() == gearNumber && !v.changingGear(); }, 200);
  }
  eng::Color colour(const std::string& name) { return get<eng::Image>("Dash/" + name)->color(); }
};

// The car is put in reverse first, so that the shift to first gear is a real change and the lit
// image has to go from R to D.
TEST_F(GearButton, ParkOutsideTheSpotOnlyShiftsTheVehiclesToFirst) {
  startWith();
  gear().GearDir(1);
  ASSERT_TRUE(settlesIn(car(), -1));
  ASSERT_EQ(images(), "R");
  // Taken after the reverse press, which itself steps the camera; an earlier reading would differ
  // for that reason alone.
  const ChaseView before = view();

  gear().GearDir(2);
  EXPECT_EQ(gear().gearDirection, 2);
  EXPECT_FALSE(gm().levelEnded());
  EXPECT_EQ(images(), "D") << "the car is in first: drive is lit, as the dashboard says";
  EXPECT_EQ(view(), before) << "no camera change";
  EXPECT_TRUE(car().semiAutomatic());
  // The image already shows D while the shift is still under way; the gear itself arrives some
  // steps later.
  EXPECT_TRUE(settlesIn(car(), 0));
  EXPECT_EQ(images(), "D");
}

// Park engages the first forward gear whatever gear the car is in; drive keeps a forward gear.
TEST_F(GearButton, FromAHigherGearParkSelectsFirstAndDriveKeepsTheGear) {
  // Each row is a press and whether it must send the car back to first. A car in gear 2, for
  // example, must get target 0 from park but keep target 2 under drive.
  const struct {
    int gearDir;
    bool toFirst;
  } cases[] = {{UIDashboardButton::kPark, true}, {UIDashboardButton::kDrive, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gearDir);
    // A fresh scene for each case, so the second press does not start from the gear or throttle
    // the first one left behind.
    startWith();
    car().setSemiAutomatic(true);
    // The floating car's free wheels spin up through the gears.
    h().host().input().setAxis("Vertical", 1);
    // Waiting for the shift to end matters as much as the gear: a shift still running would make
    // changingGear() true below whatever the press did.
    ASSERT_TRUE(
        h().stepUntil([&] { return car().currentGear() >= 2 && !car().changingGear(); }, 500));
    const int higher = car().currentGear();
    gear().GearDir(c.gearDir);
    // Read without a step in between, because a shift takes time and the current gear has not
    // moved yet. The gearbox target shows the decision at once.
    EXPECT_EQ(car().physics()->gearbox().targetGear(), c.toFirst ? 0 : higher);
    EXPECT_EQ(car().changingGear(), c.toFirst);
  }
}

TEST_F(GearButton, ParkInTheSpotCompletesTheLevelOnceShowsParkAndHidesTheHint) {
  startWith();
  CheckCompletion::parked = true;
  // The static flag reaches the button's isParked only through a frame, so a press before this
  // step would find the button not armed.
  h().step();
  ASSERT_TRUE(gear().isParked);
  ASSERT_TRUE(active("Dash/Hint"));

  gear().GearDir(2);
  EXPECT_TRUE(gm().levelEnded());
  EXPECT_EQ(images(), "P");
  EXPECT_FALSE(active("Dash/Hint"));
  EXPECT_FALSE(gear().isParked) << "disarmed once used";
  gear().GearDir(2);  // the same frame: disarmed, nothing more

  // 1.5 s leaves room for the sequence to finish. A second completion from the repeated press
  // would show up as a second log line below.
  run(1.5f);  // the completion sequence waits 1 s of real time
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 500);
  EXPECT_EQ(h().log().count("total score is: 500"), 1);
  EXPECT_TRUE(gear().isParked) << "the next frame arms it again while parked";
}

// As an automatic's parking lock, park does not engage while the car moves, even where the pad
// says parked: the gear, the lit image and the speed stay, the level goes on, and a hint to stop
// first shows for its time.
TEST_F(GearButton, ParkWhileMovingIsRefusedWithAHintAndTheGearStays) {
  startWith();
  CheckCompletion::parked = true;
  auto* body = h().component<eng::Rigidbody>("P1");
  const glm::vec3 forward = h().object("P1")->transform().forward();
  // Each gear is tried with the car rolling the way that gear drives, forward for D and backward
  // for R, so the refusal is shown for both signs of speed.
  const struct {
    int gear;
    float sign;
    const char* lit;
  } cases[] = {{UIDashboardButton::kDrive, 1.f, "D"}, {UIDashboardButton::kReverse, -1.f, "R"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lit);
    gear().GearDir(c.gear);
    ASSERT_TRUE(settlesIn(car(), c.gear == UIDashboardButton::kReverse ? -1 : 0));
    // The body takes metres per second: 41 km/h divided by 3.6 is about 11.4 m/s. Starting at 41
    // leaves 6 km/h to lose before the check for more than 35 below would fail.
    body->setVelocity(forward * (c.sign * 41.f / 3.6f));
    h().step();
    gear().GearDir(UIDashboardButton::kPark);
    EXPECT_FALSE(gm().levelEnded());
    // The refused press must not be stored either: gearDirection still holds the earlier drive or
    // reverse, in step with the lit image.
    EXPECT_EQ(gear().gearDirection, c.gear);
    EXPECT_EQ(images(), c.lit);
    EXPECT_FALSE(car().changingGear());
    EXPECT_TRUE(active("Dash/Stop"));
    h().step();
    EXPECT_GT(car().speedKmh(), 35.f) << "a refused park does not stop the car";
    run(gear().stopHintSeconds);
    EXPECT_FALSE(active("Dash/Stop"));
    // Brings the car to rest, so that the next case can change gear and the last press after the
    // loop is made at standstill.
    body->setVelocity(glm::vec3(0.f));
    h().step();
  }
  gear().GearDir(UIDashboardButton::kPark);
  EXPECT_TRUE(gm().levelEnded()) << "at rest the same press wins";
  EXPECT_EQ(images(), "P");
  EXPECT_FALSE(active("Dash/Stop"));
}

TEST_F(GearButton, TheParkedFlagStepShowsAndHidesTheHintEveryFrame) {
  startWith();
  // Going true, false, true covers showing, hiding and showing again, so a hint that works only
  // the first time would fail. One step must be enough for each change.
  for (bool parked : {true, false, true}) {
    CheckCompletion::parked = parked;
    h().step();
    EXPECT_EQ(gear().isParked, parked);
    EXPECT_EQ(active("Dash/Hint"), parked);
  }
}

// The views follow one another as ThirdPerson, FirstPerson, Wheel, Fixed. Camera and image change
// within the call itself, so they are checked without a step, while the gear needs settlesIn().
TEST_F(GearButton, DriveAndReverseStepTheChaseCameraEachTime) {
  startWith();
  ASSERT_EQ(view(), ChaseView::ThirdPerson);
  gear().GearDir(0);
  EXPECT_EQ(view(), ChaseView::FirstPerson);
  EXPECT_EQ(images(), "D");
  gear().GearDir(0);
  EXPECT_EQ(view(), ChaseView::Wheel) << "drive twice steps twice";
  gear().GearDir(1);
  EXPECT_EQ(view(), ChaseView::Fixed);
  EXPECT_EQ(images(), "R");
  EXPECT_TRUE(settlesIn(car(), -1));
  gear().GearDir(0);
  EXPECT_EQ(images(), "D");
  EXPECT_TRUE(settlesIn(car(), 0));
}

TEST_F(GearButton, ReverseReappliedOnResumeShiftsButLeavesTheCamera) {
  startWith();
  ASSERT_EQ(gm().gear_UI.get(), &gear()) << "the level controller found the gear button";
  gear().GearDir(1);
  ASSERT_TRUE(settlesIn(car(), -1));
  // Recorded after the reverse press has made its own camera step, so any difference after the
  // resume would come from the resume.
  const ChaseView before = view();
  // The car went back to drive by another way (the keyboard, another button): resume must shift.
  car().startGearChange(0);
  ASSERT_TRUE(settlesIn(car(), 0));
  gm().Pause();
  h().step(5);
  gm().Resumegame();
  EXPECT_TRUE(gm().isResume);
  // The gear was changed behind the button's back, so its stored direction is still reverse. That
  // stored value is what the resume applies, not the gear the car is in.
  EXPECT_EQ(images(), "R");
  EXPECT_EQ(view(), before);
  EXPECT_TRUE(settlesIn(car(), -1));
}

// The starting direction is drive, so each notified change counts as one more drive press and
// moves the camera on by one view. That makes the view a counter of how often the listener ran.
TEST_F(GearButton, AScrollBarOnTheButtonAppliesTheGearOnEachChange) {
  startWithGearScrollBar();
  ASSERT_EQ(gear().gearSlider.get(), get<eng::Scrollbar>("Dash/Gear/Bar"));
  get<eng::Scrollbar>("Dash/Gear/Bar")->setValue(0.5f);
  EXPECT_EQ(view(), ChaseView::FirstPerson) << "drive applied again: one camera step";
  // Changes the value without telling the listeners, so the camera must stay where the earlier
  // setValue() left it.
  get<eng::Scrollbar>("Dash/Gear/Bar")->setValueWithoutNotify(0.2f);
  EXPECT_EQ(view(), ChaseView::FirstPerson);
}

TEST_F(GearButton, AScrollBarThatOutlivesItsButtonNoLongerCallsIt) {
  startWithGearScrollBar();
  eng::Scrollbar* bar = get<eng::Scrollbar>("Dash/Gear/Bar");
  ASSERT_EQ(gear().gearSlider.get(), bar);
  const ChaseView before = view();
  // Destroys only the button component, not its object, so the child bar survives. The step after
  // it lets the removal take effect before the lookup below expects null.
  h().engine().scene().destroy(&gear());
  h().step();
  ASSERT_EQ(get<UIDashboardButton>("Dash/Gear"), nullptr);
  ASSERT_EQ(get<eng::Scrollbar>("Dash/Gear/Bar"), bar) << "the bar itself lives on";
  bar->setValue(0.7f);  // freed memory before the listener held the button by Ref
  EXPECT_EQ(view(), before) << "no gear applied by a button that has gone";
}

// One car goes through low, low and high, off, then low again; the fourth click proves that the
// cycle wraps. The image is white while either beam is on.
TEST_F(GearButton, HeadlightsCycleOnOnePlayerVehicle) {
  startWith();
  struct Step {
    bool low, high;
  };
  for (Step s : {Step{true, false}, Step{true, true}, Step{false, false}, Step{true, false}}) {
    button("Lights").OnClicked();
    EXPECT_EQ(car().lowBeam(), s.low);
    EXPECT_EQ(car().highBeam(), s.high);
    EXPECT_EQ(colour("Lights"), s.low || s.high ? kWhite : kGrey);
  }
}

TEST_F(GearButton, HeadlightsAddHighBeamsToTheFirstLowOnlyVehicleAndSkipTheRest) {
  startWith(floatingCar("P1", 0) + "," + floatingCar("P2", 5));
  // Both cars start with low beams only, so each qualifies for high beams and only their order
  // decides which one a click changes.
  car("P1").setLowBeam(true);
  car("P2").setLowBeam(true);
  button("Lights").OnClicked();
  EXPECT_TRUE(car("P1").highBeam());
  EXPECT_TRUE(car("P2").lowBeam());
  EXPECT_FALSE(car("P2").highBeam());
  button("Lights").OnClicked();  // P1 high -> off; P2 low only -> high, and the click stops there
  EXPECT_FALSE(car("P1").lowBeam() || car("P1").highBeam());
  EXPECT_TRUE(car("P2").highBeam());
}

// Two cars must stay untouched: one is driven by the AI, the other has its control switched off.
// Comparing them with their state before the click catches an action that reaches every vehicle.
TEST_F(GearButton, ClickActionsApplyToPlayerVehiclesOnly) {
  startWith(floatingCar("P1", 0) + "," + floatingCar("AI", 5, R"(, "aiDriven": true)") + "," +
            floatingCar("Parked", 10, R"(, "canControl": false)"));
  // A pointer to a getter of VehicleController, so one loop body can check four different flags.
  // It is called as (car().*c.flag)().
  struct Case {
    const char* button;
    bool (VehicleController::*flag)() const;
  };
  const Case cases[] = {{"ABS", &VehicleController::abs},
                        {"ESP", &VehicleController::esp},
                        {"TCS", &VehicleController::tcs},
                        {"SH", &VehicleController::steeringAssist}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The expected value comes from the current state, since the flags need not all start the
    // same. The first click must invert it and the second must restore it.
    const bool before = (car().*c.flag)();
    const bool aiBefore = (car("AI").*c.flag)(), parkedBefore = (car("Parked").*c.flag)();
    button(c.button).OnClicked();
    EXPECT_EQ((car().*c.flag)(), !before);
    EXPECT_EQ(colour(c.button), !before ? kWhite : kGrey);
    EXPECT_EQ((car("AI").*c.flag)(), aiBefore);
    EXPECT_EQ((car("Parked").*c.flag)(), parkedBefore);
    button(c.button).OnClicked();
    EXPECT_EQ((car().*c.flag)(), before);
  }

  struct Indicator {
    const char* button;
    IndicatorMode from, to;
  };
  // A click on the side already blinking switches it off; from any other listed mode, even All, it
  // selects that side.
  const Indicator indicators[] = {{"Left", IndicatorMode::Off, IndicatorMode::Left},
                                  {"Left", IndicatorMode::Left, IndicatorMode::Off},
                                  {"Left", IndicatorMode::Right, IndicatorMode::Left},
                                  {"Left", IndicatorMode::All, IndicatorMode::Left},
                                  {"Right", IndicatorMode::Off, IndicatorMode::Right},
                                  {"Right", IndicatorMode::Right, IndicatorMode::Off},
                                  {"Right", IndicatorMode::Left, IndicatorMode::Right}};
  for (const Indicator& c : indicators) {
    SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(static_cast<int>(c.from)));
    // Set directly for each row, so a row does not depend on what the click before it left.
    car().setIndicators(c.from);
    car("AI").setIndicators(IndicatorMode::Off);
    button(c.button).OnClicked();
    EXPECT_EQ(car().indicators(), c.to);
    EXPECT_EQ(car("AI").indicators(), IndicatorMode::Off);
  }

  // The three clicks follow each other without a step, so the engine cannot finish starting before
  // the last one, which has to be ignored.
  ASSERT_EQ(car().engineState(), vehiclekit::EngineState::Running);
  button("Start").OnClicked();
  EXPECT_EQ(car().engineState(), vehiclekit::EngineState::Off);
  EXPECT_EQ(car("AI").engineState(), vehiclekit::EngineState::Running);
  button("Start").OnClicked();
  EXPECT_EQ(car().engineState(), vehiclekit::EngineState::Starting);
  button("Start").OnClicked();
  EXPECT_EQ(car().engineState(), vehiclekit::EngineState::Starting) << "nothing while starting";

  // The quality buttons act on the engine's setting and not on a car: Low gives level 1, Med 3 and
  // High 5.
  for (auto [name, level] : {std::pair{"Low", 1}, std::pair{"Med", 3}, std::pair{"High", 5}}) {
    button(name).OnClicked();
    EXPECT_EQ(h().engine().quality().level, level) << name;
  }
}

TEST_F(GearButton, TheHeadlightHighlightCountsHighBeamsOfAnyVehicleAndTheLastOneWins) {
  // The middle row shows that a low beam alone leaves the image grey in Check(), although a click
  // that switches on the low beam paints it white.
  struct Case {
    bool aiLow, aiHigh;
    eng::Color expected;
  };
  // The player's car (no lights) is checked first and greys the image; the AI car comes last.
  for (Case c : {Case{false, true, kWhite}, Case{true, false, kGrey}, Case{false, false, kGrey}}) {
    startWith(floatingCar("P1", 0) + "," + floatingCar("AI", 5, R"(, "aiDriven": true)"));
    car("AI").setLowBeam(c.aiLow);
    car("AI").setHighBeam(c.aiHigh);
    // A middle grey that is neither result, so a Check() that wrote nothing would fail in every
    // case.
    get<eng::Image>("Dash/Lights")->setColor({0.5f, 0.5f, 0.5f, 1});
    button("Lights").Check();
    EXPECT_EQ(colour("Lights"), c.expected);
  }
}

TEST_F(GearButton, DisablingTheGearButtonSwitchesSemiAutomaticOffForPlayerVehicles) {
  startWith(floatingCar("P1", 0) + "," + floatingCar("AI", 5, R"(, "aiDriven": true)"));
  // Pressing drive is what switches the player's car to semi-automatic; the AI car is set by hand
  // so that both have something to lose.
  gear().GearDir(0);
  car("AI").setSemiAutomatic(true);
  ASSERT_TRUE(car().semiAutomatic());
  h().object("Dash/ABS")->setActive(false);  // another type: no effect
  EXPECT_TRUE(car().semiAutomatic());
  // Deactivating the whole object is what triggers the rule, and it applies within the call,
  // without a step.
  h().object("Dash/Gear")->setActive(false);
  EXPECT_FALSE(car().semiAutomatic());
  EXPECT_TRUE(car("AI").semiAutomatic());
}

TEST_F(GearButton, ParkWithoutALevelControllerIsReportedNotACrash) {
  // Only the gear images are wired, so the hint, the mobile buttons and the level controller are
  // all absent. The step with the parked flag set must cope without a hint too.
  startWith(floatingCar("P1", 0), R"(, "gearImages": ["Dash/D", "Dash/R", "Dash/P"])");
  CheckCompletion::parked = true;
  h().step();
  gear().GearDir(2);
  EXPECT_TRUE(h().log().contains("has no gameManager"));
  EXPECT_EQ(images(), "P");
  gear().GearDir(1);  // no mobile buttons either: reverse still shows and shifts
  EXPECT_EQ(images(), "R") << "the car has left park for reverse";
  EXPECT_TRUE(settlesIn(car(), -1));
}

}  // namespace
