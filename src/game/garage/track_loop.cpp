#include "game/garage/track_loop.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <string>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace {

constexpr int kMinPieces = 8, kMaxPieces = 720;

void addPiece(eng::GameObject& parent, const std::string& name, glm::vec3 position, float yaw,
              glm::vec3 size, eng::Color color) {
  eng::GameObject* piece = parent.scene().createObject(name, &parent);
  piece->transform().setLocalPosition(position);
  piece->transform().setLocalEulerAngles({0.f, yaw, 0.f});
  auto* mesh = piece->addComponent<eng::MeshRenderer>();
  mesh->primitive = eng::Primitive::Box;
  mesh->size = size;
  mesh->color = color;
}

}  // namespace

void TrackLoop::reflect(eng::TypeBuilder<TrackLoop>& t) {
  t.field("radius", &TrackLoop::radius)
      .field("gauge", &TrackLoop::gauge)
      .field("pieces", &TrackLoop::pieces)
      .field("railColor", &TrackLoop::railColor)
      .field("sleeperColor", &TrackLoop::sleeperColor)
      .field("ballastColor", &TrackLoop::ballastColor)
      .validate(&TrackLoop::check);
}

bool TrackLoop::check(const TrackLoop& t, std::string& error) {
  if (!(t.radius >= 2.f && t.radius <= 1000.f)) {
    error = "field radius: " + std::to_string(t.radius) + " m; give 2 to 1000";
    return false;
  }
  if (!(t.gauge > 0.2f && t.gauge < t.radius)) {
    error = "field gauge: " + std::to_string(t.gauge) + " m; give more than 0.2 and less than the radius";
    return false;
  }
  if (t.pieces < kMinPieces || t.pieces > kMaxPieces) {
    error = "field pieces: " + std::to_string(t.pieces) + "; give " + std::to_string(kMinPieces) +
            " to " + std::to_string(kMaxPieces);
    return false;
  }
  return true;
}

// Piece i sits at angle a_i on the ring and runs along the tangent there. An object's +z turned by
// a yaw of y degrees points at (sin y, 0, cos y); the tangent at (cos a, 0, sin a), going round
// with growing a, is (-sin a, 0, cos a), which is +z turned by -a.
void TrackLoop::awake() {
  const float step = glm::two_pi<float>() / static_cast<float>(pieces);
  const float outerLength = (radius + gauge) * step * 1.04f;
  for (int i = 0; i < pieces; ++i) {
    const float a = step * static_cast<float>(i);
    const glm::vec3 out(std::cos(a), 0.f, std::sin(a));
    const float yaw = -glm::degrees(a);
    const std::string n = std::to_string(i);
    eng::GameObject& self = gameObject();
    addPiece(self, "Ballast" + n, out * radius + glm::vec3(0.f, 0.06f, 0.f), yaw,
             {gauge + 1.6f, 0.12f, outerLength}, ballastColor);
    addPiece(self, "Sleeper" + n, out * radius + glm::vec3(0.f, 0.16f, 0.f), yaw,
             {gauge + 0.9f, 0.1f, 0.26f}, sleeperColor);
    for (float side : {-0.5f, 0.5f}) {
      const float r = radius + side * gauge;
      addPiece(self, (side < 0.f ? "RailIn" : "RailOut") + n, out * r + glm::vec3(0.f, 0.27f, 0.f),
               yaw, {0.08f, 0.12f, r * step * 1.02f}, railColor);
    }
  }
}
