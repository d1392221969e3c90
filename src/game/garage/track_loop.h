/// TrackLoop: lays a closed ring of railway track (ballast, sleepers and two rails) around its
/// object's origin when it is created, as child objects of primitives, so a scene describes a
/// loop in a few numbers. The pieces belong to the object and go with it. Main thread only.
#pragma once

#include "platform/color.h"
#include "platform/component.h"
#include "platform/reflect.h"

class TrackLoop : public eng::Component {
 public:
  TrackLoop() = default;
  static void reflect(eng::TypeBuilder<TrackLoop>& t);

  // Editor fields.
  float radius = 30.f;  ///< metres from the origin to the track's centre line
  float gauge = 1.4f;   ///< metres between the rails
  int pieces = 96;      ///< straight pieces of the ring, 8 to 720; more is rounder
  eng::Color railColor{0.62f, 0.63f, 0.66f, 1.f};
  eng::Color sleeperColor{0.36f, 0.26f, 0.18f, 1.f};
  eng::Color ballastColor{0.45f, 0.43f, 0.4f, 1.f};

 protected:
  void awake() override;

 private:
  static bool check(const TrackLoop& t, std::string& error);
};
