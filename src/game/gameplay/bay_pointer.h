/// BayPointer: the way to the bay while it is off the screen. Whenever the bay's centre lies
/// outside the picture (or behind the camera), `arrow` stands on the edge of `frame` (the part of
/// the screen the driving controls leave free, so it never sits on a button), `inset` in from it,
/// its `icon` turned towards the bay and the car's distance from it in `distanceText`, on the
/// side towards the frame's centre; while the bay is in the picture the arrow is hidden. Its object
/// is a rect that fills the canvas. Late every frame, after the cameras have moved. Main thread.
#pragma once

#include <glm/vec2.hpp>

#include "game/shared/screen_frame.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace game {
class FinishPad;
}
namespace Managers {
class GameManager;
}

class BayPointer : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<BayPointer>& t);

  /// Where the arrow goes for a point projected to `projected` (pixels; z its depth, negative
  /// behind the camera) on a screen of `screen` pixels: on the edge of `frame`, `inset` pixels in
  /// from it, along the line from the frame's centre, and which way it points (degrees
  /// counter-clockwise from up). Not shown while the point is on the screen.
  struct Placement {
    bool shown = false;
    glm::vec2 at{0.f};
    float degrees = 0.f;
  };
  static Placement place(glm::vec3 projected, glm::vec2 screen, const eng::UiRect& frame,
                         float inset);

  eng::Ref<Managers::GameManager> gameManager;  ///< its car gives the distance
  eng::Ref<eng::GameObject> frame;              ///< a UI rect; empty: the whole screen
  eng::Ref<eng::GameObject> arrow;              ///< shown and moved
  eng::Ref<eng::Image> icon;                    ///< pointing up when unturned
  eng::Ref<eng::Text> distanceText;             ///< "24 m"
  float inset = 50.f;       ///< reference units from the frame's edges to the icon's centre
  float textOffset = 75.f;  ///< reference units from the icon to the distance, inwards

 protected:
  void lateUpdate() override;

 private:
  eng::Ref<game::FinishPad> pad_;
  ScreenFrame frame_;
};
