// The level format: a small level file expands into scene entries and a LevelData; bad data is
// refused with the file, the piece and the key named; the gameplay scene holds the one level and
// the one vehicle it plays; the generated scene loads through the engine.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "game/gameplay/level_data.h"
#include "game/gameplay/level_format.h"
#include "game/support/game_fixture.h"
#include "platform/asset_file.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/scene_manager.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
namespace levels = game::levels;

// The named events a piece can refer to, as in "onHit": "fail". Each name stands for a list of
// listeners, here a single one, which is copied into the piece's component as it is.
const levels::EventTable kEvents = {{"fail", json::array({{{"target", "GameLogic"},
                                                           {"component", "Managers::GameManager"},
                                                           {"op", "Fail"}}})}};

// Passes level text through a real file, so the errors carry the file name just as they do in a
// running game. The same valid level, kLevel, is the starting point for most tests: it is expanded
// and inspected, altered in one place to be refused, or composed into a scene. Object names, child
// positions and error texts are compared literally, so changing the format means changing kLevel
// and these expectations together.
class LevelFormat : public ::testing::Test {
 protected:
  // The directory must be there before the first write, because an ofstream creates files but not
  // directories.
  void SetUp() override { std::filesystem::create_directories(dir_ / "levels"); }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    auto p = dir_ / "levels" / (name + ".json");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a loader opens it.
    std::ofstream(p) << text;
    return p;
  }
  // Reuses the file name "t" for every text, overwriting the last one. That is why the refusal
  // tests look for "t.json" in the error.
  bool expand(const std::string& text, json& entry, std::string& error) {
    return levels::expandLevel(write("t", text), "L00", "Levels/L00", kEvents, entry, error);
  }
  test::TempDir dir_{"curbline-levelfmt"};
};

// The entry must have a "position" of three numbers: reading a missing key from a const json is
// undefined, not an error that gets reported.
glm::vec3 position(const json& entry) {
  const json& p = entry["position"];
  return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
}

// Five pieces that stand for eight copies: 1 asphalt, 3 cones, 2 coins, 1 bay and 1 fail zone.
// Other tests depend on the details: the bay is second from the end, a piece added at the end gets
// index 5, and the "timeLimit" text is searched for literally.
const char* kLevel = R"({
  "title": "Test yard", "heading": 90, "reward": 700, "timeLimit": 30,
  "par": {"time": 20, "offset": 0.4, "angle": 5, "touches": 1},
  "start": {"at": [0, 0.9, -10], "yaw": 0},
  "route": [{"drive": [0, 5], "speed": 4}, {"reverse": [0, 2], "speed": 1}, {"wait": 2}, {"park": true}],
  "pieces": [
    {"piece": "asphalt", "at": [0, 0, 0], "size": [8, 40]},
    {"piece": "cone", "at": [-3, 0, -5], "to": [-3, 0, 5], "count": 3, "onHit": "fail",
     "label": "the red cone", "group": "red cones"},
    {"piece": "coin", "at": [0, 0, 0], "arc": {"radius": 4, "from": 0, "to": 90}, "count": 2},
    {"piece": "bay", "name": "Target", "at": [0, 0, 12], "size": [2.6, 5.6]},
    {"piece": "fail_zone", "at": [5, 0, 0], "size": [2, 1, 2], "look": "water", "reason": "You drove into the pond"}
  ]})";

