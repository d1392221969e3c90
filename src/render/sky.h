/// The sky's geometry, built on the CPU (no GL, so tests run without a display): a dome around the
/// camera from 7 degrees up, the sun's disc and glow, and the skyline's hills and town, as one mesh
/// of points relative to the camera that the sky program draws at an infinite distance; the haze
/// between the horizon and the dome is the clear colour, the horizon's. Colours are worked
/// out here per vertex, so a sky pixel costs one texture read (the clouds) and a blend.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/render.h"

namespace render {

/// What a sky looks like; equal parameters build equal meshes.
struct SkyParams {
  glm::vec3 zenith{0.27f, 0.5f, 0.84f};
  glm::vec3 horizon{0.74f, 0.82f, 0.9f};
  glm::vec3 toSun{0.f, 1.f, 0.f};  ///< unit vector towards the sun
  glm::vec3 sunColor{0.f};         ///< colour * intensity; black: no sun shows
  eng::Skyline skyline = eng::Skyline::Hills;
  bool operator==(const SkyParams&) const = default;
};

struct SkyVertex {
  glm::vec3 position;  ///< relative to the camera; only its direction shows
  glm::vec3 sky;       ///< the colour behind the clouds
  glm::vec4 cloud;     ///< rgb the clouds' lit colour, a how much of the cloud layer shows
  glm::vec2 uv;        ///< cloud-layer coordinates: exact for the flat layer overhead
};

struct SkyMesh {
  std::vector<SkyVertex> vertices;
  std::vector<std::uint32_t> indices;  ///< drawn in order: dome, sun, far hills, town, near hills
};

/// The sky's colour towards unit direction `dir`: the horizon's haze up to 7 degrees (where the
/// mesh leaves it to the camera's clear colour), the gradient to the zenith above, and the sun's
/// glow and disc.
glm::vec3 skyColor(const SkyParams& p, glm::vec3 dir);

SkyMesh buildSkyMesh(const SkyParams& p);

}  // namespace render
