/// LevelMap: the level's pieces as a map shows them from above, one footprint per piece copy: its
/// kind, its centre, its width and length and its yaw, in the frame of the level's root object
/// that carries it (so the world values follow wherever the scene puts the level). The level
/// loader writes it beside the pieces it builds; nothing changes it. Main thread.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/reflect.h"

class LevelMap : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<LevelMap>& t);
  static bool validate(const LevelMap& m, std::string& error);

  /// One footprint in the world, seen from above.
  struct Footprint {
    std::string kind;
    glm::vec2 centre{0.f};  ///< world x, z
    glm::vec2 size{0.f};    ///< across (its x) and along (its z), metres
    float yaw = 0.f;        ///< world degrees, clockwise seen from above
  };
  std::vector<Footprint> worldFootprints() const;

  // As lists of equal length, in the level's frame.
  std::vector<std::string> kinds;
  std::vector<glm::vec3> centres;
  std::vector<glm::vec2> sizes;
  std::vector<float> yaws;
};
