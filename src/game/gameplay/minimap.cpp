/*
 * Draws a map centred on the player's car from the footprints of the level's pieces. build() runs
 * once, in the first lateUpdate() that finds both a car and a LevelMap, and makes an image for
 * each footprint whose kind has a look; later frames only place, size, turn and hide those images.
 * toMap() converts positions for the shapes and the bay marker alike, so they stay aligned. The
 * car-up choice lives in the preferences and is read again each frame, so OnCarUpChange() only has
 * to store it.
 */
#include "game/gameplay/minimap.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <string_view>

#include "game/gameplay/game_manager.h"
#include "game/shared/pref_keys.h"
#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/preferences.h"
#include "platform/scene.h"

namespace {

/// How a kind of piece looks on the map, drawn in layer order (roads first, the bay last).
struct Look {
  std::string_view kind;
  int layer;
  eng::Color color;
  const char* sprite;
};
// Drawing order comes from the layer number, not from the row order. A kind without a row gets no
// shape, and "bay" is also matched by name in build().
constexpr Look kLooks[] = {
    {"asphalt", 0, {0.25f, 0.26f, 0.29f, 1.f}, "none"},
    {"concrete", 0, {0.56f, 0.57f, 0.6f, 1.f}, "none"},
    {"rail", 0, {0.45f, 0.36f, 0.27f, 1.f}, "none"},
    {"water", 1, {0.2f, 0.45f, 0.9f, 1.f}, "none"},
    {"hazard", 1, {0.9f, 0.25f, 0.15f, 1.f}, "none"},
    {"tunnel", 1, {0.12f, 0.12f, 0.14f, 1.f}, "none"},
    {"kerb", 2, {0.82f, 0.82f, 0.8f, 1.f}, "none"},
    {"barrier", 2, {0.9f, 0.78f, 0.3f, 1.f}, "none"},
    {"wall", 2, {0.62f, 0.32f, 0.24f, 1.f}, "none"},
    {"building", 2, {0.74f, 0.66f, 0.54f, 1.f}, "none"},
    {"hedge", 2, {0.22f, 0.5f, 0.22f, 1.f}, "none"},
    {"parked_car", 2, {0.5f, 0.56f, 0.72f, 1.f}, "rounded"},
    {"tree", 3, {0.2f, 0.58f, 0.22f, 1.f}, "circle"},
    {"cone", 3, {1.f, 0.5f, 0.1f, 1.f}, "circle"},
    {"coin", 3, {1.f, 0.8f, 0.2f, 1.f}, "circle"},
    {"bay", 4, {1.f, 0.92f, 0.02f, 1.f}, "none"},
};

const Look* lookOf(const std::string& kind) {
  for (const Look& l : kLooks)
    if (l.kind == kind) return &l;
  return nullptr;  // too small or too high to matter on a map (paint, signs)
}

/// Degrees clockwise from north (world +z), seen from above.
float headingOf(const eng::Transform& t) {
  const glm::vec3 f = t.forward();
  // x goes first so that the angle starts at north and grows clockwise: a forward of (1, 0, 0)
  // gives 90, east.
  return glm::degrees(std::atan2(f.x, f.z));
}

}  // namespace

void Minimap::reflect(eng::TypeBuilder<Minimap>& t) {
  t.field("gameManager", &Minimap::gameManager)
      .field("content", &Minimap::content)
      .field("carMarker", &Minimap::carMarker)
      .field("bayMarker", &Minimap::bayMarker)
      .field("carUpToggle", &Minimap::carUpToggle)
      .field("span", &Minimap::span)
      .field("minShape", &Minimap::minShape)
      .field("rimInset", &Minimap::rimInset)
      .op("OnCarUpChange", &Minimap::OnCarUpChange);
}

bool Minimap::carUp() const {
  return engine().prefs().getInt(game::keys::kMinimapCarUp) == 1;
}

void Minimap::OnCarUpChange() {
  if (const eng::Toggle* t = carUpToggle.get())
    engine().prefs().setInt(game::keys::kMinimapCarUp, t->isOn() ? 1 : 0);
}

// With a view yaw of 90, a point 10 m east of the car has d = (10, 0) and lands at (0, 10) *
// scale, straight above the centre.
glm::vec2 Minimap::toMap(glm::vec2 world, glm::vec2 car, float viewYaw, float scale) {
  // World x is east, z north; turning the map by the view's yaw brings that heading to the top.
  const glm::vec2 d = world - car;
  const float a = glm::radians(viewYaw), c = std::cos(a), s = std::sin(a);
  return glm::vec2(d.x * c - d.y * s, d.x * s + d.y * c) * scale;
}

