// Animator: the pose a state gives over time, switching states, and the data it refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/object.h"
#include "support/harness.h"

namespace {

// "Out" moves x from 0 to 10 in one second; "Lift" stretches the y scale from 1 to 3 in one second.
constexpr const char* kOutAndLift =
    R"([{"name": "Out", "keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 1, "position": [10, 0, 0]}]},
        {"name": "Lift", "keys": [{"time": 0, "scale": [1, 1, 1]}, {"time": 1, "scale": [1, 3, 1]}]}])";

// Builds a scene with one root object "A" carrying the Animator, and "Body/Arm" below it for the
// tests that animate parts. `fields` is pasted in as raw JSON, so it must be a complete object; a
// malformed one makes loadJson fail, not this function. "A" starts at x = 7 so that a transform
// nobody wrote to can be told from one held at a key's value.
std::string sceneWith(const std::string& fields, bool enabled = true) {
  return R"({"objects": [{"name": "A", "position": [7, 0, 0], "components": [{"type": "Animator", "enabled": )" +
         std::string(enabled ? "true" : "false") + R"(, "fields": )" + fields +
         R"(}], "children": [{"name": "Body", "children": [{"name": "Arm"}]}]}]})";
}

// One row of the pose table. `state` is a whole JSON state object and must be named "S", because
// the test asks for that name as its defaultState.
struct PoseCase {
  const char* name;
  const char* state;  // one state, played by default
  float seconds;
  float x;  // expected local x afterwards (the object starts at 7)
};

class Poses : public ::testing::TestWithParam<PoseCase> {};

// Nothing calls Play here: defaultState alone starts the state once the scene runs.
TEST_P(Poses, AStateGivesThisPoseAfterThisTime) {
  const PoseCase& c = GetParam();
  test::Harness h;  // 0.02 s frames
  ASSERT_TRUE(h.loadJson(
      "S", sceneWith(std::string(R"({"defaultState": "S", "states": [)") + c.state + "]}")));
  // Seconds become a count of 0.02 s frames. The added half rounds to the nearest whole before the
  // cast cuts the fraction off, so a float quotient a hair under 12 still gives 12 frames for 0.24
  // s, and 1.24 s gives 62.
  h.step(static_cast<int>(c.seconds / 0.02f + 0.5f));
  EXPECT_NEAR(h.object("A")->transform().localPosition().x, c.x, 1e-3f);
}

// A macro and not a constant, because the table joins it to the literals on either side at compile
// time. It holds the keys entry without braces, so the row supplies the opening with the name and
// the closing "}".
#define KEYS_0_TO_10 \
  R"("keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 1, "position": [10, 0, 0]}])"

INSTANTIATE_TEST_SUITE_P(
    Animator, Poses,
    ::testing::Values(
        PoseCase{"LinearMidway", R"({"name": "S", )" KEYS_0_TO_10 "}", 0.24f, 2.4f},
        PoseCase{"LoopWrapsToTheStart", R"({"name": "S", "loop": true, )" KEYS_0_TO_10 "}", 1.24f,
                 2.4f},
        PoseCase{"OnceHoldsTheLastKey", R"({"name": "S", )" KEYS_0_TO_10 "}", 1.5f, 10.f},
        PoseCase{"SmoothEasesIn", R"({"name": "S", "ease": "smooth", )" KEYS_0_TO_10 "}", 0.24f,
                 10.f * 0.24f * 0.24f * (3.f - 2.f * 0.24f)},
        PoseCase{
            "HeldBeforeTheFirstKey",
            R"({"name": "S", "keys": [{"time": 0.5, "position": [2, 0, 0]}, {"time": 1.5, "position": [4, 0, 0]}]})",
            0.2f, 2.f},
        PoseCase{"OneKeyIsAPose",
                 R"({"name": "S", "loop": true, "keys": [{"time": 0.5, "position": [3, 0, 0]}]})",
                 1.f, 3.f},
        PoseCase{
            "ZeroLengthTakesTheLastKeyAtTimeZero",
            R"({"name": "S", "loop": true, "keys": [{"time": 0, "position": [1, 0, 0]}, {"time": 0, "position": [4, 0, 0]}]})",
            0.5f, 4.f},
        PoseCase{"NoKeysLeavesThePose", R"({"name": "S"})", 0.5f, 7.f},
        PoseCase{
            "AnUnkeyedChannelKeepsTheObjectsValue",
            R"({"name": "S", "keys": [{"time": 0, "rotation": [0, 0, 0]}, {"time": 1, "rotation": [0, 90, 0]}]})",
            0.5f, 7.f}),
    [](const auto& param) { return std::string(param.param.name); });

