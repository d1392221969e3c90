/// One frame's drawing, gathered from the scene on the CPU: camera, sun and shadow box, chosen
/// point lights, and mesh instances grouped into batches (one instanced draw each). No GL, so it
/// is testable without a display. A FrameData is a snapshot that holds no pointers into the scene.
#pragma once

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "platform/mesh.h"
#include "platform/quality.h"
#include "platform/render.h"
#include "render/ground_contact.h"
#include "render/sky.h"

namespace eng {
class Engine;
}

namespace render {

/// The per-instance vertex attributes, laid out as the shaders read them.
struct InstanceData {
  glm::mat4 model;
  glm::vec3 normalCols[3];  ///< inverse-transpose of the model's 3x3, by columns
  glm::vec4 color;
  glm::vec4 emissive;     ///< rgb emissive; a = 1 when the instance receives shadows
  glm::vec4 uvTransform;  ///< xy scale, zw offset
  glm::vec4 ground{0.f};  ///< the darkening towards its foot (footShade); z 0 for none
  bool operator==(const InstanceData&) const = default;
};
static_assert(sizeof(InstanceData) == 41 * sizeof(float));

/// Renderers share a mesh when their primitives are the unit mesh scaled by size.
struct MeshKey {
  eng::Primitive primitive = eng::Primitive::Box;
  eng::MeshParams params;
  auto tie() const {
    return std::tuple(int(primitive), params.size.x, params.size.y, params.size.z,
                      params.cornerRadius, params.segments);
  }
  bool operator<(const MeshKey& o) const { return tie() < o.tie(); }
  bool operator==(const MeshKey& o) const { return tie() == o.tie(); }
};

struct TextureKey {
  eng::TextureKind kind = eng::TextureKind::None;
  std::string text;    ///< Text decals only
  int decalWidth = 0;  ///< Text decals only: pixels at a height of 128, from the face's shape
  bool operator<(const TextureKey& o) const {
    return std::tie(kind, text, decalWidth) < std::tie(o.kind, o.text, o.decalWidth);
  }
  bool operator==(const TextureKey& o) const {
    return kind == o.kind && text == o.text && decalWidth == o.decalWidth;
  }
};

/// Width of a text decal for a renderer, so that letters keep their shape on its front face
/// (the x-y face; x-z for planes), rounded to 32 pixels.
int decalWidthFor(const eng::MeshRenderer& r);

struct Batch {
  MeshKey mesh;
  TextureKey texture;
  glm::vec4 textColor{0.f, 0.f, 0.f, 1.f};
  bool transparent = false;
  bool emissive = false;  ///< some instance gives off light
  std::size_t first = 0;  ///< into FrameData::instances or shadowInstances
  std::size_t count = 0;
  bool operator==(const Batch&) const = default;
};

/// Where a caster's shadow can fall on the frame's planes: inside the convex hull of the corners
/// of its bounding box (grown by the filter's reach) and of where the sunlight carries them.
struct ShadowFootprint {
  std::array<glm::vec3, 16> points{};
};

/// Screen tiles [x0, x1) x [y0, y1), rows counted from the bottom.
struct TileRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool shadowed = false;  ///< some footprint may reach it
  bool operator==(const TileRect&) const = default;
};

struct PointLightData {
  glm::vec3 position;
  float range;
  glm::vec3 color;  ///< colour * intensity
  glm::vec3 direction{0.f, 0.f, 1.f};
  float cosCutoff = -2.f;  ///< cosine of half the cone; below -1 for lights that shine all round
  bool operator==(const PointLightData&) const = default;
};

/// The scene's Sky for a perspective camera.
struct SkyData {
  bool on = false;
  SkyParams params;
  float cover = 0.f;  ///< the Sky's clouds, 0 to 1
  bool operator==(const SkyData&) const = default;
};

struct FrameData {
  bool hasCamera = false;
  int width = 0, height = 0;
  glm::mat4 view{1.f}, projection{1.f}, viewProjection{1.f};
  glm::vec3 cameraPosition{0.f};
  glm::vec3 cameraForward{0.f, 0.f, 1.f};
  glm::vec4 background{0.f, 0.f, 0.f, 1.f};
  bool fog = false;
  glm::vec4 fogColor{1.f};
  float fogStart = 0.f, fogEnd = 1.f;
  SkyData sky;  ///< while on, the fog takes its horizon colour

  glm::vec3 sunDirection{0.3f, -1.f, 0.4f};  ///< the way the light travels, unit length
  glm::vec3 sunColor{0.f};                   ///< colour * intensity; black without a sun
  glm::vec3 ambient{0.4f, 0.42f, 0.48f};
  bool shadows = false;
  glm::mat4 lightViewProjection{1.f};
  float shadowTexelWorld = 0.f;  ///< size of one shadow-map texel in world units

  std::vector<PointLightData> pointLights;

  std::vector<InstanceData> instances;  ///< visible ones, grouped by batch
  std::vector<Batch> batches;           ///< opaque first, then transparent
  std::vector<InstanceData> shadowInstances;
  std::vector<Batch> shadowBatches;
  int culled = 0;  ///< renderers outside the view
  /// Soft ambient occlusion on the floors round the feet of the visible objects standing on them.
  std::vector<ContactPatch> contacts;

  /// Opaque planes are drawn tile region by region: where no caster's shadow can reach them they
  /// use the program without the shadow-map taps, which gives the same colour there. Planes are
  /// the largest receivers by far, and a software rasteriser pays for the taps on every pixel.
  /// The regions cover a tilesX x tilesY grid over the view once; empty without shadows.
  int tilesX = 0, tilesY = 0;
  std::vector<TileRect> planeRegions;
  /// Equal frames draw the same pixels (a NaN anywhere makes a frame unequal even to itself).
  bool operator==(const FrameData&) const = default;
};

constexpr int kMaxPointLights = 8;
/// Opacity of a contact patch at an object's foot, with the shadow map and without it (when the
/// patch also stands in for the sun's shadow).
constexpr float kContactShade = 0.5f, kContactShadeUnshadowed = 0.7f;
/// Objects whose footprint is smaller (half extent times half extent, m²) lay no patch.
constexpr float kContactMinArea = 0.01f;
/// How far in front of the camera the shadow map reaches, metres.
constexpr float kShadowDistance = 40.f;

/// Screen tiles of the shadow-region grid, in pixels of the window.
constexpr int kRegionTilePixels = 64;

/// The tiles of a tilesX x tilesY grid over the view that the footprints may touch, merged into
/// rectangles that cover the grid once. A footprint with a point behind the camera touches all.
std::vector<TileRect> shadowRegions(const glm::mat4& viewProjection,
                                    const std::vector<ShadowFootprint>& footprints, int tilesX,
                                    int tilesY);

/// Gathers the active scene and the one that survives loads for a `width` x `height` target.
/// shadowMapSize sets the texel snapping of the shadow box.
FrameData gatherFrame(eng::Engine& engine, int width, int height, int shadowMapSize);

/// The shadow box that covers the camera's near region (up to `distance` in front of it) for a
/// sun shining along `sunDirection`, snapped to shadow-map texels so it does not shimmer.
glm::mat4 fitShadowBox(const glm::mat4& cameraViewProjection, float nearClip, float farClip,
                       float distance, glm::vec3 sunDirection, int shadowMapSize,
                       float* texelWorld);

}  // namespace render
