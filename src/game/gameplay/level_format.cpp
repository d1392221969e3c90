/*
 * Turns a scene file and the level files it names into one JSON document of plain object entries.
 * composeScene() reads the scene, takes out its event table and hands the object tree to
 * replaceLevels(), which walks it depth first and calls expandLevel() for each level entry it
 * meets. expandLevel() checks a level file, writes its numbers into components and has
 * expandPiece() add the objects of its pieces. A Composition carries the event table and the
 * running level number through the recursion. Errors travel back as false plus a message, to which
 * the outer functions add the file and the piece.
 */
#include "game/gameplay/level_format.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>
#include <map>

#include "game/gameplay/level_pieces.h"
#include "game/gameplay/medals.h"
#include "platform/asset_file.h"
#include "platform/json_read.h"

namespace game::levels {

using nlohmann::json;

namespace {

constexpr float kWorld = 2000.f;  // metres from the level's origin a position may lie
constexpr int kMaxCopies = 500;   // per repeated piece
// All pieces of a level, each copy of a repeated one counted: a shipped level has under 100, and
// every frame pays for each.
constexpr std::size_t kMaxPieces = 1000;
constexpr int kMaxRouteSteps = 200;
constexpr float kMinTimeLimit = 1.f;  // seconds; 0 means no countdown
constexpr int kMaxNesting = 64;       // JSON depth, checked before parsing

/// Reads and parses a level or scene file; `error` names the file.
bool readFile(const std::filesystem::path& file, json& doc, std::string& error) {
  auto text = eng::readAssetText(file, error);
  if (!text || !eng::parseJsonDocument(*text, file.string(), kMaxNesting, doc, error)) return false;
  if (!doc.is_object()) return error = file.string() + ": expected a JSON object", false;
  return true;
}

json vec3(glm::vec3 v) {
  return json::array({v.x, v.y, v.z});
}

// Appends one entry to each of the three lists per step, so they stay as long as each other, which
// LevelData::validate() demands. A wait or park step stores a zero point, and park a zero value,
// to keep the places aligned.
bool readRoute(const json& steps, json& kinds, json& points, json& values, std::string& error) {
  if (!steps.is_array()) return error = "key \"route\": expected a list of steps", false;
  if (static_cast<int>(steps.size()) > kMaxRouteSteps)
    return error = "key \"route\": more than " + std::to_string(kMaxRouteSteps) + " steps", false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string where = "route step " + std::to_string(i) + ": ";
    if (!steps[i].is_object()) return error = where + "expected an object", false;
    KeyReader r(steps[i]);
    glm::vec3 at{0.f};
    float value = 0.f;
    std::string kind;
    // Looks at all four names even after a match, so a step with both "drive" and "wait" is
    // refused instead of being taken as a drive.
    for (const char* k : {"drive", "reverse", "wait", "park"})
      if (r.has(k)) {
        if (!kind.empty()) return error = where + "one of drive, reverse, wait or park", false;
        kind = k;
      }
    bool ok = true;
    if (kind == "drive" || kind == "reverse") {
      ok =
          r.vec(kind.c_str(), 2, at, -kWorld, kWorld) && r.number("speed", value, 0.3f, 40.f, true);
    } else if (kind == "wait") {
      // The key that names the kind also carries the seconds: {"wait": 2} stores the kind "wait"
      // and the value 2.
      ok = r.number("wait", value, 0.f, 300.f, true);
    } else if (kind == "park") {
      bool park = false;
      ok = r.flag("park", park);
      if (ok && !park) return error = where + "key \"park\": write \"park\": true", false;
    } else {
      return error = where + "expected one of drive, reverse, wait or park", false;
    }
    if (!ok || !r.finish()) return error = where + r.error(), false;
    kinds.push_back(kind);
    points.push_back(vec3(at));
    values.push_back(value);
  }
  return true;
}

// The autopilot drives the route and wins by parking, so the route must drive somewhere and end
// in park; a park before the end would leave the rest undriven.
bool routeWins(const json& kinds, std::string& error) {
  // The test for an empty list comes first because back() must not be called on one; "route": []
  // ends here.
  if (kinds.empty() || kinds.back() != "park")
    return error = "key \"route\": must end with {\"park\": true}", false;
  if (std::none_of(kinds.begin(), kinds.end(),
                   [](const json& k) { return k == "drive" || k == "reverse"; }))
    return error = "key \"route\": needs a drive or reverse step before it parks", false;
  // Leaves out the last step, which is known to be park by now. For drive, park, park the message
  // names step 1.
  for (std::size_t i = 0; i + 1 < kinds.size(); ++i)
    if (kinds[i] == "park")
      return error = "route step " + std::to_string(i) + ": park ends the route; it comes last",
             false;
  return true;
}

// What the medals ask for: a time, how close to the bay's centre and its heading the car stands
// as park is pressed, and how many touches of obstacles the run may take.
bool readPar(const json& p, medals::Par& out, std::string& error) {
  if (!p.is_object())
    return error = "key \"par\": expected {\"time\", \"offset\", \"angle\", \"touches\"}", false;
  KeyReader r(p);
  // The chain stops at the first figure that fails, so the error is about that key.
  if (!r.number("time", out.time, 1.f, 3600.f, true) ||
      !r.number("offset", out.offset, 0.01f, 10.f, true) ||
      !r.number("angle", out.angle, 0.1f, 90.f, true) ||
      !r.whole("touches", out.touches, 0, 1000, true) || !r.finish())
    return error = "par: " + r.error(), false;
  return true;
}

// The copies of one piece: a single one at "at", a row from "at" to "to", or an arc.
bool placements(KeyReader& r, glm::vec3 at, float yaw,
                std::vector<std::pair<glm::vec3, float>>& out, std::string& error) {
  // Without "count" there is a single copy, also for a row or an arc.
  int count = 1;
  if (!r.whole("count", count, 1, kMaxCopies)) return error = r.error(), false;
  if (r.has("to") && r.has("arc"))
    return error = "a piece is a row (\"to\") or an arc, not both", false;
  if (r.has("to")) {
    glm::vec3 to;
    if (!r.vec("to", 3, to, -kWorld, kWorld)) return error = r.error(), false;
    for (int i = 0; i < count; ++i) {
      // Both ends are included: five copies from x 0 to x 8 stand at 0, 2, 4, 6 and 8. A single
      // copy stays at "at", which also avoids dividing by zero.
      const float t = count == 1 ? 0.f : float(i) / float(count - 1);
      out.push_back({at + (to - at) * t, yaw});
    }
    return true;
  }
  if (r.has("arc")) {
    // The arc is an object with keys of its own, so the reader "a" checks them, while this one
    // just has the key marked as dealt with.
    r.skip("arc");
    const json& arc = r.has("arc") ? (*r.object())["arc"] : json();
    if (!arc.is_object())
      return error = "key \"arc\": expected {\"radius\", \"from\", \"to\"}", false;
    KeyReader a(arc);
    float radius = 0.f, from = 0.f, to = 0.f;
    if (!a.number("radius", radius, 0.1f, kWorld, true) ||
        !a.number("from", from, -720.f, 720.f, true) || !a.number("to", to, -720.f, 720.f, true) ||
        !a.finish())
      return error = "arc: " + a.error(), false;
    // Around "at", angles clockwise from local +z, like a yaw; each copy turns with its angle.
    for (int i = 0; i < count; ++i) {
      // Both ends are included here too: four copies from 0 to 90 stand at 0, 30, 60 and 90
      // degrees. An arc from 0 to 360 therefore puts its first and last copy on the same spot;
      // eight even places on a circle run from 0 to 315.
      const float deg = count == 1 ? from : from + (to - from) * float(i) / float(count - 1);
      const float rad = glm::radians(deg);
      // With radius 10, angle 0 lies 10 m along +z from "at" and angle 90 lies 10 m along +x.
      out.push_back({at + radius * glm::vec3(std::sin(rad), 0.f, std::cos(rad)), yaw + deg});
    }
    return true;
  }
  // Reached with neither "to" nor "arc", where several copies would all stand on one spot.
  if (count != 1) return error = "key \"count\": a count needs \"to\" or \"arc\"", false;
  out.push_back({at, yaw});
  return true;
}

}  // namespace

