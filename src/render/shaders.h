/// Shader bodies (no #version line; see gl_program.h). They use only what GLSL ES 3.00 also
/// accepts: explicit attribute locations, in/out, texture(), sampler2DShadow, uniform arrays.
#pragma once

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
};

extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kPresentVertex;
extern const char* const kPresentFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace render::shaders
