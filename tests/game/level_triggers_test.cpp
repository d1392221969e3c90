// Level triggers on real physics: kinematic or dynamic movers tagged "Player" or "SpeedLimiter"
// pass through fail zones, relays, coins and traffic zones of the fixture gameplay scene. The
// finish pad reads the parked flags of the vehicle's own wheels, which the tests set.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <functional>
#include <vector>

#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_triggers.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "game/vehicle/ui_dashboard_button.h"
#include "platform/animator.h"
#include "platform/color.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/preferences.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace {

using Managers::GameManager;

// Helpers for building trigger zones and movers by hand. They create objects in the scene that is
// current when they are called, so a test loads its gameplay scene first. Zones mostly sit at x =
// 30, with movers brought to them.
class LevelTriggers : public test::GameTest {
 protected:
  // Looks the manager up anew on each call, so it follows a reloaded scene. The result is
  // dereferenced unchecked: the scene must hold a "Level" object with a GameManager.
  GameManager& gm() { return *get<GameManager>("Level"); }

  // A cube 2 units on a side at `at`, so it reaches 1 unit each way: one placed at x = 30 covers x
  // from 29 to 31.
  eng::GameObject* zone(const std::string& name, glm::vec3 at, bool trigger = true) {
    eng::GameObject* o = h().scene().createObject(name);
    o->transform().setPosition(at);
    auto* box = o->addComponent<eng::BoxCollider>();
    box->setSize({2.f, 2.f, 2.f});
    box->setTrigger(trigger);
    return o;
  }
  /// A kinematic mover, far away until moved.
  eng::GameObject* mover(const std::string& tag) {
    eng::GameObject* o = h().scene().createObject("Mover" + tag);
    o->setTag(tag);
    // Height 50 keeps the new body clear of the zones at height 0, so creating a mover touches
    // nothing by itself.
    o->transform().setPosition({0.f, 50.f, 0.f});
    auto* rb = o->addComponent<eng::Rigidbody>();
    // Kinematic and without gravity, so the mover stays where moveTo puts it and the overlap with
    // a zone is the only thing under test.
    rb->setKinematic(true);
    rb->setUseGravity(false);
    o->addComponent<eng::BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
    return o;
  }
  // Sets the position in one jump, with no sweep, so zones lying between the two places are not
  // entered. The two steps give physics the chance to see the new overlap and report it.
  void moveTo(eng::GameObject* o, glm::vec3 at) {
    o->transform().setPosition(at);
    h().step(2);
  }
  /// The fixture played with the garage's second car, past its first frame: that car's wheels.
  std::vector<vehiclekit::VehicleWheel*> playCar1() {
    // The order matters: the car choice is written after start() and before the scene loads, so it
    // is already in place when the scene picks its car. The index counts from zero, so 1 means
    // Car1.
    start();
    h().prefs().setInt(game::keys::kPlayerCarSelected, 1);
    loadGameplay();
    h().step();
    // These pointers belong to the scene just loaded. A test that loops calls playCar1 again and
    // takes the new list each time.
    return wheelsOf("Cars/Car1");
  }
  // Enters the zone, then leaves it 30 units upwards. Ending outside is what makes a second call
  // with the same mover count as a new entry.
  void passThrough(eng::GameObject* o, glm::vec3 zoneAt) {
    moveTo(o, zoneAt);
    moveTo(o, zoneAt + glm::vec3(0.f, 30.f, 0.f));
  }
};

TEST_F(LevelTriggers, AFailZoneFiresOnEverySpeedLimiterEntryAndNothingElse) {
  startGameplay();
  h().step();
  auto* failed = zone("Zone", {30.f, 0.f, 0.f})->addComponent<Failed>();
  int raised = 0;
  failed->event01.addListener([&] { ++raised; });
  // Wrong tags go first, while the count is still 0, so a call from either of them would show up
  // alone.
  passThrough(mover("Player"), {30.f, 0.f, 0.f});
  passThrough(mover("Untagged"), {30.f, 0.f, 0.f});
  EXPECT_EQ(raised, 0);
  eng::GameObject* limiter = mover("SpeedLimiter");
  // Two full passes by one limiter are two entries, hence 2 below: this zone does not latch after
  // its first event.
  passThrough(limiter, {30.f, 0.f, 0.f});
  passThrough(limiter, {30.f, 0.f, 0.f});
  EXPECT_EQ(raised, 2);
}