// Checks the file from its top-level keys down to its pieces, and stops at the first error. On
// false, `entry` may already be partly filled, so a caller must not use it then.
bool expandLevel(const std::filesystem::path& file, const std::string& name,
                 const std::string& path, const EventTable& events, json& entry,
                 std::string& error) {
  const std::string where = "LEVEL: " + file.string() + ": ";
  json doc;
  std::string why;
  if (!readFile(file, doc, why)) return error = "LEVEL: " + why, false;

  KeyReader top(doc);
  std::string title;
  float heading = 0.f, timeLimit = 0.f, startYaw = 0.f;
  int reward = 0;
  glm::vec3 start{0.f};
  if (!top.text("title", title, true) || !top.number("heading", heading, -720.f, 720.f) ||
      !top.whole("reward", reward, 0, 1000000000, true) ||
      !top.number("timeLimit", timeLimit, 0.f, 3600.f))
    return error = where + top.error(), false;
  // Read from the document: a float turns a tiny limit such as 1e-300 into 0, no countdown at all.
  if (doc.contains("timeLimit") && doc["timeLimit"] != 0 && doc["timeLimit"] < kMinTimeLimit)
    return error = where + "key \"timeLimit\": 0 for no countdown, else from 1 to 3600 seconds",
           false;
  // These four hold nested data that is read separately below; skipping them keeps finish() from
  // treating them as unknown keys.
  top.skip("start");
  top.skip("par");
  top.skip("route");
  top.skip("pieces");
  if (!top.finish()) return error = where + top.error(), false;

  if (!doc.contains("start") || !doc["start"].is_object())
    return error = where + "key \"start\": expected {\"at\": [x, y, z], \"yaw\": degrees}", false;
  KeyReader s(doc["start"]);
  if (!s.vec("at", 3, start, -kWorld, kWorld, true) || !s.number("yaw", startYaw, -720.f, 720.f) ||
      !s.finish())
    return error = where + "start: " + s.error(), false;

  // A missing "par" or "route" passes for now, leaving default figures and empty lists; both are
  // asked for after the pieces.
  medals::Par par;
  if (doc.contains("par") && !readPar(doc["par"], par, why)) return error = where + why, false;

  json kinds = json::array(), points = json::array(), values = json::array();
  if (doc.contains("route") && !readRoute(doc["route"], kinds, points, values, why))
    return error = where + why, false;

  entry = {{"name", name}, {"children", json::array()}};
  // The heading turns the level's root object, and with it the start spot, the route and the
  // pieces, which are all given in its frame.
  if (heading != 0.f) entry["rotation"] = json::array({0, heading, 0});
  entry["components"] = json::array({{{"type", "LevelData"},
                                      {"fields",
                                       {{"title", title},
                                        {"startPosition", vec3(start)},
                                        {"startYaw", startYaw},
                                        {"reward", reward},
                                        {"timeLimit", timeLimit},
                                        {"parTime", par.time},
                                        {"parOffset", par.offset},
                                        {"parAngle", par.angle},
                                        {"parTouches", par.touches},
                                        {"routeKinds", kinds},
                                        {"routePoints", points},
                                        {"routeValues", values}}}},
                                     {{"type", "LevelTally"}}});

  if (!doc.contains("pieces") || !doc["pieces"].is_array())
    return error = where + "key \"pieces\": expected a list of pieces", false;
  // Counts unnamed copies per kind across the whole level, so two separate unnamed bays become
  // bay0 and bay1.
  std::map<std::string, int> counters;
  const json& pieces = doc["pieces"];
  const std::string tooMany = where + "key \"pieces\": more than " + std::to_string(kMaxPieces) +
                              " pieces (each copy of a repeated piece counts)";
  // Each piece makes at least one copy, so a list longer than the limit can be refused before any
  // of it is read.
  if (pieces.size() > kMaxPieces) return error = tooMany, false;
  std::size_t placed = 0;
  int bays = 0;
  std::vector<MapFootprint> map;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const json& piece = pieces[i];
    // A label for the error text, needed before the piece is known to be well formed; the reader
    // below fetches the kind again with its own checks.
    std::string kind = "?";
    if (piece.is_object() && piece.contains("piece") && piece["piece"].is_string())
      kind = piece["piece"].get<std::string>();
    const std::string at = where + "piece " + std::to_string(i) + " (" + kind + "): ";
    if (!piece.is_object()) return error = at + "expected an object", false;
    KeyReader r(piece);
    std::string pieceName;
    glm::vec3 pos{0.f};
    float yaw = 0.f;
    if (!r.text("piece", kind, true) || !r.text("name", pieceName) ||
        !r.vec("at", 3, pos, -kWorld, kWorld) || !r.number("yaw", yaw, -720.f, 720.f))
      return error = at + r.error(), false;
    std::vector<std::pair<glm::vec3, float>> copies;
    if (!placements(r, pos, yaw, copies, why)) return error = at + why, false;
    // Adds the copies before they are expanded: with three rows of 400, the third brings the total
    // to 1200 and is refused before it builds anything.
    if ((placed += copies.size()) > kMaxPieces) return error = tooMany, false;
    // Counts pieces, not copies, which is enough because the check below just asks whether there
    // is one.
    bays += kind == "bay";
    for (std::size_t c = 0; c < copies.size(); ++c) {
      PieceContext context;
      // A named piece keeps its name while it is single; three copies of "wall" become wall0,
      // wall1 and wall2, so that their scene paths differ.
      context.name = pieceName.empty()    ? kind + std::to_string(counters[kind]++)
                     : copies.size() == 1 ? pieceName
                                          : pieceName + std::to_string(c);
      context.levelPath = path;
      context.at = copies[c].first;
      context.yaw = copies[c].second;
      context.events = &events;
      KeyReader copyKeys(piece);
      // The first copy goes through the piece's main reader, so that finish() after the loop knows
      // which keys expandPiece() has used. Later copies read the same keys again through a reader
      // of their own.
      if (!expandPiece(kind, c == 0 ? r : copyKeys, context, entry["children"], map, why))
        return error = at + why, false;
    }
    if (!r.finish()) return error = at + r.error(), false;
  }
  // What the level is won by, checked last so that a broken piece or step is named first.
  if (!doc.contains("route"))
    return error = where + "key \"route\": is required: the steps that drive to the bay and park",
           false;
  // Works on the kinds that readRoute() has already collected, so the steps are not parsed twice.
  if (!routeWins(kinds, why)) return error = where + why, false;
  if (!doc.contains("par"))
    return error = where + "key \"par\": is required: the figures the medals ask for", false;
  if (bays == 0)
    return error = where + "key \"pieces\": no \"bay\" piece; a level is won by parking in one",
           false;
  // Splits the footprints that expandPiece() gathered into four lists, where the same index means
  // the same footprint.
  json kindsOf = json::array(), centres = json::array(), sizes = json::array(),
       yaws = json::array();
  for (const MapFootprint& f : map) {
    kindsOf.push_back(f.kind);
    centres.push_back(vec3(f.at));
    sizes.push_back(json::array({f.size.x, f.size.y}));
    yaws.push_back(f.yaw);
  }
  // Added last because the footprints are complete only after the piece loop.
  entry["components"].push_back(
      {{"type", "LevelMap"},
       {"fields", {{"kinds", kindsOf}, {"centres", centres}, {"sizes", sizes}, {"yaws", yaws}}}});
  return true;
}

