/// Where objects meet the ground, for the light that grounds them at no cost per pixel of the
/// objects themselves: each object near a floor (a horizontal, opaque, visible plane under its
/// centre) darkens towards its foot per vertex, and lays a soft patch of ambient occlusion on the
/// floor round its footprint (a contact shadow, stronger while the shadow map is off). Pure; no GL.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <vector>

namespace render {

/// A plane that can carry contact patches: the inverse of its model matrix (unit plane) and its
/// height.
struct Floor {
  glm::mat4 toLocal{1.f};
  float y = 0.f;
};

/// Up to this height of its lowest point above a floor, an object touches it.
constexpr float kContactReach = 0.8f;

/// An object's meeting with the floor under it.
struct Contact {
  float floorY = 0.f;
  float bottom = 0.f, top = 0.f;  ///< the object's lowest and highest points
  float closeness = 0.f;          ///< 1 standing on the floor, 0 at kContactReach above it
  glm::vec2 center{0.f};          ///< of the footprint, x and z
  glm::vec2 axisU{1.f, 0.f}, axisV{0.f, 1.f};  ///< its half extents along two perpendicular axes
};

/// The contact of an object of `model` (its local box of `half` extents) with the highest floor
/// under its centre that lies no higher than its bottom; none when it hangs higher than
/// kContactReach or no floor lies under it.
std::optional<Contact> contactWith(const std::vector<Floor>& floors, const glm::mat4& model,
                                   glm::vec3 half);

/// The per-vertex darkening towards the foot, as the scene program reads it: x the floor's
/// height, y one over the object's height, z the strength (weaker for tall objects, whose foot
/// is a small part of them).
glm::vec4 footShade(const Contact& c);

/// One soft patch on the floor, as the contact program reads it.
struct ContactPatch {
  glm::vec3 center;  ///< on the floor
  float margin;      ///< how far the soft edge reaches beyond the footprint, metres
  glm::vec2 axisU, axisV;
  float strength;  ///< opacity at the footprint's edge
  float pad = 0.f;
  bool operator==(const ContactPatch&) const = default;
};
static_assert(sizeof(ContactPatch) == 10 * sizeof(float));

/// The patch a contact lays down: `strength` at the foot of an object standing on the floor.
ContactPatch contactPatch(const Contact& c, float strength);

}  // namespace render
