/// TopView: the parking view. Its object looks straight down, north (world +z) up the screen, or
/// the car's heading with carUp, and keeps both the chosen car and the level's bay inside `frame`
/// (a UI rect: the part of the screen the interface leaves free). It zooms out as the two part
/// and back in to minSpan metres across when they are close; a bay farther than maxSpan allows
/// stays out of the picture (the edge arrow points to it). Late every frame, while live; the
/// rendering camera rides on its mount (CamManager). Main thread.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "game/shared/screen_frame.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace game {
class FinishPad;
}

class TopView : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<TopView>& t);

  /// Where a straight-down camera goes to show `points` (world, on the ground at `groundY`)
  /// inside `frame` of a screen of `screen` pixels, with a vertical field of view of `fovDeg`,
  /// its screen's up along `up` (a level unit vector): the points' box round `centre` (its
  /// half-extents along right and up) fills the frame at most.
  struct Framing {
    glm::vec2 centre{0.f};  ///< world x, z of the box's centre
    glm::vec2 extent{0.f};  ///< half-extents along the screen's right and up, metres
  };
  static glm::vec3 cameraPosition(const Framing& f, glm::vec2 up, float groundY, float fovDeg,
                                  glm::vec2 screen, const eng::UiRect& frame);
  /// The camera's turn: looking down, with `up` (x, z) to the top of the screen.
  static glm::quat lookingDown(glm::vec2 up);

  std::vector<eng::Ref<eng::GameObject>> cars;
  eng::Ref<eng::GameObject> frame;  ///< a UI rect; empty: the whole screen
  float minSpan = 12.f;             ///< metres across the frame's shorter side, at the closest
  float maxSpan = 120.f;            ///< metres across it at the farthest
  float carRadius = 3.f;            ///< metres round the car's centre that stay in the picture
  float margin = 1.5f;              ///< metres round the bay and the car
  bool carUp = false;               ///< the car's heading up the screen instead of north
  float sharpness = 3.f;            ///< 1/s of the glide towards a new centre or a closer zoom

 protected:
  void onEnable() override;
  void lateUpdate() override;

 private:
  glm::vec2 upAxis(const eng::GameObject& car) const;

  eng::Ref<game::FinishPad> pad_;
  Framing shown_;
  bool settled_ = false;  ///< shown_ holds a framing (false until the first live frame)
  ScreenFrame frame_;
};
