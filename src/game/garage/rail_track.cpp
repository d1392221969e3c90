/*
 * Builds a railway from plain boxes, once, when the component awakes. A radius above zero gives a
 * ring of short straight pieces, and zero gives one straight run. Both layouts make their boxes
 * through addPiece as children of the component's object, so moving or turning that object carries
 * the whole track with it. The validator limits the sizes beforehand, and the layouts depend on
 * those limits for their divisions and piece counts.
 */
#include "game/garage/rail_track.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace {

constexpr float kMaxSize = 2000.f;       // metres: radius or length
constexpr float kRingPieceLength = 2.f;  // metres of rail and ballast per straight piece
// The layers stack upwards: ballast to 0.12, sleepers to 0.22. Rails hang down from kRailTop at
// 0.33 to 0.21, so they sink 0.01 into the sleepers and leave no gap.
constexpr float kBallastHeight = 0.12f, kSleeperHeight = 0.1f, kRailHeight = 0.12f;

// The position is the middle of the box in the parent's space, which is why callers add half a
// height. The yaw is in degrees, and size runs across, up and along the track.
void addPiece(eng::GameObject& parent, const std::string& name, glm::vec3 position, float yaw,
              glm::vec3 size, eng::Color color) {
  eng::GameObject* piece = parent.scene().createObject(name, &parent);
  piece->transform().setLocalPosition(position);
  piece->transform().setLocalEulerAngles({0.f, yaw, 0.f});
  auto* mesh = piece->addComponent<eng::MeshRenderer>();
  mesh->primitive = eng::Primitive::Box;
  mesh->size = size;
  mesh->color = color;
}

glm::vec3 up(float y) {
  return {0.f, y, 0.f};
}

}  // namespace

void RailTrack::reflect(eng::TypeBuilder<RailTrack>& t) {
  t.field("radius", &RailTrack::radius)
      .field("length", &RailTrack::length)
      .field("gauge", &RailTrack::gauge)
      .field("sleeperSpacing", &RailTrack::sleeperSpacing)
      .field("railColor", &RailTrack::railColor)
      .field("sleeperColor", &RailTrack::sleeperColor)
      .field("ballastColor", &RailTrack::ballastColor)
      .validate(&RailTrack::check);
}

// Sizes bound the number of pieces a file can ask for; the negated comparisons also refuse NaN.
bool RailTrack::check(const RailTrack& t, std::string& error) {
  const auto refuse = [&](const char* field, float value, const std::string& fix) {
    error = std::string("field ") + field + ": " + std::to_string(value) + "; " + fix;
    return false;
  };
  if (!(t.radius == 0.f || (t.radius >= 2.f && t.radius <= kMaxSize)))
    return refuse("radius", t.radius, "give 0 for a straight or 2 to 2000 m for a ring");
  // Length matters only for a straight, so a ring accepts any value here.
  if (t.radius == 0.f && !(t.length >= 1.f && t.length <= kMaxSize))
    return refuse("length", t.length, "give 1 to 2000 m");
  if (!(t.gauge >= 0.5f && t.gauge <= 3.f)) return refuse("gauge", t.gauge, "give 0.5 to 3 m");
  if (!(t.sleeperSpacing >= 0.3f && t.sleeperSpacing <= 10.f))
    return refuse("sleeperSpacing", t.sleeperSpacing, "give 0.3 to 10 m");
  // Each value can be in range and still not fit together, such as radius 2 with gauge 2.5.
  // Keeping the gauge below the radius leaves the inner rail at more than half the radius.
  if (t.radius > 0.f && t.gauge >= t.radius)
    return refuse("gauge", t.gauge, "give less than the radius");
  return true;
}

void RailTrack::awake() {
  if (radius > 0.f)
    layRing();
  else
    layStraight();
}

void RailTrack::layStraight() {
  eng::GameObject& self = gameObject();
  addPiece(self, "Ballast", up(kBallastHeight / 2.f), 0.f, {gauge + 1.6f, kBallastHeight, length},
           ballastColor);
  // Rounding down keeps sleeper centres within the straight. A length of 10 with spacing 3 gives
  // three, at z -3.5, -0.5 and 2.5, and the remainder stays bare at the +z end. A length shorter
  // than the spacing gives none.
  const int sleepers = static_cast<int>(std::floor(length / sleeperSpacing));
  for (int i = 0; i < sleepers; ++i) {
    const float z = (static_cast<float>(i) + 0.5f) * sleeperSpacing - length / 2.f;
    addPiece(self, "Sleeper" + std::to_string(i), {0.f, kBallastHeight + kSleeperHeight / 2.f, z},
             0.f, {gauge + 0.9f, kSleeperHeight, 0.24f}, sleeperColor);
  }
  for (float side : {-0.5f, 0.5f})
    addPiece(self, side < 0.f ? "RailL" : "RailR",
             {side * gauge, kRailTop - kRailHeight / 2.f, 0.f}, 0.f, {0.08f, kRailHeight, length},
             railColor);
}

// A point at angle a on the ring lies at (cos a, 0, sin a) x r. The way round with growing a is
// (-sin a, 0, cos a), which is +z turned by a yaw of -a: each piece is turned that way.
void RailTrack::layRing() {
  eng::GameObject& self = gameObject();
  const float circumference = glm::two_pi<float>() * radius;
  // Rounding up keeps each piece's step along the centre line at 2 m or less. Radius 10 has a
  // circumference of 62.83, so 32 pieces of 11.25 degrees, about 1.96 m each.
  const int pieces = static_cast<int>(std::ceil(circumference / kRingPieceLength));
  const float step = glm::two_pi<float>() / static_cast<float>(pieces);
  const auto at = [&](float a, float r, float y) {
    return glm::vec3(std::cos(a) * r, y, std::sin(a) * r);
  };
  for (int i = 0; i < pieces; ++i) {
    const float a = step * static_cast<float>(i);
    const std::string n = std::to_string(i);
    // Pieces overlap a little so the ring shows no gaps on its outer edge.
    addPiece(self, "Ballast" + n, at(a, radius, kBallastHeight / 2.f), -glm::degrees(a),
             {gauge + 1.6f, kBallastHeight, (radius + gauge) * step * 1.04f}, ballastColor);
    for (float side : {-0.5f, 0.5f}) {
      // Each rail's pieces are sized by its own radius. With radius 10 and gauge 1.4 the rails lie
      // at 9.3 and 10.7, and their pieces are about 1.86 and 2.14 m long, overlap included.
      const float r = radius + side * gauge;
      addPiece(self, (side < 0.f ? "RailIn" : "RailOut") + n,
               at(a, r, kRailTop - kRailHeight / 2.f), -glm::degrees(a),
               {0.08f, kRailHeight, r * step * 1.02f}, railColor);
    }
  }
  const int sleepers = static_cast<int>(std::floor(circumference / sleeperSpacing));
  // The spacing is stretched so the last sleeper meets the first evenly: radius 10 at 0.8 gives 78
  // sleepers about 0.806 m apart. The smallest ring at the widest spacing still has one sleeper,
  // so this never divides by zero.
  const float sleeperStep = glm::two_pi<float>() / static_cast<float>(sleepers);
  for (int i = 0; i < sleepers; ++i) {
    const float a = sleeperStep * static_cast<float>(i);
    addPiece(self, "Sleeper" + std::to_string(i),
             at(a, radius, kBallastHeight + kSleeperHeight / 2.f), -glm::degrees(a),
             {gauge + 0.9f, kSleeperHeight, 0.24f}, sleeperColor);
  }
}
