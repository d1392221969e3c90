/// ParkingChase: near the level's bay it moves the chase camera on its object from the framing
/// the scene gives it towards an overhead parking framing (higher, closer, looking down past the
/// car, which then stands high in the picture), and back from the car as well when that is not
/// enough: the least of both that shows the whole bay inside `frame` (the part of the screen the
/// driving controls leave free), and some way towards overhead whenever the car is close; not while
/// the camera manager is in a tunnel. It writes the chase camera's distance, height and look height
/// every frame, before the camera follows. Main thread.
#pragma once

#include <array>
#include <glm/vec3.hpp>

#include "game/shared/screen_frame.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace game {
class FinishPad;
}
namespace vehiclekit {
class ChaseCamera;
}

class ParkingChase : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<ParkingChase>& t);

  /// The share of the way to the parking framing that the car's distance from the bay's centre
  /// alone asks for: closeShare at nearDistance and closer, 0 from farDistance on.
  float closeness(float metres) const;

  eng::Ref<eng::GameObject> frame;  ///< a UI rect; empty: the whole screen
  float nearDistance = 9.f;         ///< metres from the bay's centre
  float farDistance = 24.f;         ///< metres beyond which the scene's own framing stands
  float closeShare = 0.4f;          ///< of the way to the parking framing, when close
  float distance = 1.5f, height = 9.f, lookHeight = -8.f;  ///< the overhead framing
  float maxZoom = 4.f;     ///< how many times farther from the car it may stand back
  float sharpness = 1.5f;  ///< 1/s of the return towards the scene's framing

 protected:
  void start() override;
  void update() override;

 private:
  /// The chase camera's distance, height and look height `share` of the way to overhead,
  /// `zoom` times as far from the point it looks at.
  glm::vec3 framingAt(float share, float zoom) const;
  /// Whether every corner shows inside `rect` with the camera behind `car` in that framing.
  bool shows(const eng::GameObject& car, glm::vec3 framing, const std::array<glm::vec3, 4>& corners,
             const eng::UiRect& rect, glm::vec2 screen, float fovDeg) const;

  eng::Ref<vehiclekit::ChaseCamera> chase_;
  eng::Ref<game::FinishPad> pad_;
  ScreenFrame frame_;
  glm::vec3 drive_{0.f};  ///< the scene's framing
  float share_ = 0.f, zoom_ = 1.f;
};