TEST_F(LevelTriggers, TheRelayRaisesItsWinOnceAndItsFailOnceIndependently) {
  startGameplay();
  h().step();
  eng::GameObject* relayObject = zone("Relay", {30.f, 0.f, 0.f});
  auto* relay = relayObject->addComponent<Orlu::EventHandler>();
  // A solid part of the same relay for the collision.
  eng::GameObject* wall = h().scene().createObject("Wall", relayObject);
  // The wall covers z from 9 to 11 and the relay's trigger z from -1 to 1, so a body between them
  // can hit one without touching the other.
  wall->transform().setPosition({30.f, 0.f, 10.f});
  wall->addComponent<eng::BoxCollider>()->setSize({2.f, 2.f, 2.f});
  int wins = 0, fails = 0;
  relay->winEvent.addListener([&] { ++wins; });
  relay->gameFailEvent.addListener([&] { ++fails; });

  eng::GameObject* player = mover("Player");
  // The second pass is a real new entry, so a count of 1 shows that the relay itself remembers its
  // win. The limiter's pass must then raise neither event.
  passThrough(player, {30.f, 0.f, 0.f});
  passThrough(player, {30.f, 0.f, 0.f});
  passThrough(mover("SpeedLimiter"), {30.f, 0.f, 0.f});
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(fails, 0);

  // A dynamic player body driving into the wall, twice.
  wall->addComponent<Orlu::EventHandler>()->gameFailEvent.addListener([&] { ++fails; });
  eng::GameObject* car = h().scene().createObject("Car");
  car->setTag("Player");
  car->transform().setPosition({30.f, 0.f, 5.f});
  car->addComponent<eng::BoxCollider>()->setSize({1.f, 1.f, 1.f});
  // Left dynamic, unlike the movers, because the wall is solid and the hit has to come from a real
  // collision. Without gravity the car stays level with the wall.
  auto* body = car->addComponent<eng::Rigidbody>();
  body->setUseGravity(false);
  for (int hit = 0; hit < 2; ++hit) {
    // Put back and given its speed again for each hit. The car's front starts at z = 5.5 and the
    // wall's face is at z = 9, so 3.5 units at 10 units/s take about 0.35 s, well inside the 1 s
    // run.
    car->transform().setPosition({30.f, 0.f, 5.f});
    body->setVelocity({0.f, 0.f, 10.f});
    run(1.f);
  }
  // Both handlers feed the same counter, so 1 covers the two hits together: the first raised the
  // event, the second did not.
  EXPECT_EQ(fails, 1);
  EXPECT_EQ(wins, 1);
}

TEST_F(LevelTriggers, AFailRelayTouchedAfterTheWinPaysOnceAndShowsOnlyTheCompletePanel) {
  test::GameplaySceneOptions options;
  // Both zones are wired through scene data instead of C++ listeners: the relay's win calls
  // Complete on the manager, and the hazard's event calls Fail on the same manager.
  options.extraObjects = R"([
    {"name": "Relay", "position": [30, 0, 0], "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2]}},
      {"type": "Orlu::EventHandler", "fields": {
        "winEvent": [{"target": "Level", "component": "Managers::GameManager", "op": "Complete"}]}}]},
    {"name": "Hazard", "position": [60, 0, 0], "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2]}},
      {"type": "Failed", "fields": {
        "event01": [{"target": "Level", "component": "Managers::GameManager", "op": "Fail"}]}}]}
  ])";
  start();
  // A score other than zero shows that the reward is added to what was there: 10 + 500 = 510. A
  // second payment would give 1010.
  h().prefs().setInt(game::keys::kTotalScore, 10);
  loadGameplay(options);
  h().step();
  eng::GameObject* player = mover("Player");
  player->setTag("Player");
  moveTo(player, {30.f, 0.f, 0.f});
  ASSERT_TRUE(gm().levelEnded());
  // Time stands still after the win, so no physics step could report the hazard; a listener
  // calling Fail() directly is the remaining way in.
  get<Failed>("Hazard")->event01.invoke();
  // Leaves time for a late panel or a second payment to turn up before the checks.
  run(1.5f);
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 510);
  EXPECT_TRUE(active("UI/CompletePanel"));
  EXPECT_FALSE(active("UI/FailedPanel"));
}