void Minimap::start() {
  // Set without notifying, so that showing the stored choice does not count as a change of it.
  if (eng::Toggle* t = carUpToggle.get()) t->setIsOnWithoutNotify(carUp());
}

void Minimap::build(const LevelMap& map) {
  // Set before the check of `content`, so a map without a parent object is not tried again every
  // frame.
  built_ = true;
  eng::GameObject* parent = content.get();
  if (!parent) return;
  std::vector<LevelMap::Footprint> pieces = map.worldFootprints();
  // Stable, so pieces of one layer keep the level's order. Kinds without a look sort to the front
  // as -1 and are skipped below.
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
    const Look *la = lookOf(a.kind), *lb = lookOf(b.kind);
    return (la ? la->layer : -1) < (lb ? lb->layer : -1);
  });
  eng::Scene& scene = gameObject().scene();
  for (const LevelMap::Footprint& f : pieces) {
    const Look* look = lookOf(f.kind);
    if (!look) continue;
    // With several bays, the last one in sorted order is the one the marker points to.
    if (f.kind == "bay") bay_ = f.centre, hasBay_ = true;
    eng::GameObject* o = scene.createObject(f.kind, parent);
    auto* rect = o->addComponent<eng::RectTransform>();
    auto* image = o->addComponent<eng::Image>();
    image->setColor(look->color);
    image->setSprite(look->sprite);
    image->setRaycastTarget(false);
    shapes_.push_back({f, rect, image});
  }
}

void Minimap::lateUpdate() {
  const Managers::GameManager* gm = gameManager.get();
  const eng::GameObject* car = gm ? gm->car.get() : nullptr;
  if (!car) return;
  if (!built_)
    if (const LevelMap* map = engine().findObjectOfType<LevelMap>()) build(*map);
  const auto* root = gameObject().getComponent<eng::RectTransform>();
  const float size = root ? std::min(root->sizeDelta().x, root->sizeDelta().y) : 300.f;
  // `span` is the world distance across the map's shorter side: a size of 300 and a span of 60
  // give 5 map units per metre.
  const float scale = size / span, half = size * 0.5f;

  const eng::Transform& t = car->transform();
  const glm::vec2 carAt{t.position().x, t.position().z};
  const float heading = headingOf(t), view = carUp() ? heading : 0.f;
  for (Shape& s : shapes_) {
    eng::RectTransform* rect = s.rect.get();
    eng::Image* image = s.image.get();
    if (!rect || !image) continue;
    const glm::vec2 at = toMap(s.at.centre, carAt, view, scale);
    // Small pieces are held at minShape: at 5 units per metre a 0.4 m piece would be only 2 units
    // wide.
    const glm::vec2 extent = glm::max(s.at.size * scale, glm::vec2(minShape));
    // Beyond the rim whichever way it turns: not drawn at all.
    const bool near = glm::length(at) - glm::length(extent) * 0.5f < half * 1.5f;
    image->setEnabled(near);
    if (!near) continue;
    rect->setAnchoredPosition(at);
    rect->setSizeDelta(extent);
    // A piece whose yaw equals the view's stands upright; with north up, a yaw of 90 becomes a
    // rotation of -90.
    image->setRotation(view - s.at.yaw);
  }
  if (eng::GameObject* m = carMarker.get())
    if (auto* image = m->getComponent<eng::Image>()) image->setRotation(view - heading);
  if (eng::GameObject* m = bayMarker.get()) {
    // Without a bay the zero is only a filler, as `beyond` then stays false and hides the marker.
    const glm::vec2 at = hasBay_ ? toMap(bay_, carAt, view, scale) : glm::vec2(0.f);
    // The larger coordinate is compared, so the rim is a square, not a circle.
    const float reach = half - rimInset, far = std::max(std::abs(at.x), std::abs(at.y));
    const bool beyond = hasBay_ && far > reach;
    if (m->activeSelf() != beyond) m->setActive(beyond);
    // One factor for both coordinates keeps the bay's direction: with a reach of 140, (280, 70) is
    // pulled in to (140, 35).
    if (beyond)
      if (auto* rect = m->getComponent<eng::RectTransform>())
        rect->setAnchoredPosition(at * (reach / far));
  }
}
