#include "game/gameplay/level_pieces.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace game::levels {

using nlohmann::json;

// ---- KeyReader

bool KeyReader::fail(const char* key, const std::string& what) {
  error_ = std::string("key \"") + key + "\": " + what;
  return false;
}

bool KeyReader::number(const char* key, float& out, float min, float max, bool required) {
  used_.insert(key);
  if (!object_.contains(key)) return required ? fail(key, "is required") : true;
  const json& v = object_[key];
  if (!v.is_number()) return fail(key, "expected a number");
  const double d = v.get<double>();
  if (!(d >= min && d <= max))
    return fail(key, "must be from " + json(min).dump() + " to " + json(max).dump());
  out = static_cast<float>(d);
  return true;
}

bool KeyReader::whole(const char* key, int& out, int min, int max, bool required) {
  used_.insert(key);
  if (!object_.contains(key)) return required ? fail(key, "is required") : true;
  const json& v = object_[key];
  if (!v.is_number_integer()) return fail(key, "expected a whole number");
  const long long n = v.get<long long>();
  if (n < min || n > max)
    return fail(key, "must be from " + std::to_string(min) + " to " + std::to_string(max));
  out = static_cast<int>(n);
  return true;
}

bool KeyReader::text(const char* key, std::string& out, bool required) {
  used_.insert(key);
  if (!object_.contains(key)) return required ? fail(key, "is required") : true;
  if (!object_[key].is_string()) return fail(key, "expected text");
  const auto& text = object_[key].get_ref<const std::string&>();
  if (text.size() > kMaxTextBytes)
    return fail(key, "at most " + std::to_string(kMaxTextBytes) + " bytes, got " +
                         std::to_string(text.size()));
  out = text;
  return true;
}

bool KeyReader::flag(const char* key, bool& out) {
  used_.insert(key);
  if (!object_.contains(key)) return true;
  if (!object_[key].is_boolean()) return fail(key, "expected true or false");
  out = object_[key].get<bool>();
  return true;
}

bool KeyReader::vec(const char* key, int n, glm::vec3& out, float min, float max, bool required) {
  used_.insert(key);
  if (!object_.contains(key)) return required ? fail(key, "is required") : true;
  const json& v = object_[key];
  const std::string shape = n == 2 ? "[x, z]" : "[x, y, z]";
  if (!v.is_array() || static_cast<int>(v.size()) != n ||
      !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); }))
    return fail(key, "expected " + shape);
  float c[3] = {0.f, 0.f, 0.f};
  for (int i = 0; i < n; ++i) {
    const double d = v[i].get<double>();
    if (!(d >= min && d <= max))
      return fail(key, "each number must be from " + json(min).dump() + " to " + json(max).dump());
    c[i] = static_cast<float>(d);
  }
  out = n == 2 ? glm::vec3(c[0], 0.f, c[1]) : glm::vec3(c[0], c[1], c[2]);
  return true;
}

bool KeyReader::color(const char* key, json& out) {
  used_.insert(key);
  if (!object_.contains(key)) return true;
  const json& v = object_[key];
  if (!v.is_array() || v.size() < 3 || v.size() > 4 ||
      !std::all_of(v.begin(), v.end(),
                   [](const json& e) { return e.is_number() && e >= 0.0 && e <= 1.0; }))
    return fail(key, "expected [r, g, b] or [r, g, b, a], each from 0 to 1");
  out = v;
  return true;
}

bool KeyReader::finish() {
  if (!error_.empty()) return false;
  for (auto& [key, value] : object_.items())
    if (!used_.count(key)) return fail(key.c_str(), "unknown key");
  return true;
}

// ---- building blocks