TEST_F(LevelTriggers, ACoinTouchedByThePlayerShowsItsEffectAndGoesHalfASecondLater) {
  start();
  // An arbitrary starting score. It must still be 77 at the end, since touching this coin does not
  // pay into the total.
  h().prefs().setInt(game::keys::kTotalScore, 77);
  loadGameplay();
  h().step();
  eng::GameObject* coin = zone("Coin", {30.f, 0.f, 0.f});
  coin->addComponent<CoinCollecter>();
  eng::GameObject* effect = h().scene().createObject("Effect", coin);
  // Hidden at first, so seeing it active later proves that the coin switched it on.
  effect->setActive(false);

  moveTo(mover("SpeedLimiter"), {30.f, 0.f, 0.f});
  EXPECT_FALSE(effect->activeSelf());
  moveTo(mover("Player"), {30.f, 0.f, 0.f});
  EXPECT_TRUE(effect->activeSelf());
  EXPECT_TRUE(coin->activeSelf());
  // The touch came during moveTo's two steps, so slightly more than 0.4 s has passed here and the
  // coin must still be there. The next 0.1 s carries it past the half second.
  run(0.4f);
  EXPECT_TRUE(coin->activeSelf());
  run(0.1f);
  EXPECT_FALSE(coin->activeSelf());
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 77);
}

TEST_F(LevelTriggers, AnyContactStartsTheAnimationOfTheAiObject) {
  test::GameplaySceneOptions options;
  // The animator starts disabled, with a one-second move from z = 0 to z = 10, so the object's z
  // tells whether and how far it has played.
  options.extraObjects = R"([{"name": "Ai", "components": [{"type": "Animator", "enabled": false,
    "fields": {"defaultState": "Drive", "states": [{"name": "Drive", "keys": [
      {"time": 0, "position": [0, 0, 0]}, {"time": 1, "position": [0, 0, 10]}]}]}}]}])";
  startGameplay(options);
  h().step();
  eng::GameObject* ai = h().object("Ai");
  zone("Start", {30.f, 0.f, 0.f})->addComponent<AiLvl3>()->aiLvl3 = ai;
  h().step(10);
  EXPECT_EQ(ai->transform().localPosition().z, 0.f) << "the animator waits until switched on";
  // The mover's tag is one that no other zone here reacts to, which shows that this trigger does
  // not look at tags.
  moveTo(mover("Untagged"), {30.f, 0.f, 0.f});
  EXPECT_TRUE(ai->getComponent<eng::Animator>()->enabled());
  // Twice the clip's length: z = 10 afterwards means the clip played once and held its last key,
  // without starting over.
  run(2.f);
  EXPECT_NEAR(ai->transform().localPosition().z, 10.f, 1e-4f);
}

TEST_F(LevelTriggers, TheShippedBarrierGateOpensOnContactAndTheBystandersPlayTheirStates) {
  test::GameplaySceneOptions options;
  options.extraObjects = R"([{"name": "Gate", "prefab": "barrier_gate", "position": [30, 0, 8]},
    {"name": "Crowd", "children": [{"name": "B0", "prefab": "bystander"},
      {"name": "B1", "prefab": "bystander"}, {"name": "B2", "prefab": "bystander"}]}])";
  startGameplay(options);
  h().step();
  // The zone is separate from the gate: it covers z from -1 to 1 while the gate stands at z = 8,
  // so the contact has to reach the gate through the aiLvl3 reference.
  zone("Start", {30.f, 0.f, 0.f})->addComponent<AiLvl3>()->aiLvl3 = h().object("Gate");
  const char* states[] = {"Yelling", "TalkinginPhone", "Idle2"};
  // Each bystander gets a different state by name. The same names are compared again after more
  // than 3 s, when the states must still be current and playing.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(
        h().call("Crowd/B" + std::to_string(i), "Animator", "Play", std::string(states[i])));
  eng::Transform& arm = h().object("Gate/Arm")->transform();
  run(1.f);
  EXPECT_NEAR(arm.localEulerAngles().z, 0.f, 1e-3f) << "the gate stays closed until touched";
  moveTo(mover("Player"), {30.f, 0.f, 0.f});
  run(2.f);
  EXPECT_NEAR(arm.localEulerAngles().z, 80.f, 1e-2f);
  for (int i = 0; i < 3; ++i) {
    auto* a = h().component<eng::Animator>("Crowd/B" + std::to_string(i));
    EXPECT_EQ(a->currentState(), states[i]);
    EXPECT_TRUE(a->isPlaying());
  }
  // Any log line containing "ANIM:" fails the test, and the whole log is printed with the failure.
  EXPECT_FALSE(h().log().contains("ANIM:")) << ::testing::PrintToString(h().log().lines());
}

