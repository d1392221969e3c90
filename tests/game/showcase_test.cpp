// The showcase (CamTrainSel) and its ride (ShowcaseRide on a RailTrack ring), driven through small
// scenes of plain objects: start, the random music, the arrows, the camera glide, buy, choose,
// back, the loading bar; the ride's vehicle, speed and fallbacks; the track's data checks.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "game/garage/cam_train_sel.h"
#include "game/garage/rail_track.h"
#include "game/garage/showcase_ride.h"
#include "game/shared/pref_keys.h"
#include "game/support/game_fixture.h"
#include "game/support/scene_entries.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/ui.h"

namespace {

using nlohmann::json;
namespace keys = game::keys;

using test::entries::component;
using test::entries::object;

// One second of sound, 8000 samples at 8000 Hz, at a constant level. The name matters most,
// because scenes refer to clips by it and the music test reads it back.
eng::AudioClip clip(const std::string& name) {
  auto c = std::make_shared<eng::AudioClipData>();
  c->name = name;
  c->sampleRate = 8000;
  c->samples.assign(8000, 0.1f);
  return c;
}

// Spots "Spots/P0..P5" 10 m apart; the camera starts at the selected one.
std::string showcaseScene(json fields = json::object()) {
  // The reference arrays are filled in step with the objects they point to, so entry i of
  // camPositions is spot "Pi" at x = 10 * i. The camera checks depend on that spacing.
  json spots = json::array(), spotRefs = json::array(), people = json::array(),
       peopleRefs = json::array();
  for (int i = 0; i < 6; ++i) {
    json spot = object("P" + std::to_string(i));
    spot["position"] = {10.f * i, 2.f, -10.f};
    spots.push_back(spot);
    spotRefs.push_back("Spots/P" + std::to_string(i));
  }
  // Each of the fourteen people gets the same three states, so the state a test finds playing was
  // picked by the showcase and not by the scene.
  json states = json::array();
  for (const char* s : {"Yelling", "TalkinginPhone", "Idle2"})
    states.push_back({{"name", s}, {"keys", {{{"time", 0}}}}});
  for (int i = 0; i < 14; ++i) {
    people.push_back(object("M" + std::to_string(i),
                            json::array({component("Animator", {{"states", states}})})));
    peopleRefs.push_back("People/M" + std::to_string(i));
  }
  json f = {{"camPositions", spotRefs},    {"cam", "Cam"},
            {"camLerpSpeed", 3},           {"activeObjectIndex", 0},
            {"trainTag", "UI/Tag"},        {"power", "UI/Power"},
            {"capacity", "UI/Capacity"},   {"speed", "UI/Speed"},
            {"lockImage", "UI/Lock"},      {"buyBtn", "UI/Buy"},
            {"chooseBtn", "UI/Choose"},    {"coinsText", "UI/Coins"},
            {"gameLoading", "UI/Loading"}, {"loadingSlider", "UI/Loading/Bar"},
            {"mainPeople", peopleRefs},    {"bgMusic", "Audio/Music"},
            {"btnSound", "Audio/Click"},   {"bgMusicArray", {"m0", "m1", "m2", "m3", "m4", "m5"}}};
  // The override replaces whole top-level values and does not merge arrays, so a test that wants
  // five spots passes the complete list of five.
  f.update(fields);
  // The start index is read after the override, so the camera follows the test's choice. An index
  // such as -1 or 6 has no spot; the camera then gets no position and the JSON is still built,
  // leaving the refusal to the scene load.
  const int start = f["activeObjectIndex"].get<int>();
  json cam = object("Cam");
  if (start >= 0 && start < 6) cam["position"] = {10.f * start, 2.f, -10.f};
  // Before the showcase does anything, lock, buy and loading are hidden and choose is visible,
  // which look() would report as "C". An "L" therefore proves that the showcase switched the
  // buttons itself.
  json ui =
      object("UI", json::array(),
             json::array({object("Tag", json::array({component("Text")})),
                          object("Power", json::array({component("Slider")})),
                          object("Capacity", json::array({component("Slider")})),
                          object("Speed", json::array({component("Slider")})),
                          object("Lock", json::array(), json::array(), false),
                          object("Buy", json::array(), json::array(), false), object("Choose"),
                          object("Coins", json::array({component("Text")})),
                          object("Loading", json::array(),
                                 json::array({object("Bar", json::array({component("Slider")}))}),
                                 false)}));
  // Neither source plays by itself, so music found playing after the load was started by the
  // showcase.
  json audio = object(
      "Audio", json::array(),
      json::array(
          {object("Music", json::array({component("AudioSource",
                                                  {{"loop", true}, {"playOnAwake", false}})})),
           object("Click", json::array({component("AudioSource", {{"clip", "test_click"},
                                                                  {"playOnAwake", false}})}))}));
  json objects = json::array({object("Showcase", json::array({component("CamTrainSel", f)})), cam,
                              object("Spots", json::array(), spots),
                              object("People", json::array(), people), ui, audio});
  return json{{"objects", objects}}.dump();
}

const char* kEmptyScene = R"({"objects": [{"name": "Nothing"}]})";

// Tests call begin(), then write preferences, the random seed or the time scale, then call open().
// Those values have to be in place before open(), because the showcase reads them while starting.
// Calling begin() again inside a loop gives each case its own harness.
class Showcase : public test::GameTest {
 protected:
  /// A fresh harness with the music clips and empty scenes to leave to.
  void begin() {
    start();
    // The six clips are registered before open() loads a scene whose bgMusicArray names them. The
    // sixth exists so that a test can show it is left out of the draw.
    for (int i = 0; i < 6; ++i) h().engine().audio().addClip(clip("m" + std::to_string(i)));
    h().engine().scenes().addSource("Train simulation", kEmptyScene);
    h().engine().scenes().addSource("MainMenu", kEmptyScene);
  }
  // A failed load ends this helper and skips the frame, but the calling test runs on with the
  // failure recorded.
  void open(json fields = json::object()) {
    ASSERT_TRUE(h().loadJson("Train Selection", showcaseScene(std::move(fields))))
        << ::testing::PrintToString(h().log().lines());
    // Tests read the results of the showcase's start straight after open(), so one frame is run
    // here.
    h().step();
  }
  CamTrainSel& sel() { return *get<CamTrainSel>("Showcase"); }
  // Calls a CamTrainSel method by its name, without running a frame. Several presses in a row are
  // therefore handled before the camera moves at all.
  void op(const char* name) { ASSERT_TRUE(h().call("Showcase", "CamTrainSel", name)); }
  float bar(const std::string& path) { return get<eng::Slider>("UI/" + path)->value(); }
  glm::vec3 camera() { return h().object("Cam")->transform().position(); }
  /// "L" locked (lock and buy shown), "C" chooseable; anything else is a mixed look.
  std::string look() {
    // The three flags are read together so that a half-updated state, for example buy and choose
    // both visible, comes out as "mixed" and fails a comparison with "L" or "C".
    const bool lock = active("UI/Lock"), buy = active("UI/Buy"), choose = active("UI/Choose");
    if (lock && buy && !choose) return "L";
    if (!lock && !buy && choose) return "C";
    return "mixed";
  }
};

TEST_F(Showcase, StartUnlocksTheSelectedVehicleAndSetsVolumesCoinsAndBystanders) {
  struct Case {
    int index;
    float music, sound;
  };
  // The first, a middle and the last vehicle. Music and sound differ in two of the rows, so
  // swapping the two volumes would be noticed.
  const Case cases[] = {{0, 1.f, 1.f}, {3, 0.f, 1.f}, {5, 0.5f, 0.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    begin();
    h().prefs().setFloat(keys::kMusic, c.music);
    h().prefs().setFloat(keys::kSound, c.sound);
    h().prefs().setInt(keys::kTotalScore, 4321);
    // The clock is stopped before the load, so the 1 read afterwards must have been set by the
    // showcase and cannot be a leftover default.
    h().engine().time().setTimeScale(0.f);
    open({{"activeObjectIndex", c.index}});
    EXPECT_EQ(h().engine().time().timeScale(), 1.f);
    // Exactly one vehicle may become unlocked: with index 3 the stored flags read 0, 0, 0, 1, 0,
    // 0.
    for (int other = 0; other < 6; ++other)
      EXPECT_EQ(h().prefs().getInt(keys::unlockedTrain(other)), other == c.index ? 1 : 0);
    EXPECT_EQ(sel().setCamPos.get(), h().object("Spots/P" + std::to_string(c.index)));
    EXPECT_FLOAT_EQ(get<eng::AudioSource>("Audio/Music")->volume(), c.music);
    EXPECT_FLOAT_EQ(get<eng::AudioSource>("Audio/Click")->volume(), c.sound);
    EXPECT_EQ(get<eng::AudioSource>("Audio/Music")->isPlaying(), true);
    EXPECT_EQ(get<eng::Text>("UI/Coins")->text(), "4321");
    for (int i = 0; i < 14; ++i)
      EXPECT_EQ(get<eng::Animator>("People/M" + std::to_string(i))->currentState(),
                CamTrainSel::kBystanderStates[i])
          << i;
  }
}

TEST_F(Showcase, TheMusicIsOneOfTheFirstFiveClipsAtRandom) {
  std::set<std::string> picked;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    begin();
    // The seed is set between begin() and open(), because the clip is drawn while the showcase
    // starts. Seeding after open() would come too late to affect the choice.
    h().host().device().seedRandom(seed);
    open();
    const eng::AudioClip& chosen = get<eng::AudioSource>("Audio/Music")->clip();
    ASSERT_TRUE(chosen);
    picked.insert(chosen->name);
  }
  // Four different names are enough to pass, because thirty draws from five clips need not hit
  // each one. The sixth clip must be absent in any case.
  EXPECT_EQ(picked.count("m5"), 0u) << "a sixth clip is never picked";
  EXPECT_GE(picked.size(), 4u) << "30 starts spread over the five";
}

// Each row: the start index, the arrow presses (R right, L left), then what shows.
TEST_F(Showcase, ArrowsTable) {
  struct Case {
    int start;
    const char* presses;
    int unlockedAlso;  // a vehicle bought earlier, or -1
    int index;
    const char* tag;
    float power, capacity, speed;
    const char* look;
  };
  // The rows cover both wraps (5 right to 0, 0 left to 5) and a change of direction (2, 3, 4, back
  // to 3). The last two end on an unlocked vehicle: number 4 because its flag was stored
  // beforehand, and number 1 because six presses lead back to the start vehicle, which starting
  // had unlocked.
  const Case cases[] = {
      {0, "R", -1, 1, " M-330", 0.70f, 0.36f, 0.76f, "L"},
      {5, "R", -1, 0, " M-345", 0.67f, 0.30f, 0.73f, "L"},
      {0, "L", -1, 5, " T-786", 0.83f, 0.50f, 0.90f, "L"},
      {2, "RRL", -1, 3, " K-160", 0.76f, 0.43f, 0.83f, "L"},
      {0, "RRRR", 4, 4, " P-047", 0.80f, 0.46f, 0.86f, "C"},
      {1, "RRRRRR", -1, 1, " M-330", 0.70f, 0.36f, 0.76f, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + c.presses);
    begin();
    // The earlier purchase is written before the scene opens, as it would be found in stored
    // progress. With -1 nothing is written.
    if (c.unlockedAlso >= 0) h().prefs().setInt(keys::unlockedTrain(c.unlockedAlso), 1);
    open({{"activeObjectIndex", c.start}});
    for (const char* p = c.presses; *p; ++p) op(*p == 'R' ? "RightClick" : "LeftClick");
    EXPECT_EQ(sel().activeObjectIndex, c.index);
    // The leading space belongs to the expected tag, here and in the ride's texts.
    EXPECT_EQ(get<eng::Text>("UI/Tag")->text(), c.tag);
    EXPECT_FLOAT_EQ(bar("Power"), c.power);
    EXPECT_FLOAT_EQ(bar("Capacity"), c.capacity);
    EXPECT_FLOAT_EQ(bar("Speed"), c.speed);
    EXPECT_EQ(look(), c.look);
    EXPECT_EQ(sel().setCamPos.get(), h().object("Spots/P" + std::to_string(c.index)));
  }
}

TEST_F(Showcase, TheCameraGlidesToTheSpotWithoutOvershooting) {
  begin();
  open();
  op("RightClick");  // spot 1 is 10 m to the right
  // The press changes the target but runs no frame, so this is still the starting x of 0. The next
  // frame should bring the camera to 0 + 10 * 0.06 = 0.6.
  const float x0 = camera().x;
  h().step();  // 0.02 s x 3 per second: 6 % of the way
  EXPECT_NEAR(camera().x, x0 + (10.f - x0) * 0.06f, 1e-4f);
  float last = camera().x;
  // Each frame leaves 94 % of the remaining distance, so after 300 more frames far less than a
  // millimetre is left. The comparison allows equal positions, since close to the target a step
  // can be too small to change a float.
  for (int i = 0; i < 300; ++i) {
    h().step();
    ASSERT_GE(camera().x, last);
    ASSERT_LE(camera().x, 10.f);
    last = camera().x;
  }
  EXPECT_NEAR(camera().x, 10.f, 1e-3f);
  op("LeftClick");
  op("LeftClick");  // 0 wraps to 5, 50 m away
  // Both presses come before the next frame, so the camera goes straight from x = 10 to x = 50
  // without visiting spot 0. After 400 frames the remaining part of those 40 m is negligible.
  h().step(400);
  EXPECT_NEAR(camera().x, 50.f, 1e-3f);

  begin();
  // At this speed one frame would cover 1000 * 0.02 = 20 times the distance, so the step has to be
  // limited to the whole way.
  open({{"camLerpSpeed", 1000}});  // a step that would pass the spot stops on it
  op("RightClick");
  h().step();
  EXPECT_FLOAT_EQ(camera().x, 10.f);
}

TEST_F(Showcase, BuyUnlocksWithoutCoinsAndStays) {
  begin();
  // The 7 coins must still be there after the purchase, which shows that buying takes nothing and
  // does not ask for a minimum.
  h().prefs().setInt(keys::kTotalScore, 7);
  open();
  op("RightClick");
  ASSERT_EQ(look(), "L");
  op("BuyButton");
  EXPECT_EQ(look(), "C");
  EXPECT_EQ(h().prefs().getInt(keys::unlockedTrain(1)), 1);
  EXPECT_EQ(h().prefs().getInt(keys::kTotalScore), 7);
  // Going away and coming back redraws the buttons for vehicle 1, so the "C" now reflects the
  // remembered purchase and not just the state left by the buy press.
  op("RightClick");
  op("LeftClick");
  EXPECT_EQ(look(), "C");
}

TEST_F(Showcase, ChooseStoresTheVehicleAndItsSpeedAndLoadsTheRideInTheBackground) {
  struct Case {
    int presses;
    float speed;
  };
  // Before the first arrow press the speed bar holds the scene's own value, 0 here.
  const Case cases[] = {{2, 24.f}, {4, 25.8f}, {0, 0.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses);
    begin();
    open();
    for (int i = 0; i < c.presses; ++i) op("RightClick");
    // The vehicle is bought first because the choose button is hidden while it is locked. With 0
    // presses the start vehicle is unlocked already, and buying it again must do no harm.
    op("BuyButton");
    op("ChooseBtn");
    EXPECT_EQ(h().prefs().getInt(keys::kTrainChosen), c.presses);
    EXPECT_FLOAT_EQ(h().prefs().getFloat(keys::kTrainSpeed), c.speed);
    EXPECT_FALSE(get<eng::AudioSource>("Audio/Music")->isPlaying());
    EXPECT_TRUE(active("UI/Loading"));
    // The load object is used on the next line, so the test stops here if there is none. The
    // showcase's own objects are checked before the stepping below, which replaces the scene.
    ASSERT_TRUE(sel().sceneLoad());
    EXPECT_EQ(sel().sceneLoad()->sceneName(), "Train simulation");
    ASSERT_TRUE(h().stepUntil([&] { return h().scene().name() == "Train simulation"; }, 200));
  }
}

TEST_F(Showcase, TheLoadingBarGrowsAFifthPerSecondOnlyWhileALoadRuns) {
  begin();
  open();
  // The panel is made visible by hand, so that ten frames with a visible bar and no load show that
  // visibility alone does not move it.
  h().object("UI/Loading")->setActive(true);
  h().step(10);
  EXPECT_EQ(bar("Loading/Bar"), 0.f) << "no load started";
  std::vector<float> values;
  // The slider disappears with its scene when the load finishes, so its values are collected
  // through a listener into a vector that outlives the scene.
  get<eng::Slider>("UI/Loading/Bar")->addValueListener([&](float v) { values.push_back(v); });
  op("BackFromTrainSel");
  EXPECT_EQ(sel().sceneLoad()->sceneName(), "MainMenu");
  // Headless, a background load switches at the end of the next frame: one fixed step of 0.02 s
  // adds a fifth of it, and the done load adds nothing more.
  h().step();
  EXPECT_EQ(h().scene().name(), "MainMenu");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_NEAR(values[0], 0.004f, 1e-6f);
}

TEST_F(Showcase, ScenesWithBadShowcaseDataDoNotLoad) {
  struct Case {
    const char* name;
    json fields;
    const char* error;
  };
  // Each row spoils one field and leaves the others valid. The expected text names that field with
  // its offending value or count, so a load refused for another reason does not pass.
  const Case cases[] = {
      {"start index past the end", {{"activeObjectIndex", 6}}, "field activeObjectIndex: 6"},
      {"negative start index", {{"activeObjectIndex", -1}}, "field activeObjectIndex: -1"},
      {"five spots",
       {{"camPositions", {"Spots/P0", "Spots/P1", "Spots/P2", "Spots/P3", "Spots/P4"}}},
       "field camPositions: lists 5"},
      {"three clips", {{"bgMusicArray", {"m0", "m1", "m2"}}}, "field bgMusicArray: lists 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin();
    EXPECT_FALSE(h().loadJson("Train Selection", showcaseScene(c.fields)));
    EXPECT_TRUE(h().log().contains(c.error));
  }
}

// ---- the ride

constexpr float kRadius = 20.f;

std::string rideScene(bool ring = true) {
  json vehicles = json::array(), refs = json::array();
  // The vehicles begin inactive, so the one found active was switched on by the ride.
  for (int i = 0; i < 6; ++i) {
    vehicles.push_back(object("V" + std::to_string(i), json::array(), json::array(), false));
    refs.push_back("Loop/V" + std::to_string(i));
  }
  json components = json::array({component(
      "ShowcaseRide", {{"vehicles", refs}, {"speedText", "Speed"}, {"tagText", "Tag"}})});
  // The track sits on the same object as the ride. Leaving it out is how a test gets a ride
  // without a ring.
  if (ring) components.push_back(component("RailTrack", {{"radius", kRadius}}));
  json objects = json::array({object("Loop", components, vehicles),
                              object("Speed", json::array({component("Text")})),
                              object("Tag", json::array({component("Text")}))});
  return json{{"objects", objects}}.dump();
}

// ride() stores the same two preferences that the showcase's choose button writes, and it does so
// before loading because the ride takes its vehicle and speed from them. Tests can thus feed in
// values the showcase would not produce.
class Ride : public test::GameTest {
 protected:
  void ride(int chosen, float speed) {
    start();
    h().prefs().setInt(keys::kTrainChosen, chosen);
    h().prefs().setFloat(keys::kTrainSpeed, speed);
    h().engine().scenes().addSource("MainMenu", kEmptyScene);
    ASSERT_TRUE(h().loadJson("Train simulation", rideScene()));
    h().step();
  }
  ShowcaseRide& r() { return *get<ShowcaseRide>("Loop"); }
};

TEST_F(Ride, TheChosenVehicleGoesRoundTheRingAtTheStoredSpeed) {
  ride(3, 24.f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(active("Loop/V" + std::to_string(i)), i == 3) << i;
  EXPECT_EQ(get<eng::Text>("Speed")->text(), "24 km/h");
  EXPECT_EQ(get<eng::Text>("Tag")->text(), " K-160");
  eng::Transform& rider = h().object("Loop/V3")->transform();
  const glm::vec3 before = rider.position();
  h().stepSeconds(2.f);
  const glm::vec3 after = rider.position();
  // The height is dropped here, because the ring lies in the x-z plane around the origin and only
  // x and z give the radius.
  EXPECT_NEAR(glm::length(glm::vec2(after.x, after.z)), kRadius, 1e-3f) << "it stays on the ring";
  // 24 km/h for 2 s is 13.33 m along the ring.
  const float angle = std::acos(glm::dot(glm::normalize(before), glm::normalize(after)));
  EXPECT_NEAR(angle * kRadius, 24.f / 3.6f * 2.f, 0.2f);
  // The direction of travel is at right angles to the radius, so their dot product must be 0.
  const glm::vec3 heading = rider.forward();
  EXPECT_NEAR(glm::dot(heading, glm::normalize(after)), 0.f, 1e-3f) << "it faces along the ring";
}

TEST_F(Ride, StoredValuesOutsideTheirRangeFallBackToTheFirstVehicleAndItsOwnSpeed) {
  struct Case {
    int chosen;
    float speed;
    int expectedVehicle;
    float expectedSpeed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The two values fall back separately. A bad index gives vehicle 0 but keeps the stored 24 km/h,
  // while a bad speed keeps the vehicle and takes that vehicle's own speed, such as 27 for number
  // 5. Zero, negative, huge and NaN speeds are refused; 300 is still accepted.
  const Case cases[] = {{-1, 24.f, 0, 24.f}, {6, 24.f, 0, 24.f},  {2, 0.f, 2, 24.f},
                        {5, -10.f, 5, 27.f}, {4, 1e9f, 4, 25.8f}, {1, nan, 1, 22.8f},
                        {0, 300.f, 0, 300.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.chosen) + " " + std::to_string(c.speed));
    ride(c.chosen, c.speed);
    EXPECT_EQ(r().chosen(), c.expectedVehicle);
    EXPECT_NEAR(r().speedKmh(), c.expectedSpeed, 1e-4f);
    EXPECT_TRUE(active("Loop/V" + std::to_string(c.expectedVehicle)));
  }
}

TEST_F(Ride, WithoutARingTheRideSaysSoAndStandsStill) {
  start();
  ASSERT_TRUE(h().loadJson("Train simulation", rideScene(false)));
  h().stepSeconds(1.f);
  EXPECT_TRUE(h().log().contains("GARAGE: Loop: the ride needs a RailTrack ring"));
  const glm::quat q = h().object("Loop")->transform().rotation();
  // A w of 1 is the identity rotation, so the loop object has not turned during the second.
  EXPECT_FLOAT_EQ(q.w, 1.f);
}

TEST_F(Ride, BackLeadsToTheMenu) {
  ride(0, 24.f);
  ASSERT_TRUE(h().call("Loop", "ShowcaseRide", "BackToMenu"));
  h().step();
  EXPECT_EQ(h().scene().name(), "MainMenu");
}

// ---- the track

TEST_F(Ride, TrackPiecesLieOnTheRingOrTheStraight) {
  start();
  // One track is given a radius and the other a length, which makes the first a ring and the
  // second a straight. The straight stands at x = 100, and pieces are measured in local positions.
  ASSERT_TRUE(h().loadJson("Track", R"({"objects": [
    {"name": "Ring", "components": [{"type": "RailTrack", "fields": {"radius": 10, "gauge": 1.4}}]},
    {"name": "Line", "position": [100, 0, 0],
     "components": [{"type": "RailTrack", "fields": {"length": 8, "sleeperSpacing": 1}}]}]})"));
  int rails = 0, sleepers = 0;
  for (eng::GameObject* piece : h().object("Ring")->transform().children()) {
    const glm::vec3 p = piece->transform().localPosition();
    const float r = glm::length(glm::vec2(p.x, p.z));
    if (piece->name().rfind("RailIn", 0) == 0) {
      ++rails;
      // Half the 1.4 m gauge lies on each side of the centre line, which puts the inner rail at
      // 9.3 m and the outer one at 10.7 m.
      EXPECT_NEAR(r, 10.f - 0.7f, 1e-4f);
      EXPECT_NEAR(p.y + 0.06f, RailTrack::kRailTop, 1e-5f) << "rail tops carry the wheels";
    } else if (piece->name().rfind("RailOut", 0) == 0) {
      EXPECT_NEAR(r, 10.f + 0.7f, 1e-4f);
    } else if (piece->name().rfind("Sleeper", 0) == 0) {
      ++sleepers;
      EXPECT_NEAR(r, 10.f, 1e-4f);
    }
  }
  // The counts round in opposite ways: 62.8 / 2 = 31.4 rails becomes 32, while 62.8 / 0.8 = 78.5
  // sleepers becomes 78.
  EXPECT_EQ(rails, 32) << "2 m pieces round 62.8 m";
  EXPECT_EQ(sleepers, 78) << "one every 0.8 m";
  int lineSleepers = 0;
  for (eng::GameObject* piece : h().object("Line")->transform().children())
    lineSleepers += piece->name().rfind("Sleeper", 0) == 0;
  EXPECT_EQ(lineSleepers, 8);
}

TEST_F(Ride, TrackDataOutsideItsRangeDoesNotLoad) {
  struct Case {
    const char* fields;
    const char* error;
  };
  // The row with a radius of 1e6 checks the field name alone, so it does not depend on how the
  // number is printed. In the row with two fields the error expected is the one about the gauge.
  const Case cases[] = {
      {R"("radius": 1)", "field radius: 1"},
      {R"("radius": -5)", "field radius: -5"},
      {R"("radius": 1e6)", "field radius:"},
      {R"("length": 0)", "field length: 0"},
      {R"("gauge": 0.1)", "field gauge: 0.1"},
      {R"("radius": 2, "gauge": 2.5)", "field gauge: 2.5"},
      {R"("sleeperSpacing": 0.01)", "field sleeperSpacing: 0.01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    start();
    EXPECT_FALSE(h().loadJson("Track", std::string(R"({"objects": [{"name": "T", "components": [
      {"type": "RailTrack", "fields": {)") +
                                           c.fields + "}}]}]}"));
    EXPECT_TRUE(h().log().contains(c.error));
  }
}

}  // namespace