TEST_F(LevelFormat, ALevelExpandsIntoItsRootItsNumbersAndOneEntryPerPiece) {
  json entry;
  std::string error;
  ASSERT_TRUE(expand(kLevel, entry, error)) << error;
  EXPECT_EQ(entry["name"], "L00");
  EXPECT_EQ(entry["rotation"], json::array({0, 90, 0}));
  const json& data = entry["components"][0]["fields"];
  EXPECT_EQ(data["reward"], 700);
  EXPECT_EQ(data["timeLimit"], 30);
  EXPECT_EQ(data["routeKinds"], json::array({"drive", "reverse", "wait", "park"}));
  // Route points are written as [x, z] and stored as [x, y, z] with a height of 0, so [0, 2]
  // becomes [0, 0, 2].
  EXPECT_EQ(data["routePoints"][1], json::array({0, 0, 2}));
  EXPECT_EQ(data["parTime"], 20);
  // 0.4 has no exact binary form, so it is compared as a float. The whole numbers around it can be
  // compared exactly.
  EXPECT_FLOAT_EQ(data["parOffset"].get<float>(), 0.4f);
  EXPECT_EQ(data["parAngle"], 5);
  EXPECT_EQ(data["parTouches"], 1);
  EXPECT_EQ(entry["components"][1]["type"], "LevelTally") << "the pieces report to it";
  const json& kids = entry["children"];
  // Asphalt, three cones, two coins, the bay, and two entries for the fail zone, which has a
  // "look" besides its trigger: 9 in all. The indexes below follow this order.
  ASSERT_EQ(kids.size(), 1u + 3u + 2u + 1u + 2u);
  // A row spreads its copies evenly from "at" to "to"; each copy of a relay cone carries it, and
  // the words that name it.
  EXPECT_EQ(kids[2]["name"], "cone1");
  // The middle of three cones between z -5 and z 5 stands at z 0. The height of 0.36 comes from
  // the piece itself, as "at" gives 0.
  EXPECT_LT(glm::distance(position(kids[2]), glm::vec3(-3, 0.36f, 0)), 1e-5f);
  EXPECT_EQ(kids[3]["components"][0],
            json({{"type", "Obstacle"},
                  {"fields", {{"label", "the red cone"}, {"group", "red cones"}}}}));
  EXPECT_EQ(kids[3]["components"][1]["type"], "Orlu::EventHandler");
  EXPECT_EQ(kids[3]["components"][1]["fields"]["gameFailEvent"], kEvents.at("fail"));
  // A fail zone says what it is; without its own words it is out of bounds.
  const json& zone = kids[7]["components"][1];
  EXPECT_EQ(zone["type"], "Failed");
  EXPECT_EQ(zone["fields"]["reason"], "You drove into the pond");
  // The level text gives the zone a reason but no group, so this is the default.
  EXPECT_EQ(zone["fields"]["group"], "leaving the road");
  // An arc runs clockwise from +z around "at"; each copy turns with its angle.
  EXPECT_LT(glm::distance(position(kids[5]), glm::vec3(4, 1, 0)), 1e-5f) << "coins float 1 m up";
  EXPECT_EQ(kids[5]["rotation"], json::array({0, 90.f, 0}));
  // The bay is a group whose "Base" is the finish pad.
  EXPECT_EQ(kids[6]["name"], "Target");
  EXPECT_EQ(kids[6]["children"][0]["name"], "Base");
  EXPECT_EQ(kids[6]["children"][0]["prefab"], "level/bay_base");
}