// One setup of the traffic zone. With redLight false the zone's red light reference is never
// assigned; isBreak decides whether eventSpeedZero is expected.
struct TrafficCase {
  const char* name;
  bool redLight;
  bool isBreak;
};

TEST_F(LevelTriggers, TheTrafficZoneRunsItsSequenceInGameTime) {
  const TrafficCase cases[] = {{"with lights", true, false},
                               {"without red light", false, false},
                               {"with brake event", true, true}};
  for (const TrafficCase& c : cases) {
    SCOPED_TRACE(c.name);
    startGameplay();
    h().step();
    eng::GameObject* train = h().scene().createObject("Train");
    train->transform().setPosition({0.f, 20.f, 100.f});
    train->transform().setLocalEulerAngles({0.f, 90.f, 0.f});  // its forward is world +x
    train->addComponent<eng::BoxCollider>();
    auto* trainBody = train->addComponent<eng::Rigidbody>();
    // Without gravity, and high above the rest, the train keeps still until the zone moves it, so
    // its velocity shows the zone's work alone.
    trainBody->setUseGravity(false);
    eng::GameObject* red = h().scene().createObject("Red");
    eng::GameObject* green = h().scene().createObject("Green");
    eng::GameObject* barrier = h().scene().createObject("Barrier");
    // Lights and barrier start inactive, so whatever is active later was switched on by the
    // sequence.
    red->setActive(false);
    green->setActive(false);
    barrier->setActive(false);

    eng::GameObject* zoneObject = zone("Traffic", {30.f, 0.f, 0.f});
    auto* traffic = zoneObject->addComponent<MoveAi>();
    traffic->aiTrain = train;
    if (c.redLight) traffic->redLight = red;
    traffic->greenLight = green;
    traffic->trainTriggers = {barrier};
    // The timeline from the touch: red and barrier until 1 s, then the train drives; at 1 + 2 = 3
    // s the green phase begins and the barrier goes; at 3 + 1 = 4 s the train is stopped.
    traffic->aiWaitTime = 1.f;
    traffic->greenLightOnTime = 2.f;
    traffic->timeToStop = 1.f;
    traffic->force = 8.f;
    traffic->isBreak = c.isBreak;
    int brakes = 0;
    traffic->eventSpeedZero.addListener([&] { ++brakes; });

    moveTo(mover("Player"), {30.f, 0.f, 0.f});
    EXPECT_FALSE(traffic->fired()) << "only a SpeedLimiter starts it";
    eng::GameObject* limiter = mover("SpeedLimiter");
    moveTo(limiter, {30.f, 0.f, 0.f});
    ASSERT_TRUE(traffic->fired());
    EXPECT_EQ(brakes, c.isBreak ? 1 : 0);
    // The zone switches its own collider off when it fires, which is why the limiter's return at
    // the end cannot start it again.
    EXPECT_FALSE(zoneObject->getComponent<eng::BoxCollider>()->enabled());
    EXPECT_EQ(red->activeSelf(), c.redLight);
    EXPECT_TRUE(barrier->activeSelf());
    EXPECT_LT(glm::length(trainBody->velocity()), 1e-3f);

    // The pause lasts 3 s against a red phase of 1 s, so a timer that ignored the time scale would
    // have sent the train off by now.
    h().engine().time().setTimeScale(0.f);  // paused: the red phase stands still
    run(3.f);
    EXPECT_LT(glm::length(trainBody->velocity()), 1e-3f);
    h().engine().time().setTimeScale(1.f);

    run(1.f);  // red phase over: the train moves off forwards
    EXPECT_NEAR(trainBody->velocity().x, 8.f, 0.1f);
    EXPECT_NEAR(trainBody->velocity().z, 0.f, 0.1f);
    EXPECT_TRUE(barrier->activeSelf());
    // The extra 0.05 s here and in the next run carries the clock clearly past each phase change,
    // so the checks do not sit on the very frame of the change.
    run(2.05f);  // green
    // The green light depends on the red one: in the case without a red light it stays off
    // although it was assigned. The barrier drops either way.
    EXPECT_EQ(green->activeSelf(), c.redLight);
    EXPECT_FALSE(red->activeSelf());
    EXPECT_FALSE(barrier->activeSelf());
    EXPECT_FALSE(trainBody->isKinematic());
    run(1.05f);  // stopped
    // Stopping is done by making the body kinematic. The position is compared over another half
    // second to show that it really stands.
    EXPECT_TRUE(trainBody->isKinematic());
    const glm::vec3 stoppedAt = train->transform().position();
    run(0.5f);
    EXPECT_LT(glm::distance(train->transform().position(), stoppedAt), 1e-4f);

    moveTo(limiter, {0.f, 50.f, 0.f});
    moveTo(limiter, {30.f, 0.f, 0.f});
    EXPECT_EQ(brakes, c.isBreak ? 1 : 0) << "the zone fires once";
  }
}