class AnimatorTest : public ::testing::Test {
 protected:
  // Loads the scene with the states Out and Lift and hands back its animator. `extra` goes in
  // after the states array, so it has to begin with a comma. Without a defaultState in it nothing
  // plays until a test calls Play. The scene owns the animator, so a test that loads again must
  // take the new reference.
  eng::Animator& load(bool enabled = true, const std::string& extra = "") {
    EXPECT_TRUE(h.loadJson(
        "S", sceneWith(std::string(R"({"states": )") + kOutAndLift + extra + "}", enabled)));
    return *h.component<eng::Animator>("A");
  }
  glm::vec3 pos() { return h.object("A")->transform().localPosition(); }
  test::Harness h;
};

// No defaultState and no Play: ten frames must leave the object at its scene position and not at
// Out's first key, x = 0.
TEST_F(AnimatorTest, NothingMovesBeforeAStateIsPlayed) {
  load();
  h.step(10);
  EXPECT_EQ(pos(), glm::vec3(7, 0, 0));
  EXPECT_FALSE(h.component<eng::Animator>("A")->isPlaying());
}

// Both waits are 25 frames, 0.5 s. Had the state's clock run while the animator was disabled, x
// would be at 10 in the end; 5 shows that it began at the enabling.
TEST_F(AnimatorTest, PlayWhileDisabledWaitsAndStartsFromTheBeginningWhenEnabled) {
  eng::Animator& a = load(false, R"(, "defaultState": "Lift")");
  a.Play("Out");
  h.step(25);
  EXPECT_EQ(pos(), glm::vec3(7, 0, 0)) << "a disabled animator does not touch the transform";
  a.setEnabled(true);
  h.step(25);
  EXPECT_EQ(a.currentState(), "Out") << "the state chosen while disabled wins over the default";
  EXPECT_NEAR(pos().x, 5.f, 1e-3f);
}

TEST_F(AnimatorTest, SwitchingMidwayStartsTheNewStateAndKeepsWhatItDoesNotKey) {
  eng::Animator& a = load();
  // Play is reached by its name through the harness here and called directly below, so both ways
  // in are covered.
  ASSERT_TRUE(h.call("A", "Animator", "Play", std::string("Out")));
  h.step(25);
  ASSERT_NEAR(pos().x, 5.f, 1e-3f);
  a.Play("Lift");
  h.step(25);
  // Lift is halfway from 1 to 3 after 0.5 s. It keys scale alone, so x stays at the 5 where Out
  // was interrupted; it neither goes back to 7 nor moves on towards 10.
  EXPECT_NEAR(h.object("A")->transform().localScale().y, 2.f, 1e-3f);
  EXPECT_NEAR(pos().x, 5.f, 1e-3f);
  EXPECT_NEAR(a.stateTime(), 0.5f, 1e-4f);
  // Without the restart the clock would read 0.52 s after this one frame.
  a.Play("Lift");
  h.step(1);
  EXPECT_NEAR(a.stateTime(), 0.02f, 1e-4f) << "playing the current state again restarts it";
}

// The misspelt name must neither stop nor restart Out: 10 frames before it and 15 after make 0.5 s
// and x = 5, while a restart at the bad call would end at 3.
TEST_F(AnimatorTest, AnUnknownStateLogsOneErrorAndTheCurrentOnePlaysOn) {
  eng::Animator& a = load();
  a.Play("Out");
  h.step(10);
  a.Play("Ot");
  EXPECT_EQ(h.log().count("ANIM: Animator on \"A\" has no state \"Ot\" (its states: Out, Lift); "
                          "\"Out\" plays on"),
            1);
  h.step(15);
  EXPECT_EQ(a.currentState(), "Out");
  EXPECT_NEAR(pos().x, 5.f, 1e-3f);
}

// Ten frames bring x to 2. During the next 15 the time scale is 0, so the scaled animator stays
// there while the unscaled one goes on to 0.5 s and x = 5.
TEST_F(AnimatorTest, ScaledTimeStandsStillAtTimeScaleZeroUnlessUnscaled) {
  for (bool unscaled : {false, true}) {
    SCOPED_TRACE(unscaled ? "unscaled" : "scaled");
    eng::Animator& a = load(true, unscaled ? R"(, "unscaledTime": true)" : "");
    a.Play("Out");
    h.step(10);
    h.engine().time().setTimeScale(0.f);
    h.step(15);
    EXPECT_NEAR(pos().x, unscaled ? 5.f : 2.f, 1e-3f);
    // The harness is shared by both passes, so a time scale left at 0 would carry over into the
    // next one.
    h.engine().time().setTimeScale(1.f);
  }
}