namespace {

constexpr float kMaxExtent = 1000.f;  // metres; larger is a typing slip, not a level
constexpr float kAsphaltY = 0.01f, kConcreteY = 0.02f, kPaintY = 0.03f;  // stacked, no fighting
const json kWhitePaint = {0.95, 0.95, 0.9};

json vec3(glm::vec3 v) {
  return json::array({v.x, v.y, v.z});
}

json entry(const std::string& name, const std::string& prefab, glm::vec3 at, float yaw = 0.f) {
  json e = {{"name", name}, {"prefab", "level/" + prefab}, {"position", vec3(at)}};
  if (yaw != 0.f) e["rotation"] = json::array({0, yaw, 0});
  return e;
}

json group(const std::string& name, const PieceContext& c) {
  json e = {{"name", name}, {"position", vec3(c.at)}, {"children", json::array()}};
  if (c.yaw != 0.f) e["rotation"] = json::array({0, c.yaw, 0});
  return e;
}

void add(json& e, const char* type, json fields) {
  e["components"].push_back({{"type", type}, {"fields", std::move(fields)}});
}

json size3(glm::vec3 s) {
  return vec3(s);
}

// A trigger box of `size` whose component `type` reacts to what enters it.
json zone(const std::string& name, glm::vec3 at, glm::vec3 size, const char* type, json fields,
          float yaw = 0.f) {
  json e = entry(name, "zone", at, yaw);
  add(e, "BoxCollider", {{"size", size3(size)}});
  add(e, type, std::move(fields));
  return e;
}

// The texture repeats about every `tile` metres along the two largest extents of a box.
json boxTextureScale(glm::vec3 s, float tile) {
  const float along = std::max(s.x, s.z);
  return json::array(
      {std::max(1.f, std::round(along / tile)), std::max(1.f, std::round(s.y / tile))});
}

struct Build {
  KeyReader& keys;
  const PieceContext& c;
  json& out;
  std::vector<MapFootprint>& map;
  std::string& error;

  /// What the piece covers on a map: `size` across and along, about its spot.
  void covers(const std::string& kind, glm::vec2 size) { map.push_back({kind, c.at, size, c.yaw}); }

