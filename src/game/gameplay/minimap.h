/// Minimap: a map of the level round the car, in a corner of the screen, from above: the pieces of
/// the active level (its LevelMap) as plain shapes, the bay, and the car as an arrow at the centre.
/// North (world +z) is up, or the car's heading while the stored setting "MinimapCarUp" is 1; the
/// pause panel's switch (carUpToggle) shows and changes it. The shapes are images it makes under
/// `content` (a rect that clips them) once the level is on, and moves every frame; the markers,
/// drawn after the content, are the car and, while the bay lies beyond the map's rim, a mark on
/// the rim towards it. Main thread.
#pragma once

#include <vector>

#include "game/gameplay/level_map.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace Managers {
class GameManager;
}

class Minimap : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<Minimap>& t);

  /// The switch was flipped: stores its state as "MinimapCarUp".
  void OnCarUpChange();
  /// The stored setting: the map turns with the car.
  bool carUp() const;

  /// Where a world point (x, z) lies on the map, in reference units from its centre, with the car
  /// at `car`, the heading `viewYaw` (degrees clockwise from north seen from above) at the top and
  /// `scale` units a metre.
  static glm::vec2 toMap(glm::vec2 world, glm::vec2 car, float viewYaw, float scale);

  eng::Ref<Managers::GameManager> gameManager;  ///< its car is the one at the centre
  eng::Ref<eng::GameObject> content;            ///< the clipping rect the shapes go under
  eng::Ref<eng::GameObject> carMarker;          ///< an image turned to the car's heading
  eng::Ref<eng::GameObject> bayMarker;          ///< on the rim while the bay lies beyond it
  eng::Ref<eng::Toggle> carUpToggle;
  float span = 70.f;      ///< metres across the map
  float minShape = 4.f;   ///< reference units: narrower shapes are drawn this wide
  float rimInset = 14.f;  ///< reference units from the rim to the bay marker's centre

 protected:
  void start() override;
  void lateUpdate() override;

 private:
  struct Shape {
    LevelMap::Footprint at;
    eng::Ref<eng::RectTransform> rect;
    eng::Ref<eng::Image> image;
  };
  void build(const LevelMap& map);

  std::vector<Shape> shapes_;
  bool built_ = false;
  glm::vec2 bay_{0.f};
  bool hasBay_ = false;
};