TEST_F(LevelFormat, BadDataIsRefusedNamingTheFileThePieceAndTheKey) {
  // A level text and the part of the message it must produce. Only that part is searched for, so
  // the wording around it is free to change.
  struct Bad {
    const char* text;
    const char* names;
  };
  // Many rows also lack a route, a par or a bay, so the fault a row names has to be reported even
  // though those are missing too.
  const Bad cases[] = {
      {R"({"reward": 1, "start": {"at": [0, 0, 0]}, "pieces": []})", "key \"title\": is required"},
      {R"({"title": "x", "reward": -5, "start": {"at": [0, 0, 0]}, "pieces": []})",
       "key \"reward\": must be from 0"},
      {R"({"title": "x", "reward": 1, "pieces": []})", "key \"start\""},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0]}, "pieces": []})",
       "start: key \"at\": expected [x, y, z]"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "colour": 1, "pieces": []})",
       "key \"colour\": unknown key"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "par": [20, 10], "pieces": []})",
       "key \"par\": expected {\"time\", \"offset\", \"angle\", \"touches\"}"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "par": {"time": 20, "offset": 0.5, "angle": 5}, "pieces": []})",
       "par: key \"touches\": is required"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "par": {"time": 20, "offset": 0, "angle": 5, "touches": 0}, "pieces": []})",
       "par: key \"offset\": must be from"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "coin", "label": "gold"}]})",
       "piece 0 (coin): key \"label\": unknown key"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "timeLimit": 1e9, "pieces": []})",
       "key \"timeLimit\""},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "route": [{"fly": [0, 0]}], "pieces": []})",
       "route step 0"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "route": [{"drive": [0, 0]}], "pieces": []})",
       "key \"speed\": is required"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "route": [{"drive": [0, 0], "wait": 1, "speed": 1}], "pieces": []})",
       "one of drive, reverse"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "tank"}]})",
       "piece 0 (tank): unknown piece \"tank\""},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "wall", "size": [1, 2]}]})",
       "piece 0 (wall): key \"size\": expected [x, y, z]"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "wall", "size": [1, -2, 3]}]})",
       "piece 0 (wall): key \"size\": each number must be from"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "cone", "to": [1, 0, 1], "count": 0}]})",
       "key \"count\": must be from 1 to 500"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "cone", "count": 3}]})",
       "a count needs \"to\" or \"arc\""},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "cone", "onHit": "explode"}]})",
       "no level event named \"explode\""},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "cone", "colour": [1, 0, 0]}]})",
       "piece 0 (cone): key \"colour\": unknown key"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "crossing", "traffic": "plane"}]})",
       "key \"traffic\""},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [{"piece": "tunnel", "size": [8, 5, 30]}]})",
       "key \"onEnter\": is required"},
      {R"({"title": "x", "reward": 1, "start": {"at": [0, 0, 0]}, "pieces": [)", "not valid JSON"},
      {R"([1, 2])", "expected a JSON object"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.text);
    json entry;
    std::string error;
    EXPECT_FALSE(expand(b.text, entry, error));
    EXPECT_NE(error.find("t.json"), std::string::npos) << error;
    EXPECT_NE(error.find(b.names), std::string::npos) << error;
  }
  // Texts refused before their content matters. They are kept out of the table above because its
  // trace prints the whole text, which here would be over four million characters.
  const struct {
    std::string text;
    const char* names;
  } unreadable[] = {
      {std::string(200, '['), "nested deeper than 64"},
      {std::string(eng::kMaxAssetFileBytes + 1, ' '), "larger than 4 MiB"},
  };
  // 200 open brackets pass the depth limit of 64, and the padded text is one byte over the size
  // limit.
  for (const auto& u : unreadable) {
    json entry;
    std::string error;
    EXPECT_FALSE(expand(u.text, entry, error));
    EXPECT_NE(error.find(u.names), std::string::npos) << error;
  }
}

