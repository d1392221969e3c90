/*
 * Swings the sign about a resting place and scales the alpha of the renderers below it by the
 * car's distance. Each frame works from the position and alphas that start() recorded, so neither
 * bob nor fade builds up.
 */
#include "game/gameplay/bay_marker.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/time.h"

// It bobs in frame time for the picture and touches nothing: no simulation state.
void BayMarker::reflect(eng::TypeBuilder<BayMarker>& t) {
  t.notSimulationState()
      .field("fadeNear", &BayMarker::fadeNear)
      .field("fadeFar", &BayMarker::fadeFar)
      .field("bob", &BayMarker::bob)
      .field("bobSeconds", &BayMarker::bobSeconds);
}

float BayMarker::strength(float metres) const {
  // An empty or reversed band becomes a hard step, which also avoids dividing by zero; with 7 and
  // 14, 10.5 m gives 0.5.
  if (fadeFar <= fadeNear) return metres >= fadeFar ? 1.f : 0.f;
  return std::clamp((metres - fadeNear) / (fadeFar - fadeNear), 0.f, 1.f);
}

void BayMarker::start() {
  rest_ = transform().localPosition();
  for (eng::MeshRenderer* r : gameObject().getComponentsInChildren<eng::MeshRenderer>(true))
    parts_.push_back({r, r->color.a});
}

void BayMarker::update() {
  if (!car_) car_ = gameObject().scene().findWithTag("Player");
  const double t = engine().time().time();
  // The remainder is taken in double before narrowing, so the bob stays smooth as game time grows.
  const float phase = bobSeconds > 0.f ? static_cast<float>(std::fmod(t / bobSeconds, 1.0)) : 0.f;
  transform().setLocalPosition(rest_ + glm::vec3(0.f, bob * std::sin(phase * 6.2831853f), 0.f));

  float k = 1.f;
  if (const eng::GameObject* car = car_.get()) {
    glm::vec3 gap = transform().position() - car->transform().position();
    gap.y = 0.f;
    k = strength(glm::length(gap));
  }
  // shown_ starts at -1, outside the range of strength(), so the first frame gets past this test.
  if (k == shown_) return;
  shown_ = k;
  for (Part& p : parts_)
    if (eng::MeshRenderer* r = p.renderer.get()) {
      r->color.a = p.alpha * k;
      r->setEnabled(k > 0.f);  // gone, rather than drawn invisible
    }
}