TEST_F(AnimatorTest, AStateMovesItsPartsOnTheSameClock) {
  // The state's own keys last 2 s and the arm's keys 1 s, which tells apart a part that follows
  // the state's clock from one that loops by itself.
  ASSERT_TRUE(h.loadJson("S", sceneWith(R"({"defaultState": "Wave", "states": [{"name": "Wave",
    "loop": true, "keys": [{"time": 0, "position": [0, 0, 0]}, {"time": 2, "position": [0, 4, 0]}],
    "parts": {"Body/Arm": [{"time": 0, "rotation": [0, 0, 0]}, {"time": 1, "rotation": [0, 0, 90]}]}}]})")));
  // At 0.5 s the body is a quarter of the way to 4 and the arm halfway to 90 degrees.
  h.step(25);
  EXPECT_NEAR(pos().y, 1.f, 1e-3f);
  EXPECT_NEAR(h.object("A/Body/Arm")->transform().localEulerAngles().z, 45.f, 1e-2f);
  // Now 1.5 s in. A part wrapping at its own last key would be back at 45 degrees.
  h.step(50);
  EXPECT_NEAR(h.object("A/Body/Arm")->transform().localEulerAngles().z, 90.f, 1e-2f)
      << "a part holds its last key until the state's own length wraps";
  EXPECT_NEAR(pos().y, 3.f, 1e-3f);
}

// Sixty frames are 1.2 s, past Out's end at 1 s. The test compares versions and not positions
// because writing the held pose again would leave the position equal and go unnoticed.
TEST_F(AnimatorTest, AFinishedOnceStateStopsWritingTheTransform) {
  eng::Animator& a = load();
  a.Play("Out");
  h.step(60);
  EXPECT_FALSE(a.isPlaying());
  const auto version = h.object("A")->transform().version();
  h.step(5);
  EXPECT_EQ(h.object("A")->transform().version(), version);
}

// With "physics" the animator steps with the fixed steps: each physics step meets the pose of its
// own time, however the frames cut the steps up, so a collider on an animated part (the barrier
// gate's arm) stands at the same place at any frame rate.
TEST(AnimatorPhysics, EachStepMeetsThePoseOfItsOwnTime) {
  // One row of x positions per frame length, one entry per physics step. Frames of 0.02 s hold one
  // step, four of 0.005 s make up one, and 0.047 s holds two or three, so the last rate shows
  // whether steps sharing a frame still get different poses.
  std::vector<std::vector<float>> seen;
  for (float dt : {0.02f, 0.005f, 0.047f}) {
    SCOPED_TRACE(dt);
    test::HarnessOptions o;
    o.frameDt = dt;
    test::Harness h(o);
    ASSERT_TRUE(h.loadJson("S", sceneWith(std::string(R"({"physics": true, "defaultState": "Out",
      "states": )") + kOutAndLift + "}")));
    seen.emplace_back();
    // Sampling in the step observer reads the pose each step met; sampling after the frame would
    // miss the steps in between.
    h.host().setStepObserver(
        [&] { seen.back().push_back(h.object("A")->transform().localPosition().x); });
    h.stepSeconds(0.8f);
    h.host().setStepObserver({});
    // 0.8 s is about 40 steps, but the exact count may depend on how the frames divide it. Cutting
    // the rows to the same 30 lets them be compared whole.
    seen.back().resize(30);
    EXPECT_NEAR(seen.back()[9], 2.f, 1e-4f) << "the tenth step ends 0.2 s into the state";
  }
  // Exact equality is meant: a pose taken from the frame's time would differ between rates by far
  // more than rounding.
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
}

// Read back, the states are the scene data that made them, with the defaults spelt out.
TEST(Animator, StatesReadBackAsTheirSceneData) {
  // The text already spells out "loop" and "ease" for both states, so it can serve as input and as
  // expected output. "Still" has no keys and must come back without an empty list. The fractions
  // are halves, which a float holds exactly, so reading back brings no rounding difference.
  test::Harness h;
  const std::string states = R"([
    {"name": "Wave", "loop": true, "ease": "smooth", "keys": [{"time": 0, "position": [0, 1, 0]}],
     "parts": {"Body/Arm": [{"time": 0.5, "rotation": [0, 0, 90]}, {"time": 1, "scale": [1, 2, 1]}]}},
    {"name": "Still", "loop": false, "ease": "linear"}])";
  ASSERT_TRUE(h.loadJson("S", sceneWith(R"({"states": )" + states + "}")));
  auto* a = h.component<eng::Animator>("A");
  ASSERT_NE(a, nullptr);
  // Goes through the type's field description and not an accessor of the animator, so the reading
  // half of the field is what gets tested.
  const eng::FieldInfo* field = a->type()->field("states");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->read(*a), nlohmann::json::parse(states)) << field->read(*a).dump();
}