// Parked flags in the order of wheelsOf, with the expected static flag and pad colour. One wheel
// off at either end of the list is enough to deny the park.
struct PadCase {
  const char* name;
  std::vector<bool> wheels;
  bool parked;
  bool green;
};

TEST_F(LevelTriggers, TheFinishPadTable) {
  const PadCase cases[] = {{"all four parked", {true, true, true, true}, true, true},
                           {"last wheel off", {true, true, true, false}, false, false},
                           {"first wheel off", {false, true, true, true}, false, false},
                           {"none parked", {false, false, false, false}, false, false}};
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto wheels = playCar1();
    ASSERT_EQ(wheels.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) wheels[i]->isParked = c.wheels[i];
    // The car is at rest, but the pad changes only after the wheels have agreed for this long, so
    // checking sooner would read the old state.
    run(CheckCompletion::kSettleSeconds);
    EXPECT_EQ(CheckCompletion::parked, c.parked);
    EXPECT_EQ(get<eng::MeshRenderer>("Pad")->material().color,
              c.green ? eng::Color::green() : eng::Color::yellow());
  }
}

// Parked means that park would win now. A car rolling through the bay is never parked, however its
// wheels lie; at rest the wheels must agree for a moment before the pad changes either way, so a
// wheel whose contact wavers between the base and the road (on the bay's edge) makes nothing
// blink; and moving off clears it at once.
TEST_F(LevelTriggers, ThePadIsGreenOnlyForACarAtRestAndAWaveringWheelMakesNothingBlink) {
  const auto wheels = playCar1();
  ASSERT_EQ(wheels.size(), 4u);
  auto* body = get<eng::Rigidbody>("Cars/Car1");
  const glm::vec3 forward = h().object("Cars/Car1")->transform().forward();
  const auto green = [&] {
    return get<eng::MeshRenderer>("Pad")->material().color == eng::Color::green();
  };
  // Frames, over `seconds` of game time, in which the pad's state differed from `expected`.
  const auto framesOtherThan = [&](bool expected, float seconds,
                                   const std::function<void(int)>& each) {
    // Counts frames, not mismatches: the static flag, the pad's colour and the gear button's copy
    // must all match, and a frame where several differ adds 1. `each` runs before the step, so the
    // flags it sets are there for that frame.
    int other = 0;
    for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
      if (each) each(i);
      h().step();
      other += CheckCompletion::parked != expected || green() != expected ||
               get<UIDashboardButton>("Gear")->isParked != expected;
    }
    return other;
  };

  // With all four wheels on the base, speed is the one thing that can keep the pad from turning
  // green.
  for (auto* w : wheels) w->isParked = true;
  for (float kmh : {18.f, 41.f}) {
    // Converts km/h to units per second: 18 / 3.6 = 5 and 41 / 3.6 is about 11.4.
    body->setVelocity(forward * (kmh / 3.6f));
    EXPECT_EQ(framesOtherThan(false, 1.f, {}), 0) << kmh << " km/h through the bay";
  }
  body->setVelocity(glm::vec3(0.f));
  h().step();
  EXPECT_FALSE(CheckCompletion::parked) << "at rest for one frame only";
  run(CheckCompletion::kSettleSeconds);
  ASSERT_TRUE(CheckCompletion::parked);

  // Off the base on frames 0, 3, 6 and so on: one frame in three, never long enough to count as
  // settled.
  const auto waver = [&](int frame) { wheels[3]->isParked = frame % 3 != 0; };
  EXPECT_EQ(framesOtherThan(true, 1.f, waver), 0) << "a wavering wheel keeps a parked car parked";
  wheels[3]->isParked = false;
  run(CheckCompletion::kSettleSeconds);
  EXPECT_FALSE(CheckCompletion::parked) << "a wheel that stays off the base";
  // The reverse pattern, on the base one frame in three. Starting from not parked, it must not be
  // enough to turn the pad green.
  const auto waverOff = [&](int frame) { wheels[3]->isParked = frame % 3 == 0; };
  EXPECT_EQ(framesOtherThan(false, 1.f, waverOff), 0) << "and one that wavers does not park it";

  wheels[3]->isParked = true;
  run(CheckCompletion::kSettleSeconds);
  ASSERT_TRUE(CheckCompletion::parked);
  // About 0.28 units per second. Even this clears the flag within one frame, with no settling
  // time, while a wheel leaving the base has to stay off first.
  body->setVelocity(forward * (1.f / 3.6f));  // 1 km/h
  h().step();
  EXPECT_FALSE(CheckCompletion::parked) << "moving off";
  EXPECT_FALSE(green());
}