// A level that cannot be won, or that would cost every frame dearly, is refused at load like bad
// data, naming the file and the key.
TEST_F(LevelFormat, ALevelThatCannotBeWonOrIsTooLargeIsRefused) {
  const json bay = {{"piece", "bay"}, {"at", {0, 0, 12}}, {"size", {2.6, 5.6}}};
  // Valid steps for the cases to combine, so that a refused route is wrong in its order or its
  // length and not in a step.
  const json drive = {{"drive", {0, 5}}, {"speed", 4}};
  const json park = {{"park", true}};
  struct Bad {
    const char* what;
    // Edits the parsed kLevel in place. Each case changes one thing, so the error can come only
    // from that change.
    std::function<void(json&)> change;
    const char* names;
  };
  const Bad cases[] = {
      {"no route", [](json& d) { d.erase("route"); }, "key \"route\": is required"},
      {"a route of one point", [&](json& d) { d["route"] = json::array({drive}); },
       "key \"route\": must end with {\"park\": true}"},
      {"a route that only parks", [&](json& d) { d["route"] = json::array({park}); },
       "key \"route\": needs a drive or reverse step"},
      {"a park before the end",
       [&](json& d) {
         // The braces make a JSON array, not an object, because the elements are objects and not
         // pairs of key and value. The first park has index 1, the step the error names.
         d["route"] = {drive, park, drive, park};
       },
       "route step 1: park ends the route"},
      {"no bay", [](json& d) { d["pieces"].erase(d["pieces"].size() - 2); },
       "key \"pieces\": no \"bay\" piece"},
      {"no par", [](json& d) { d.erase("par"); }, "key \"par\": is required"},
      {"a time limit that is 0 as a float", [](json& d) { d["timeLimit"] = 1e-300; },
       "key \"timeLimit\": 0 for no countdown, else from 1 to 3600"},
      {"a time limit under a second", [](json& d) { d["timeLimit"] = 0.5; }, "key \"timeLimit\""},
      {"a megabyte of title", [](json& d) { d["title"] = std::string(1 << 20, 'T'); },
       "key \"title\": at most 80 bytes, got 1048576"},
      {"a long sign",
       [](json& d) {
         // Added after the five pieces of kLevel, so it is piece 5. Its 81 bytes are one over the
         // limit.
         d["pieces"].push_back(
             {{"piece", "sign"}, {"at", {0, 0, 0}}, {"text", std::string(81, 'S')}});
       },
       "piece 5 (sign): key \"text\": at most 80 bytes"},
      {"a long name", [](json& d) { d["pieces"][0]["name"] = std::string(100, 'n'); },
       "piece 0 (asphalt): key \"name\": at most 80 bytes"},
      {"too many pieces",
       [&](json& d) {
         // Five pieces and 1000 more pass the limit by the number of entries alone, without any
         // repeats.
         for (int i = 0; i < 1000; ++i) d["pieces"].push_back({{"piece", "coin"}});
       },
       "key \"pieces\": more than 1000 pieces"},
      {"too many copies",
       [&](json& d) {
         // Only eight entries, but 3 * 400 = 1200 copies, which shows that the limit counts what a
         // repeat expands to.
         for (int i = 0; i < 3; ++i)
           d["pieces"].push_back(
               {{"piece", "coin"}, {"at", {0, 0, 0}}, {"to", {0, 0, 9}}, {"count", 400}});
       },
       "key \"pieces\": more than 1000 pieces (each copy of a repeated piece counts)"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    // Parsed again for each case, so that one case's change does not reach the next.
    json doc = json::parse(kLevel);
    b.change(doc);
    json entry;
    std::string error;
    // Goes through text again, as a level file would. The value 1e-300 survives this as a double
    // above 0 and turns into 0 only as a float, so comparing the double with 0 would not catch it.
    EXPECT_FALSE(expand(doc.dump(), entry, error));
    EXPECT_NE(error.find("LEVEL: "), std::string::npos) << error;
    EXPECT_NE(error.find("t.json"), std::string::npos) << error;
    EXPECT_NE(error.find(b.names), std::string::npos) << error;
  }
  // At the limits it still loads.
  json doc = json::parse(kLevel);
  // Exactly the 80 bytes allowed. The time limit of 1 below is likewise the smallest countdown
  // accepted.
  doc["title"] = std::string(80, 'T');
  doc["timeLimit"] = 1;
  // Starts at 8 because kLevel already stands for eight copies. The loop adds 992 cones, which
  // makes exactly 1000. The fail zone counts once, although it expands into two entries.
  for (int copies = 8; copies < 1000; ++copies) doc["pieces"].push_back({{"piece", "cone"}});
  json entry;
  std::string error;
  EXPECT_TRUE(expand(doc.dump(), entry, error)) << error;
}

// A number beyond a double stops the parser, which names neither the file nor the key by itself.
TEST_F(LevelFormat, ANumberBeyondADoubleNamesTheFileAndTheKey) {
  std::string text = kLevel;
  // The largest double is about 1.8e308, so the parser stops at this number before there is a
  // document whose keys could be checked. If the searched text were not found, replace() would
  // throw.
  text.replace(text.find("\"timeLimit\": 30"), 16, "\"timeLimit\": 1e309");
  json entry;
  std::string error;
  EXPECT_FALSE(expand(text, entry, error));
  EXPECT_NE(error.find("LEVEL: "), std::string::npos) << error;
  EXPECT_NE(error.find("t.json: not valid JSON: number overflow"), std::string::npos) << error;
  // The key has to be recovered from the text read so far, since the parser's own error does not
  // carry it.
  EXPECT_NE(error.find("after key \"timeLimit\""), std::string::npos) << error;
}

TEST_F(LevelFormat, TheSceneHoldsOnlyTheLevelAndTheVehicleItPlays) {
  // Both levels have the same text, so any difference between them in the scene comes from which
  // one is played.
  write("a", kLevel);
  write("b", kLevel);
  // The scene file sits beside the "levels" directory, and "level": "a" refers to levels/a.json in
  // it.
  std::ofstream(dir_ / "Scene.json") << R"({"levelEvents": {"fail": []}, "objects": [
    {"name": "Levels", "children": [{"name": "L0", "level": "a", "active": false}, {"name": "L1", "level": "b", "active": false}]},
    {"name": "Cars", "children": [{"name": "Car0", "vehicle": 0, "prefab": "x"}, {"name": "Car1", "vehicle": 1, "prefab": "y"}]}]})";
  json doc;
  std::string error;
  // Plays level 1 with vehicle 0, so each list has one entry that is built and one that is not.
  ASSERT_TRUE(levels::composeScene(dir_, dir_ / "Scene.json", 1, 0, doc, error)) << error;
  // The event table serves only to expand the pieces and does not belong in the scene the engine
  // loads.
  EXPECT_FALSE(doc.contains("levelEvents"));
  const json& lv = doc["objects"][0]["children"];
  EXPECT_EQ(lv[0]["children"].size(), 0u) << "level 0 keeps its numbers only";
  // The same nine children that kLevel expands to in the first test.
  EXPECT_EQ(lv[1]["children"].size(), 9u);
  // The played level stays switched off in the scene. Its controller turns it on in the first
  // frame.
  EXPECT_EQ(lv[1]["active"], false);
  EXPECT_EQ(lv[0]["components"][0]["type"], "LevelData");
  const json& cars = doc["objects"][1]["children"];
  EXPECT_EQ(cars[0]["prefab"], "x");
  EXPECT_FALSE(cars[0].contains("vehicle"));
  // Compared as a whole, so the prefab has to be gone as well. What remains is a named object that
  // is off, which keeps the list of cars at its full length.
  EXPECT_EQ(cars[1], json({{"name", "Car1"}, {"active", false}}));

  // A level that cannot be read fails the whole scene, and the error names the level file, not the
  // scene file.
  std::ofstream(dir_ / "Broken.json") << R"({"objects": [{"name": "L0", "level": "missing"}]})";
  EXPECT_FALSE(levels::composeScene(dir_, dir_ / "Broken.json", 0, 0, doc, error));
  EXPECT_NE(error.find("missing.json: no such file"), std::string::npos) << error;
}

