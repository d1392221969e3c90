/// Shader bodies (no #version line; see gl_program.h). They use only what GLSL ES 3.00 also
/// accepts: explicit attribute locations, in/out, texture(), sampler2DShadow, uniform arrays.
#pragma once

#include <string>
#include <tuple>

namespace render::shaders {

/// Attribute locations shared by the scene and depth programs and the mesh/instance buffers.
enum Attribute {
  kPosition = 0,
  kNormal = 1,
  kUv = 2,
  kModel = 3,       ///< mat4: 3..6
  kNormalCols = 7,  ///< 3 x vec3: 7..9
  kColor = 10,
  kEmissive = 11,
  kUvTransform = 12,
  kGround = 13,
};

/// What one scene program is built for. Each combination is a program of its own, so that the
/// fragment shader carries no branch or loop on a per-frame setting: a software rasteriser pays
/// for those on every pixel even when they do nothing.
struct SceneVariant {
  int pointLights = 0;  ///< light slots, 0 to kMaxLightSlots
  int shadowTaps = 0;   ///< 0 (no shadow map), 1 or 4 comparisons
  bool fog = false;
  bool decal = false;  ///< text decals paint their letters over the colour
  /// Painted lines (planes): the quad grows by a pixel or so and its edges are box-filtered to the
  /// pixel, so lines keep crisp edges and fade instead of breaking up where they get thin.
  bool paint = false;
  bool emissive = true;  ///< false when no instance of the batch gives off light

  static constexpr int kMaxLightSlots = 8;
  /// The variant that serves a frame: one slot per point light, since a software rasteriser runs
  /// every slot on every pixel (a fourth, black slot cost CarSelection a tenth of its frame).
  static SceneVariant forFrame(int pointLights, int shadowTaps, bool fog, bool decal);
  /// The #define lines the scene sources read.
  std::string defines() const;
  bool operator<(const SceneVariant& o) const {
    return std::tie(pointLights, shadowTaps, fog, decal, paint, emissive) <
           std::tie(o.pointLights, o.shadowTaps, o.fog, o.decal, o.paint, o.emissive);
  }
};

/// What one UI program draws. Each shape has a program of its own, so that a pixel of a plain
/// rectangle does not run the rounded-corner, ellipse, glyph and radial-fill code too; `Any`
/// draws every shape and is the one for radial fills.
enum class UiShape { Plain, Rounded, Ellipse, Text, Any };
/// The #define line the UI fragment source reads.
std::string uiDefines(UiShape shape);

/// Scene sources: they need SceneVariant::defines() in front.
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kContactVertex;
extern const char* const kContactFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kPresentVertex;
extern const char* const kPresentFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;  ///< needs uiDefines() in front

}  // namespace render::shaders