// The pad's state is simulation: the autopilot's park, and a player's press replayed, read it in a
// step. It changes at the same fixed step however the frames cut the steps up.
TEST_F(LevelTriggers, ThePadParksAtTheSameStepAtAnyFrameRate) {
  std::vector<int> parkedAt;
  // Three frame lengths, about 0.020, 0.007 and 0.048 s, so the same fixed steps are grouped into
  // frames differently each time.
  for (float dt : {0.02f, 1.f / 144.f, 1.f / 21.f}) {
    SCOPED_TRACE(dt);
    const auto wheels = playCar1();
    ASSERT_EQ(wheels.size(), 4u);
    for (auto* w : wheels) w->isParked = true;
    // Counted in fixed steps by the observer, not in frames. -1 stands for not parked yet, and the
    // first step counts as 1.
    int steps = 0, at = -1;
    h().host().setStepObserver([&] {
      ++steps;
      if (at < 0 && CheckCompletion::parked) at = steps;
    });
    for (int i = 0; i < 200 && at < 0; ++i) h().host().frame(dt);
    // The observer captures this pass's local variables by reference, so it has to be removed
    // before they go out of scope.
    h().host().setStepObserver({});
    parkedAt.push_back(at);
  }
  // Rules out three runs that agree merely because none of them parked and all stayed at -1.
  EXPECT_GT(parkedAt[0], 0);
  EXPECT_EQ(parkedAt[1], parkedAt[0]);
  EXPECT_EQ(parkedAt[2], parkedAt[0]);
}

// The pad stops at the first wheel that is not parked, so a gone wheel first or last in the list
// must both read as not parked.
TEST_F(LevelTriggers, ADestroyedWheelCountsAsNotParked) {
  for (std::size_t gone : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE(gone);
    const auto wheels = playCar1();
    ASSERT_EQ(wheels.size(), 4u);
    for (auto* w : wheels) w->isParked = true;
    run(CheckCompletion::kSettleSeconds);
    ASSERT_TRUE(CheckCompletion::parked);
    // The pad is already green here, so losing the wheel has to turn a parked state back, not just
    // prevent one.
    h().scene().destroy(&wheels[gone]->gameObject());
    EXPECT_TRUE(h().stepUntil([] { return !CheckCompletion::parked; }, 60));
    // The list is read again because wheels[gone] pointed into the destroyed object. The new list
    // keeps four entries with null in the gone wheel's place, so the other indices do not shift.
    const auto after = wheelsOf("Cars/Car1");
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[gone], nullptr);
    EXPECT_EQ(get<eng::MeshRenderer>("Pad")->material().color, eng::Color::yellow());
  }
}

