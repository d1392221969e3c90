/*
 * Checks the level's parallel footprint lists and turns them from the root object's frame into
 * flat world values.
 */
#include "game/gameplay/level_map.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/field_codec.h"
#include "platform/object.h"

void LevelMap::reflect(eng::TypeBuilder<LevelMap>& t) {
  t.field("kinds", &LevelMap::kinds)
      .field("centres", &LevelMap::centres)
      .field("sizes", &LevelMap::sizes)
      .field("yaws", &LevelMap::yaws)
      .validate(&LevelMap::validate);
}

bool LevelMap::validate(const LevelMap& m, std::string& error) {
  // worldFootprints indexes all four lists by the length of kinds, so a shorter one would be read
  // past its end.
  const std::size_t n = m.kinds.size();
  if (m.centres.size() != n || m.sizes.size() != n || m.yaws.size() != n)
    return error = "fields kinds, centres, sizes, yaws: the lists must be as long as each other",
           false;
  return true;
}

std::vector<LevelMap::Footprint> LevelMap::worldFootprints() const {
  const eng::Transform& t = transform();
  const glm::vec3 ahead = t.transformDirection({0.f, 0.f, 1.f});
  // Taking x before z makes +z heading 0 and +x heading 90.
  const float heading = glm::degrees(std::atan2(ahead.x, ahead.z));
  std::vector<Footprint> out;
  out.reserve(kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const glm::vec3 p = t.transformPoint(centres[i]);
    // Height is dropped, sizes pass through unchanged, and the yaw sum is not wrapped: 350 plus 20
    // gives 370.
    out.push_back({kinds[i], {p.x, p.z}, sizes[i], yaws[i] + heading});
  }
  return out;
}