// These tests need a running engine with the game's components registered, which the plain file
// fixture above does not start.
class LevelScene : public test::GameTest {};

// The level's numbers follow its root: a heading turns the start spot and the route with it.
TEST_F(LevelScene, LevelDataGivesItsNumbersInTheWorld) {
  start();
  ASSERT_TRUE(h().loadJson(
      "Yard", R"({"objects": [{"name": "L", "position": [10, 0, 0], "rotation": [0, 90, 0],
    "components": [{"type": "LevelData", "fields": {"startPosition": [0, 1, 5], "startYaw": 30,
      "routeKinds": ["drive", "park"], "routePoints": [[0, 0, 10], [0, 0, 0]], "routeValues": [3, 0]}}]}]})"));
  h().step();
  auto* data = get<LevelData>("L");
  // A turn of 90 degrees about y carries local +z to world +x. The local start (0, 1, 5) becomes
  // (5, 1, 0), and the root at x 10 makes it (15, 1, 0).
  EXPECT_LT(glm::distance(data->worldStart(), glm::vec3(15, 1, 0)), 1e-4f);
  // The root's 90 degrees and the start's own 30 add up to 120.
  EXPECT_NEAR(data->worldStartYaw(), 120.f, 1e-3f);
  const auto route = data->worldRoute();
  ASSERT_EQ(route.size(), 2u);
  EXPECT_EQ(route[0].kind, RouteStep::Kind::Drive);
  // The same turn takes the local point (0, 0, 10) to (10, 0, 0), and the root moves it on to x
  // 20.
  EXPECT_LT(glm::distance(route[0].at, glm::vec3(20, 0, 0)), 1e-4f);
  EXPECT_EQ(route[1].kind, RouteStep::Kind::Park);
  h().stepSeconds(1.f);
  EXPECT_NEAR(data->elapsed(), 1.f, 0.03f);

  // The three route lists are parallel, with one entry per step. A kind without its point and
  // value is refused when the component loads, not when the route is read.
  EXPECT_FALSE(
      h().loadJson("Bad", R"({"objects": [{"name": "L", "components": [{"type": "LevelData",
      "fields": {"routeKinds": ["drive"], "routePoints": [], "routeValues": []}}]}]})"));
  EXPECT_TRUE(h().log().contains("field routeKinds: routeKinds, routePoints and routeValues"));
  // The lists agree in length here, so the unknown kind is the only thing left to refuse.
  EXPECT_FALSE(
      h().loadJson("Bad", R"({"objects": [{"name": "L", "components": [{"type": "LevelData",
      "fields": {"routeKinds": ["hover"], "routePoints": [[0, 0, 0]], "routeValues": [1]}}]}]})"));
  EXPECT_TRUE(h().log().contains("\"hover\" is not drive, reverse, wait or park"));
}