  bool fail() {
    error = keys.error();
    return false;
  }
  /// The listeners of a level event named by `key` ("onHit": "fail"); null when the key is absent.
  bool event(const char* key, json& listeners, bool required = false) {
    std::string name;
    if (!keys.text(key, name, required)) return fail();
    if (name.empty()) return true;
    auto it = c.events->find(name);
    if (it == c.events->end()) {
      std::string known;
      for (auto& [n, v] : *c.events) known += (known.empty() ? "" : ", ") + n;
      error = std::string("key \"") + key + "\": no level event named \"" + name +
              "\" (the scene's levelEvents has: " + (known.empty() ? "none" : known) + ")";
      return false;
    }
    listeners = it->second;
    return true;
  }
  /// Unless `listeners` is already set, the level event "fail", which every scene with levels has.
  bool failEvent(json& listeners) {
    if (!listeners.is_null()) return true;
    auto it = c.events->find("fail");
    if (it == c.events->end()) return error = "the scene's levelEvents has no \"fail\"", false;
    listeners = it->second;
    return true;
  }
  /// The piece's own words for an obstacle ("label": "the red car", "group": "parked cars"), over
  /// the defaults of its prefab's Obstacle.
  bool naming(json& e) {
    std::string label, group;
    if (!keys.text("label", label) || !keys.text("group", group)) return fail();
    json fields = json::object();
    if (!label.empty()) fields["label"] = label;
    if (!group.empty()) fields["group"] = group;
    if (!fields.empty()) add(e, "Obstacle", fields);
    return true;
  }
  /// A relay that raises `listeners` when the player's car runs into the object.
  static void failOnHit(json& e, const json& listeners) {
    if (!listeners.is_null()) add(e, "Orlu::EventHandler", {{"gameFailEvent", listeners}});
  }
  std::string path(const std::string& child) const {
    return c.levelPath + "/" + c.name + "/" + child;
  }
};

// A flat surface: asphalt, concrete, paint.
bool surface(Build& b, const char* prefab, float y, float tile, bool tinted) {
  glm::vec3 size;
  json color;
  if (!b.keys.vec("size", 2, size, 0.05f, kMaxExtent, true)) return b.fail();
  if (tinted && !b.keys.color("color", color)) return b.fail();
  json e = entry(b.c.name, prefab, b.c.at + glm::vec3(0, y, 0), b.c.yaw);
  json fields = {{"size", json::array({size.x, 1, size.z})}};
  if (tile > 0.f) fields["textureScale"] = json::array({size.x / tile, size.z / tile});
  if (!color.is_null()) fields["color"] = color;
  add(e, "MeshRenderer", fields);
  b.out.push_back(e);
  b.covers(prefab, {size.x, size.z});
  return true;
}

// A solid box standing on the ground: kerb, wall, barrier, building, hedge.
bool block(Build& b, const char* prefab, float tile, bool tinted) {
  glm::vec3 size;
  json color, onHit;
  if (!b.keys.vec("size", 3, size, 0.05f, kMaxExtent, true)) return b.fail();
  if (tinted && !b.keys.color("color", color)) return b.fail();
  if (!b.event("onHit", onHit)) return false;
  json e = entry(b.c.name, prefab, b.c.at + glm::vec3(0, size.y / 2, 0), b.c.yaw);
  json look = {{"size", size3(size)}, {"textureScale", boxTextureScale(size, tile)}};
  if (!color.is_null()) look["color"] = color;
  add(e, "MeshRenderer", look);
  add(e, "BoxCollider", {{"size", size3(size)}});
  if (!b.naming(e)) return false;
  Build::failOnHit(e, onHit);
  b.out.push_back(e);
  b.covers(prefab, {size.x, size.z});
  return true;
}

// A prop of fixed shape placed on the ground, `footprint` metres across on the map (0: none); a
// solid one (with an Obstacle in its prefab) may be named.
bool prop(Build& b, const char* prefab, float lift, float footprint, bool solid = false) {
  json onHit;
  if (!b.event("onHit", onHit)) return false;
  json e = entry(b.c.name, prefab, b.c.at + glm::vec3(0, lift, 0), b.c.yaw);
  if (solid && !b.naming(e)) return false;
  Build::failOnHit(e, onHit);
  b.out.push_back(e);
  if (footprint > 0.f) b.covers(prefab, glm::vec2(footprint));
  return true;
}

bool parkedCar(Build& b) {
  json color, onHit;
  if (!b.keys.color("color", color) || !b.event("onHit", onHit)) return b.fail();
  json e = entry(b.c.name, "parked_car", b.c.at + glm::vec3(0, 0.62f, 0), b.c.yaw);
  if (!color.is_null()) add(e, "MeshRenderer", {{"color", color}});
  if (!b.naming(e)) return false;
  Build::failOnHit(e, onHit);
  b.out.push_back(e);
  b.covers("parked_car", {1.9f, 4.4f});
  return true;
}

bool sign(Build& b) {
  std::string text = "P";
  json color;
  if (!b.keys.text("text", text) || !b.keys.color("color", color)) return b.fail();
  json e = entry(b.c.name, "sign", b.c.at + glm::vec3(0, 1.9f, 0), b.c.yaw);
  json look = {{"text", text}};
  if (!color.is_null()) look["textColor"] = color;
  add(e, "MeshRenderer", look);
  b.out.push_back(e);
  return true;
}

// The parking bay: the "Base" slab the wheels must all rest on, which is also the finish pad,
// its painted outline open towards local -z (the way in), a sign behind it and the marker over it.
bool bay(Build& b) {
  glm::vec3 size;
  std::string text = "P";
  if (!b.keys.vec("size", 2, size, 1.f, 50.f, true) || !b.keys.text("text", text)) return b.fail();
  const float w = size.x, l = size.z, line = 0.15f;
  json g = group(b.c.name, b.c);
  // The slab's top stands 4 cm proud of the road; its body reaches well below, because a box
  // thinner than the physics engine's collision margin does not stop a wheel's ray reliably.
  json base = entry("Base", "bay_base", {0, -0.11f, 0});
  add(base, "BoxCollider", {{"size", json::array({w, 0.3, l})}});
  add(base, "MeshRenderer", {{"size", json::array({w, 0.3, l})}});
  g["children"].push_back(base);
  const struct {
    const char* name;
    glm::vec3 at, size;
  } lines[] = {{"LineLeft", {-(w / 2 + line), kPaintY, 0}, {line, 1, l + 2 * line}},
               {"LineRight", {w / 2 + line, kPaintY, 0}, {line, 1, l + 2 * line}},
               {"LineBack", {0, kPaintY, l / 2 + line}, {w + 3 * line, 1, line}}};
  for (auto& ln : lines) {
    json p = entry(ln.name, "paint", ln.at);
    add(p, "MeshRenderer", {{"size", size3(ln.size)}, {"color", kWhitePaint}});
    g["children"].push_back(p);
  }
  if (!text.empty()) {
    json s = entry("Sign", "sign", {0, 1.9f, l / 2 + 1.2f}, 180.f);
    add(s, "MeshRenderer", {{"text", text}});
    g["children"].push_back(s);
  }
  g["children"].push_back(entry("Marker", "bay_marker", {0, 4.2f, 0}));
  b.out.push_back(g);
  b.covers("bay", {w, l});
  return true;
}

// A trigger volume that raises a level event (by default "fail") on every entry of the player's
// speed-limiter hull, with an optional surface that shows the player where it lies.
bool failZone(Build& b) {
  glm::vec3 size;
  std::string look = "none", reason = "Out of bounds", group = "leaving the road";
  json listeners;
  if (!b.keys.vec("size", 3, size, 0.05f, kMaxExtent, true) || !b.keys.text("look", look) ||
      !b.keys.text("reason", reason) || !b.keys.text("group", group))
    return b.fail();
  if (!b.event("onEnter", listeners) || !b.failEvent(listeners)) return false;
  static const std::map<std::string, std::pair<const char*, float>> looks = {
      {"none", {nullptr, 0.f}}, {"water", {"water", 0.015f}}, {"hazard", {"hazard", kPaintY}}};
  auto it = looks.find(look);
  if (it == looks.end())
    return b.error = "key \"look\": expected \"none\", \"water\" or \"hazard\"", false;
  b.out.push_back(zone(b.c.name, b.c.at + glm::vec3(0, size.y / 2, 0), size, "Failed",
                       {{"event01", listeners}, {"reason", reason}, {"group", group}}, b.c.yaw));
  if (it->second.first) {
    json s = entry(b.c.name + "Look", it->second.first, b.c.at + glm::vec3(0, it->second.second, 0),
                   b.c.yaw);
    add(s, "MeshRenderer",
        {{"size", json::array({size.x, 1, size.z})},
         {"textureScale", json::array({size.x / 2, size.z / 2})}});
    b.out.push_back(s);
    b.covers(look, {size.x, size.z});
  }
  return true;
}

// A covered stretch of road along local z: two walls, a roof, lamps and a zone at each mouth
// that tells the camera manager the car went in (at -z) or came out (at +z).
bool tunnel(Build& b) {
  glm::vec3 size;
  json in, out;
  if (!b.keys.vec("size", 3, size, 2.f, 500.f, true)) return b.fail();
  if (!b.event("onEnter", in, true) || !b.event("onLeave", out, true)) return false;
  const float w = size.x, h = size.y, l = size.z, wall = 0.6f;
  json g = group(b.c.name, b.c);
  auto box = [&](const char* name, const char* prefab, glm::vec3 at, glm::vec3 s) {
    json e = entry(name, prefab, at);
    add(e, "MeshRenderer", {{"size", size3(s)}, {"textureScale", boxTextureScale(s, 3.f)}});
    add(e, "BoxCollider", {{"size", size3(s)}});
    g["children"].push_back(e);
  };
  box("WallLeft", "wall", {-(w + wall) / 2, h / 2, 0}, {wall, h, l});
  box("WallRight", "wall", {(w + wall) / 2, h / 2, 0}, {wall, h, l});
  box("Roof", "roof", {0, h + 0.25f, 0}, {w + 2 * wall, 0.5f, l});
  for (float z : {-l / 2, l / 2}) {
    json face = entry(z < 0 ? "FaceIn" : "FaceOut", "wall", {0, h + 0.9f, z});
    add(face, "MeshRenderer",
        {{"size", json::array({w + 2 * wall, 0.8, 0.7})}, {"textureScale", json::array({4, 1})}});
    g["children"].push_back(face);
  }
  json lamps = entry("Lamps", "tunnel_lamps", {0, h - 0.05f, 0});
  add(lamps, "MeshRenderer", {{"size", json::array({0.3, 0.08, l - 1})}});
  g["children"].push_back(lamps);
  for (auto [name, z, listeners] :
       {std::tuple{"MouthIn", -l / 2 - 1.f, in}, std::tuple{"MouthOut", l / 2 + 1.f, out}}) {
    g["children"].push_back(
        zone(name, {0, 1.5f, z}, {w, 3, 1}, "Failed", {{"event01", listeners}}));
  }
  b.out.push_back(g);
  b.covers("tunnel", {w + 2 * wall, l});
  return true;
}

// A road that crosses traffic: a railway with a train, or a junction with a car. The approach
// comes from local -z; a zone there starts the traffic sequence: the signal turns red and the
// crossing itself fails the level until the signal turns green again.
bool crossing(Build& b) {
  std::string traffic = "train";
  float road = 8.f, approach = 14.f, wait = 1.5f, green = 6.f, stop = 6.f, speed = 14.f,
        from = 60.f;
  json horn;
  if (!b.keys.text("traffic", traffic) || !b.keys.number("roadWidth", road, 3.f, 40.f) ||
      !b.keys.number("approach", approach, 3.f, 100.f) || !b.keys.number("wait", wait, 0.f, 60.f) ||
      !b.keys.number("green", green, 0.f, 60.f) || !b.keys.number("stop", stop, 0.f, 60.f) ||
      !b.keys.number("speed", speed, 1.f, 60.f) || !b.keys.number("from", from, 10.f, 500.f))
    return b.fail();
  if (traffic != "train" && traffic != "car")
    return b.error = "key \"traffic\": expected \"train\" or \"car\"", false;
  const bool train = traffic == "train";
  json fail;
  if (!b.event("onFail", fail) || !b.failEvent(fail)) return false;
  if (!train && !b.event("onStop", horn)) return false;

  json g = group(b.c.name, b.c);
  auto& kids = g["children"];
  const float span = 2.f * from + 40.f;
  if (train) {
    for (float z : {-0.72f, 0.72f}) {
      json rail = entry(z < 0 ? "RailNear" : "RailFar", "rail", {0, 0.08f, z});
      add(rail, "MeshRenderer", {{"size", json::array({span, 0.12, 0.1})}});
      kids.push_back(rail);
    }
    json bed = entry("Ballast", "ballast", {0, 0.025f, 0});
    add(bed, "MeshRenderer",
        {{"size", json::array({span, 1, 3.4})}, {"textureScale", json::array({span / 0.8f, 1})}});
    kids.push_back(bed);
    b.covers("rail", {span, 3.4f});
  } else {
    json cross = entry("CrossRoad", "asphalt", {0, kAsphaltY + 0.002f, 0});
    add(cross, "MeshRenderer",
        {{"size", json::array({span, 1, road})},
         {"textureScale", json::array({span / 5, road / 5})}});
    kids.push_back(cross);
    b.covers("asphalt", {span, road});
  }
  json line = entry("StopLine", "paint", {0, kPaintY, -(train ? 3.5f : road / 2 + 1.f)});
  add(line, "MeshRenderer", {{"size", json::array({road, 1, 0.4})}, {"color", kWhitePaint}});
  kids.push_back(line);

  // The traffic glides on a frictionless body kept just clear of the road, so the velocity change
  // of the sequence carries it across at an even speed.
  json mover = entry("Traffic", train ? "train" : "parked_car",
                     {-from, train ? 0.35f : 0.62f, train ? 0.f : road / 4}, 90.f);
  if (!train) {
    add(mover, "Rigidbody", {{"mass", 1200}, {"useGravity", false}, {"freezeRotation", true}});
    add(mover, "Obstacle", {{"label", "the crossing car"}, {"group", "crossing traffic"}});
  }
  add(mover, "Orlu::EventHandler", {{"gameFailEvent", fail}});
  kids.push_back(mover);

  json signal =
      entry("Signal", "signal", {road / 2 + 1.2f, 0, -(train ? 4.f : road / 2 + 1.5f)}, 180.f);
  kids.push_back(signal);

  json closed = zone("Closed", {0, 1.5f, 0}, {road, 3, train ? 3.f : road}, "Failed",
                     {{"event01", fail},
                      {"reason", train ? "You crossed on red" : "You ran the red light"},
                      {"group", train ? "the crossing on red" : "the junction on red"}});
  closed["active"] = false;
  kids.push_back(closed);

  json ai = {{"aiTrain", b.path("Traffic")},
             {"redLight", b.path("Signal/Red")},
             {"greenLight", b.path("Signal/Green")},
             {"trainTriggers", json::array({b.path("Closed")})},
             {"aiWaitTime", wait},
             {"force", speed},
             {"greenLightOnTime", green},
             {"timeToStop", stop},
             {"isBreak", !horn.is_null()}};
  if (!horn.is_null()) ai["eventSpeedZero"] = horn;
  kids.push_back(zone("Approach", {0, 1.5f, -approach}, {road, 3, 1.5f}, "MoveAi", ai));
  b.out.push_back(g);
  return true;
}

// A swinging weight across the road (local x) that fails the level when it hits the car.
bool pendulum(Build& b) {
  float length = 4.f, swing = 35.f, speed = 1.6f;
  json onHit;
  if (!b.keys.number("length", length, 1.f, 20.f) || !b.keys.number("swing", swing, 1.f, 80.f) ||
      !b.keys.number("speed", speed, 0.1f, 10.f))
    return b.fail();
  if (!b.event("onHit", onHit)) return false;
  json g = entry(b.c.name, "pendulum_frame", b.c.at, b.c.yaw);
  json arm = {{"name", "Arm"}, {"position", json::array({0, length + 1.f, 0})}};
  add(arm, "Blob", {{"MaxAngleDeflection", swing}, {"SpeedOfPendulum", speed}});
  json rod = entry("Rod", "pendulum_rod", {0, -length / 2, 0});
  add(rod, "MeshRenderer", {{"size", json::array({0.08, length, 0.08})}});
  json weight = entry("Weight", "pendulum_weight", {0, -length, 0});
  if (!b.naming(weight)) return false;
  Build::failOnHit(weight, onHit);
  arm["children"] = json::array({rod, weight});
  g["children"] = json::array({arm});
  b.out.push_back(g);
  return true;
}

// An arch over the road whose zone raises a level event the first time the car passes under it.
bool checkpoint(Build& b) {
  float width = 8.f;
  std::string text = "CHECKPOINT";
  json onPass;
  if (!b.keys.number("width", width, 2.f, 40.f) || !b.keys.text("text", text)) return b.fail();
  if (!b.event("onPass", onPass, true)) return false;
  json g = group(b.c.name, b.c);
  for (float x : {-width / 2, width / 2})
    g["children"].push_back(entry(x < 0 ? "PostLeft" : "PostRight", "arch_post", {x, 2.f, 0}));
  json banner = entry("Banner", "arch_banner", {0, 4.2f, 0});
  add(banner, "MeshRenderer", {{"size", json::array({width, 0.8, 0.12})}, {"text", text}});
  g["children"].push_back(banner);
  g["children"].push_back(
      zone("Gate", {0, 1.5f, 0}, {width, 3, 1}, "Orlu::EventHandler", {{"winEvent", onPass}}));
  b.out.push_back(g);
  return true;
}

// A barrier gate across one lane whose arm lifts when anything reaches the zone in front of it:
// the zone's AiLvl3 switches on the gate's Animator, which plays its opening.
bool gate(Build& b) {
  float approach = 8.f, width = 4.4f;
  if (!b.keys.number("approach", approach, 1.f, 50.f) || !b.keys.number("width", width, 1.f, 6.f))
    return b.fail();
  json g = group(b.c.name, b.c);
  g["children"].push_back(
      {{"name", "Gate"}, {"prefab", "barrier_gate"}, {"position", json::array({0, 0, 0})}});
  g["children"].push_back(zone("Approach", {0.2f + width / 2, 1.5f, -approach}, {width, 3, 1.5f},
                               "AiLvl3", {{"aiLvl3", b.path("Gate")}}));
  b.out.push_back(g);
  return true;
}

using Expander = std::function<bool(Build&)>;

const std::map<std::string, Expander>& vocabulary() {
  static const std::map<std::string, Expander> kinds = {
      {"asphalt", [](Build& b) { return surface(b, "asphalt", kAsphaltY, 5.f, false); }},
      {"concrete", [](Build& b) { return surface(b, "concrete", kConcreteY, 4.f, false); }},
      {"paint", [](Build& b) { return surface(b, "paint", kPaintY, 0.f, true); }},
      {"kerb", [](Build& b) { return block(b, "kerb", 1.f, false); }},
      {"wall", [](Build& b) { return block(b, "wall", 3.f, true); }},
      {"barrier", [](Build& b) { return block(b, "barrier", 1.f, false); }},
      {"building", [](Build& b) { return block(b, "building", 3.f, true); }},
      {"hedge", [](Build& b) { return block(b, "hedge", 2.f, false); }},
      {"cone", [](Build& b) { return prop(b, "cone", 0.36f, 0.6f, true); }},
      {"tree", [](Build& b) { return prop(b, "tree", 1.1f, 2.4f, true); }},
      {"lamp", [](Build& b) { return prop(b, "lamp", 0.f, 0.f, true); }},
      {"coin", [](Build& b) { return prop(b, "coin", 1.f, 1.f); }},
      {"chevron", [](Build& b) { return prop(b, "chevron", 1.2f, 0.f); }},
      {"parked_car", parkedCar},
      {"sign", sign},
      {"bay", bay},
      {"fail_zone", failZone},
      {"tunnel", tunnel},
      {"crossing", crossing},
      {"pendulum", pendulum},
      {"checkpoint", checkpoint},
      {"gate", gate},
  };
  return kinds;
}

}  // namespace

bool expandPiece(const std::string& kind, KeyReader& reader, const PieceContext& context, json& out,
                 std::vector<MapFootprint>& map, std::string& error) {
  const auto& kinds = vocabulary();
  auto it = kinds.find(kind);
  if (it == kinds.end()) {
    std::string known;
    for (auto& [k, v] : kinds) known += (known.empty() ? "" : ", ") + k;
    error = "unknown piece \"" + kind + "\" (pieces: " + known + ")";
    return false;
  }
  Build build{reader, context, out, map, error};
  return it->second(build);
}

}  // namespace game::levels
