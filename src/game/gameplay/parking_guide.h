/// ParkingGuide: what a parking camera draws, laid on the ground in the world so that any view
/// from above shows it: the outline of the level's bays and the tracks the car's leading bumper
/// corners will take for the steering and gear of the moment, with a cross line at each metre,
/// red within the first metre, yellow within the second, green beyond. It shows while the parking
/// aids are on and the rendering camera looks down on the scene (the top view). Its pieces are
/// children it makes at start. Main thread.
#pragma once

#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class GameObject;
class MeshRenderer;
}  // namespace eng
namespace Managers {
class GameManager;
}

class ParkingGuide : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<ParkingGuide>& t);

  /// The camera looks down at least this steeply (sine of the angle below the horizon).
  static constexpr float kTopViewSine = 0.85f;
  static constexpr int kPointsPerMetre = 4;

  float length = 4.f;  ///< metres of path ahead of the leading bumper, whole metres
  float lineWidth = 0.08f;
  eng::Color nearColor{1.f, 0.2f, 0.15f, 1.f}, midColor{1.f, 0.85f, 0.1f, 1.f},
      farColor{0.2f, 1.f, 0.35f, 1.f}, bayColor{0.1f, 0.85f, 1.f, 1.f};

  /// True while the pieces show (for the last frame).
  bool showing() const { return showing_; }

 protected:
  void start() override;
  void lateUpdate() override;

 private:
  eng::MeshRenderer* piece(eng::GameObject& parent, eng::Color color);
  void outlineBays();
  void layPath();

  eng::Ref<Managers::GameManager> gameManager_;
  eng::Ref<eng::GameObject> path_, bays_;
  std::vector<eng::Ref<eng::MeshRenderer>> left_, right_, cross_;
  bool outlined_ = false, showing_ = false;
};
