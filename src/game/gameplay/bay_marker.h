/// BayMarker: the sign that stands over the bay in the world, seen from every view. It bobs in
/// game time, and fades as the player's car (the object tagged "Player") comes within fadeFar of
/// it, gone at fadeNear, so that it never hides the bay the car is parking in. The MeshRenderers
/// below it keep their scene colours as full strength. Main thread.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/render.h"

class BayMarker : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<BayMarker>& t);

  /// How strongly it shows with the car `metres` from it: 0 up to fadeNear, 1 from fadeFar.
  float strength(float metres) const;

  float fadeNear = 7.f, fadeFar = 14.f;  ///< metres, over the ground
  float bob = 0.2f;                      ///< metres up and down
  float bobSeconds = 2.f;                ///< one bob

 protected:
  void start() override;
  void update() override;

 private:
  struct Part {
    eng::Ref<eng::MeshRenderer> renderer;
    float alpha;
  };
  std::vector<Part> parts_;
  eng::Ref<eng::GameObject> car_;
  glm::vec3 rest_{0.f};
  float shown_ = -1.f;
};
