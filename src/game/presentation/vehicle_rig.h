/// VehicleRig: keeps its object on the vehicle the player chose, cars["PlayerCarSelected"] (the
/// same list, in garage order, as the chase camera's), so camera rigs and the driver figure ride
/// along with whichever car is driven. Late every frame; a stored index outside cars follows
/// entry 0 with one error line. Main thread.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

/// cars["PlayerCarSelected"]: the vehicle the player chose, entry 0 for a stored index outside
/// the list; null when the list is empty.
eng::GameObject* chosenCar(eng::Engine& engine, const std::vector<eng::Ref<eng::GameObject>>& cars);

class VehicleRig : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<VehicleRig>& t);

  eng::GameObject* target() const { return target_.get(); }
  /// The chosen vehicle of `cars` (entry 0 for an index outside them); null when cars is empty.
  /// Answers before start too.
  eng::GameObject* chosenCar() const;

  std::vector<eng::Ref<eng::GameObject>> cars;
  /// A child of the car to ride on instead of the car itself ("Seat"), for spots that differ
  /// from car to car; empty: the car. A car without that child is followed itself.
  std::string anchor;
  glm::vec3 offset{0.f};  ///< in the followed frame (its heading only, with yawOnly)
  /// Follow the car's heading but stay level, so pitch and roll do not rock the view.
  bool yawOnly = false;

 protected:
  void start() override;
  void lateUpdate() override;

 private:
  eng::Ref<eng::GameObject> target_;
};

/// MountEase: eases its object's local pose to the identity, so a camera that was put on a new
/// mount (keeping its world pose) glides onto it. Unscaled time, so it also settles while paused.
class MountEase : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<MountEase>& t);

  float sharpness = 8.f;  ///< 1/s; 0 snaps at once

 protected:
  void lateUpdate() override;
};
