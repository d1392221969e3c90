/// PortraitLayout: a second place for the rect on its object while the screen is taller than it is
/// wide (a phone held upright): anchors, pivot, position, size and a scale of its own. The scene's
/// RectTransform values stand for the other screens; it switches between the two whenever the
/// screen turns, before anything of the frame reads the layout. Main thread.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/component.h"
#include "platform/reflect.h"

class PortraitLayout : public eng::Component {
 public:
  static void reflect(eng::TypeBuilder<PortraitLayout>& t);

  glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f};
  glm::vec2 anchoredPosition{0.f}, sizeDelta{100.f};
  float scale = 1.f;  ///< of the object's transform, x and y

 protected:
  void awake() override;
  void update() override;

 private:
  void apply(bool portrait);

  struct Place {
    glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    glm::vec3 scale;
  };
  Place landscape_{};
  int shown_ = -1;  ///< 1 portrait, 0 landscape, -1 not yet applied
};