namespace {

// The state of one composeScene() call. The ordinal lives here and not in replaceLevels(), so that
// numbering runs on through nested lists of children.
struct Composition {
  std::filesystem::path levelsDir;
  EventTable events;
  int fullLevel;
  int fullVehicle;
  int next = 0;  // ordinal of the next level entry
};

// Edits the list in place and calls itself for children. An entry that is a vehicle or a level is
// finished once handled, so its own children are not searched for further levels.
bool replaceLevels(Composition& c, json& list, const std::string& parentPath, std::string& error) {
  if (!list.is_array()) return true;  // the scene loader reports a malformed list itself
  for (json& object : list) {
    // An entry without a string as its name is left as it stands, along with everything below it.
    if (!object.is_object() || !object.contains("name") || !object["name"].is_string()) continue;
    const std::string name = object["name"].get<std::string>();
    // Builds the scene path from the names: "World" at the top, then "World/Level" for a child
    // called "Level". Pieces use it for their references.
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    if (object.contains("vehicle")) {
      if (!object["vehicle"].is_number_integer())
        return error = "object \"" + path + "\": \"vehicle\" must be the garage index", false;
      // A vehicle that is not the chosen one is only a name the lists can point at.
      if (object["vehicle"].get<int>() == c.fullVehicle)
        object.erase("vehicle");
      else
        object = {{"name", name}, {"active", false}};
      continue;
    }
    if (object.contains("level")) {
      if (!object["level"].is_string())
        return error = "object \"" + path + "\": \"level\" must name a file of assets/levels",
               false;
      json expanded;
      // Levels that will not be played are expanded as well, for their numbers; a broken level
      // file therefore fails the whole scene, whichever level is chosen.
      if (!expandLevel(c.levelsDir / (object["level"].get<std::string>() + ".json"), name, path,
                       c.events, expanded, error))
        return false;
      // Only the level that will be played is built; the others keep their numbers.
      if (c.next++ != c.fullLevel) {
        // Drops the piece objects and, with them, the map that describes them; the other
        // components stay.
        expanded["children"] = json::array();
        json& components = expanded["components"];
        components.erase(std::remove_if(components.begin(), components.end(),
                                        [](const json& e) { return e["type"] == "LevelMap"; }),
                         components.end());
      }
      // The scene entry's keys win and replace the expanded value whole, so a "rotation" given
      // there takes the place of the one made from the level's heading.
      for (auto& [key, value] : object.items())
        if (key != "level" && key != "name") expanded[key] = value;
      // Assigned after the loop, which still reads the old entry's keys.
      object = std::move(expanded);
      continue;
    }
    if (object.contains("children") && !replaceLevels(c, object["children"], path, error))
      return false;
  }
  return true;
}

}  // namespace

