/// RailTrack: lays railway track (ballast, sleepers, two rails) as child objects of primitives when
/// its object is created: a ring round the object's origin, or a straight along its +z. The pieces
/// belong to the object and go with it. Main thread only.
#pragma once

#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/reflect.h"

class RailTrack : public eng::Component {
 public:
  /// Height of the rail tops above the object's origin: where a vehicle's wheels rest.
  static constexpr float kRailTop = 0.33f;

  RailTrack() = default;
  static void reflect(eng::TypeBuilder<RailTrack>& t);

  // Editor fields.
  float radius = 0.f;           ///< metres to the centre line of a ring; 0 lays a straight
  float length = 40.f;          ///< metres of a straight, centred on the origin
  float gauge = 1.4f;           ///< metres between the rails
  float sleeperSpacing = 0.8f;  ///< metres between sleepers along the centre line
  eng::Color railColor{0.62f, 0.63f, 0.66f, 1.f};
  eng::Color sleeperColor{0.36f, 0.26f, 0.18f, 1.f};
  eng::Color ballastColor{0.45f, 0.43f, 0.4f, 1.f};

 protected:
  void awake() override;

 private:
  static bool check(const RailTrack& t, std::string& error);
  void layRing();
  void layStraight();
};