TEST_F(LevelTriggers, ThreeWheelsOnTheBaseDoNotLetParkCompleteTheLevel) {
  startGameplay();
  h().step();
  auto wheels = wheelsOf("Cars/Car0");
  ASSERT_EQ(wheels.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) wheels[i]->isParked = true;
  h().step(2);
  // The park press goes through the button. With three wheels on the base it must neither end the
  // level nor pay, even after a wait of 1.5 s.
  ASSERT_TRUE(h().call("Gear", "UIDashboardButton", "GearDir", 2));
  run(1.5f);
  EXPECT_FALSE(gm().levelEnded());
  EXPECT_FALSE(active("UI/CompletePanel"));
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 0);

  wheels[3]->isParked = true;
  run(CheckCompletion::kSettleSeconds);
  ASSERT_TRUE(h().call("Gear", "UIDashboardButton", "GearDir", 2));
  // Both presses come before any frame runs, so the second finds the level already won by the
  // first. The score of 500 and the single log line show that it paid once.
  ASSERT_TRUE(h().call("Gear", "UIDashboardButton", "GearDir", 2)) << "pressed twice";
  run(1.5f);
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 500);
  EXPECT_EQ(h().log().count("total score is: 500"), 1);
}

// The package does not load a vehicle without wheels, so a car with no wheel flags to read is a
// body without a VehicleController.
TEST_F(LevelTriggers, ACarWithoutVehicleWheelsLeavesThePadAsItWas) {
  test::GameplaySceneOptions options;
  options.vehicles = false;
  start();
  loadGameplay(options);
  h().step();
  // Values the pad would not leave by itself: it paints green or yellow, so red still being there
  // after three frames proves that it wrote nothing.
  CheckCompletion::parked = true;
  get<eng::MeshRenderer>("Pad")->material().color = eng::Color::red();
  h().step(3);
  EXPECT_TRUE(CheckCompletion::parked);
  EXPECT_EQ(get<eng::MeshRenderer>("Pad")->material().color, eng::Color::red());
}

TEST_F(LevelTriggers, TheParkedFlagOutlivesTheSceneUntilAPadChecksAgain) {
  test::GameplaySceneOptions noPad;
  noPad.pad = false;
  startGameplay();
  h().step();
  auto wheels = wheelsOf("Cars/Car0");
  ASSERT_EQ(wheels.size(), 4u);
  for (auto* w : wheels) w->isParked = true;
  run(CheckCompletion::kSettleSeconds);
  ASSERT_TRUE(CheckCompletion::parked);
  // The flag is static and this scene has no pad to write it, so the old value must still be true.
  ASSERT_TRUE(h().loadJson("GamePlay", test::gameplaySceneJson(noPad)));
  h().step(2);
  EXPECT_TRUE(CheckCompletion::parked);
  // Now a pad is present and the new car's wheels are not on the base: it clears the inherited
  // flag within two frames.
  ASSERT_TRUE(h().loadJson("GamePlay", test::gameplaySceneJson()));
  h().step(2);
  EXPECT_FALSE(CheckCompletion::parked);
}

// Level 0 was won with park, and Next loads the following level: the flag it left must not arm
// park there, even where the gear button updates before the new level's pad has looked at a wheel.
TEST_F(LevelTriggers, TheNextLevelsParkIsNotArmedByTheFlagThePreviousLevelLeft) {
  test::GameplaySceneOptions options;
  // The fixture's own pad and gear button are left out, so that extraObjects can list Gear before
  // Pad and the button gets its update first.
  options.pad = false;
  options.gearButton = false;
  options.extraObjects = R"([
    {"name": "Gear", "components": [{"type": "UIDashboardButton", "fields": {
      "_buttonType": 7, "gameManager": "Level"}}]},
    {"name": "Pad", "components": [{"type": "MeshRenderer"}, {"type": "CheckCompletion"}]}])";
  start();
  h().prefs().setInt(game::keys::kCurrentLevel, 1);
  CheckCompletion::parked = true;  // left by level 0
  loadGameplay(options);
  h().step();
  // The button keeps its own copy of the flag, and it must not have picked up the old true during
  // the first frame.
  EXPECT_FALSE(get<UIDashboardButton>("Gear")->isParked);
  ASSERT_TRUE(h().call("Gear", "UIDashboardButton", "GearDir", 2));
  run(1.5f);
  EXPECT_FALSE(gm().levelEnded());
  EXPECT_EQ(h().prefs().getInt(game::keys::kTotalScore), 0);
}

}  // namespace