// A `fullLevel` that matches no entry's ordinal leaves all levels without pieces, and this is not
// an error.
bool composeScene(const std::filesystem::path& assetsDir, const std::filesystem::path& sceneFile,
                  int fullLevel, int fullVehicle, json& doc, std::string& error) {
  std::string why;
  if (!readFile(sceneFile, doc, why)) return error = why, false;
  Composition c{assetsDir / "levels", {}, fullLevel, fullVehicle};
  // The table must be full before replaceLevels() runs, since expandLevel() hands it to the pieces
  // as they are built.
  EventTable& events = c.events;
  if (doc.contains("levelEvents")) {
    const json& table = doc["levelEvents"];
    if (!table.is_object())
      return error = sceneFile.string() + ": \"levelEvents\" must map names to event lists", false;
    for (auto& [name, listeners] : table.items()) {
      if (!listeners.is_array())
        return error = sceneFile.string() + ": levelEvents \"" + name + "\": expected a list",
               false;
      events[name] = listeners;
    }
    // Removed after the loop because `table` refers into the document and would dangle.
    doc.erase("levelEvents");
  }
  // The top list has no parent, so its paths start with the object's own name. A scene without
  // "objects" passes unchanged.
  if (doc.contains("objects")) return replaceLevels(c, doc["objects"], "", error);
  return true;
}

}  // namespace game::levels
