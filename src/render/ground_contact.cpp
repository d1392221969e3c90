#include "render/ground_contact.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace render {

std::optional<Contact> contactWith(const std::vector<Floor>& floors, const glm::mat4& model,
                                   glm::vec3 half) {
  glm::vec3 axes[3];
  float reachY = 0.f;
  for (int i = 0; i < 3; ++i) {
    axes[i] = glm::vec3(model[i]) * half[i];
    reachY += std::abs(axes[i].y);
  }
  glm::vec3 center(model[3]);
  Contact c;
  c.bottom = center.y - reachY;
  c.top = center.y + reachY;
  bool found = false;
  for (const Floor& f : floors) {
    if (f.y > c.bottom + 0.02f || (found && f.y <= c.floorY)) continue;
    glm::vec4 local = f.toLocal * glm::vec4(center, 1.f);
    if (std::abs(local.x) > 0.5f || std::abs(local.z) > 0.5f) continue;
    c.floorY = f.y;
    found = true;
  }
  if (!found) return std::nullopt;
  c.closeness = 1.f - std::clamp((c.bottom - c.floorY) / kContactReach, 0.f, 1.f);
  if (c.closeness <= 0.f) return std::nullopt;
  // The footprint: the box's axes laid flat, boxed along the longest of them.
  glm::vec2 flat[3];
  int longest = 0;
  for (int i = 0; i < 3; ++i) {
    flat[i] = {axes[i].x, axes[i].z};
    if (glm::length(flat[i]) > glm::length(flat[longest])) longest = i;
  }
  float len = glm::length(flat[longest]);
  glm::vec2 u = len > 1e-5f ? flat[longest] / len : glm::vec2(1.f, 0.f);
  glm::vec2 v(-u.y, u.x);
  float eu = 0.f, ev = 0.f;
  for (const glm::vec2& a : flat) {
    eu += std::abs(glm::dot(a, u));
    ev += std::abs(glm::dot(a, v));
  }
  c.center = {center.x, center.z};
  c.axisU = u * eu;
  c.axisV = v * ev;
  return c;
}

glm::vec4 footShade(const Contact& c) {
  float height = std::max(c.top - c.floorY, 0.05f);
  // Below 1.5 m the whole object is in the floor's shade; a taller one darkens only its foot.
  float strength = 0.42f * c.closeness * std::min(1.f, 1.5f / height);
  return {c.floorY, 1.f / height, strength, 0.f};
}

ContactPatch contactPatch(const Contact& c, float strength) {
  float height = std::clamp(c.top - c.floorY, 0.f, 3.f);
  float size = std::min(glm::length(c.axisU), glm::length(c.axisV));
  // Taller and broader objects shade more of the floor round them.
  float margin = std::clamp(0.25f + 0.25f * height + 0.3f * size, 0.3f, 1.2f);
  return {{c.center.x, c.floorY, c.center.y}, margin, c.axisU, c.axisV, strength * c.closeness};
}

}  // namespace render