// The generator runs at each load, from the stored level and vehicle, and a broken level file
// refuses the load and leaves the running scene.
TEST_F(LevelScene, TheGameplaySceneIsBuiltAtEachLoadFromTheStoredLevel) {
  start();
  auto& scenes = h().engine().scenes();
  // The generator below holds this by reference, so changing it between loads shows when the
  // generator runs. It has to outlive every load of "Gen".
  int level = 0;
  // Fills in both the document and the error on each run, and only the return value decides:
  // levels 0 and 1 load although an error text is set, and level 2 is refused.
  scenes.addGenerator("Gen", [&level](nlohmann::json& doc, std::string& error) {
    doc = {{"objects", json::array({{{"name", "Marker" + std::to_string(level)}}})}};
    error = "level " + std::to_string(level) + " is broken";
    return level < 2;
  });
  ASSERT_TRUE(h().load("Gen"));
  EXPECT_NE(h().object("Marker0"), nullptr);
  level = 1;
  ASSERT_TRUE(h().load("Gen"));
  EXPECT_NE(h().object("Marker1"), nullptr);
  level = 2;
  EXPECT_FALSE(h().load("Gen"));
  EXPECT_TRUE(h().log().contains(
      "SCENE: scene \"Gen\": level 2 is broken; the current scene stays loaded"));
  // The refused load has replaced nothing: the object from level 1 is still there.
  EXPECT_NE(h().object("Marker1"), nullptr);
  // A background load builds it when asked, on the main thread, and switches like any other.
  level = 0;
  auto pending = scenes.loadAsync("Gen");
  // Changed after the request and before the load is done. Finding Marker0 and not Marker1
  // afterwards proves that the document was built at the call.
  level = 1;
  ASSERT_TRUE(h().stepUntil([&] { return pending->isDone(); }, 10));
  EXPECT_FALSE(pending->failed());
  EXPECT_NE(h().object("Marker0"), nullptr);
  // A source of the same name replaces the generator, and the other way round.
  scenes.addSource("Gen", R"({"objects": [{"name": "FromText"}]})");
  // The name now leads to the text source, so the generator, which would have made a marker
  // object, is no longer asked.
  ASSERT_TRUE(h().load("Gen"));
  EXPECT_NE(h().object("FromText"), nullptr);
}

}  // namespace