// `fields` is the Animator's complete fields object, as sceneWith expects it.
struct BadCase {
  const char* name;
  const char* fields;
  const char* error;  // part of the SCENE line
};

class BadStates : public ::testing::TestWithParam<BadCase> {};

// Two things are required: the load as a whole fails, and the log says where. The fragment is
// searched for anywhere in the captured lines, so the text around it is free to change.
TEST_P(BadStates, AreRefusedNamingTheField) {
  const BadCase& c = GetParam();
  test::Harness h;
  EXPECT_FALSE(h.loadJson("S", sceneWith(c.fields)));
  EXPECT_TRUE(h.log().contains(c.error)) << ::testing::PrintToString(h.log().lines());
}

// Indices in the messages count from 0, so [0].keys[1] is the second key of the first state. 1e39
// is a valid JSON number and fits a double but is above a float's largest value, about 3.4e38.
// "Body/Leg" is refused because the scene has just "Body/Arm". The messages that begin with
// "field" come from rows whose values are well formed one by one and clash with each other or with
// the scene.
INSTANTIATE_TEST_SUITE_P(
    Animator, BadStates,
    ::testing::Values(
        BadCase{"TimeBackwards",
                R"({"states": [{"name": "S", "keys": [{"time": 1}, {"time": 0.5}]}]})",
                "field \"states\": [0].keys[1].time: goes backwards"},
        BadCase{"NegativeTime", R"({"states": [{"name": "S", "keys": [{"time": -1}]}]})",
                "[0].keys[0].time: -1 is out of range (0 or more)"},
        BadCase{"KeyWithoutTime",
                R"({"states": [{"name": "S", "keys": [{"position": [0, 0, 0]}]}]})",
                "[0].keys[0].time: is required"},
        BadCase{"UnknownKeyKey",
                R"({"states": [{"name": "S", "keys": [{"time": 0, "positon": [0, 0, 0]}]}]})",
                "[0].keys[0].positon: unknown key"},
        BadCase{"ShortVector",
                R"({"states": [{"name": "S", "keys": [{"time": 0, "scale": [1, 1]}]}]})",
                "[0].keys[0].scale: expected an array of 3 numbers"},
        BadCase{"UnknownStateKey", R"({"states": [{"name": "S", "looping": true}]})",
                "[0].looping: unknown key"},
        BadCase{"NoName", R"({"states": [{"keys": []}]})", "[0].name: is required"},
        BadCase{"EmptyName", R"({"states": [{"name": ""}]})", "[0].name: must not be empty"},
        BadCase{"PositionBeyondAFloat",
                R"({"states": [{"name": "S", "keys": [{"time": 0, "position": [0, 1e39, 0]}]}]})",
                "[0].keys[0].position[1]: 1e+39 is out of range"},
        BadCase{"OwnObjectAsAPart", R"({"states": [{"name": "S", "parts": {".": []}}]})",
                "[0].parts[\".\"]: a part is a path below the animator"},
        BadCase{"BadEase", R"({"states": [{"name": "S", "ease": "bounce"}]})",
                "[0].ease: expected \"linear\" or \"smooth\""},
        BadCase{"TwoStatesOneName", R"({"states": [{"name": "S"}, {"name": "S"}]})",
                "field states: two states are called \"S\""},
        BadCase{"MissingPart", R"({"states": [{"name": "S", "parts": {"Body/Leg": []}}]})",
                "field states: state \"S\": no part \"Body/Leg\" below \"A\""},
        BadCase{"DefaultNotAState", R"({"defaultState": "T", "states": [{"name": "S"}]})",
                "field defaultState: no state is called \"T\""},
        BadCase{"PhysicsOnRealTime", R"({"physics": true, "unscaledTime": true, "states": []})",
                "field physics: an animator that moves with the fixed steps runs in scaled time"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
