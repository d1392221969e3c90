/// Render components: Camera, MeshRenderer (a primitive mesh with its own material) and Light.
/// They are plain data that the renderer reads once per frame; changing a field takes effect on
/// the next rendered frame. Without a window (headless) they still load, update and answer queries.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/mesh.h"
#include "platform/reflect.h"

namespace eng {

class Engine;

/// Procedural textures. Scene files name them in lower case: "none", "asphalt", "paintedlines",
/// "grass", "concrete", "brick", "stripes", "checker", "text", "leaves", "paint". Paint is for
/// painted lines on a plane: the colour alone, drawn with edges filtered to the pixel (blended).
enum class TextureKind {
  None,
  Asphalt,
  PaintedLines,
  Grass,
  Concrete,
  Brick,
  Stripes,
  Checker,
  Text,
  Leaves,
  Paint
};
std::string_view textureKindName(TextureKind k);
std::optional<TextureKind> textureKindFromName(std::string_view name);

enum class LightType { Directional, Point };

/// What stands on the horizon all round behind a Sky: nothing, rolling hills, or hills with a
/// town's silhouette across part of the way round. Scene files write "none", "hills", "town".
enum class Skyline { None, Hills, Town };

/// Surface appearance. Every MeshRenderer holds its own copy, so changing one renderer's colour
/// never changes another's. The texture is multiplied by `color`; a Text texture instead paints
/// `text` in `textColor` over `color`. uv = meshUv * textureScale + textureOffset.
struct Material {
  Color color = Color::white();  ///< alpha below 1 draws blended, after the opaque objects
  TextureKind texture = TextureKind::None;
  glm::vec2 textureOffset{0.f, 0.f};
  glm::vec2 textureScale{1.f, 1.f};
  Color emissive = Color::black();  ///< added light (rgb), unaffected by sun and shadow
  std::string text;                 ///< for TextureKind::Text
  Color textColor = Color::black();
};

/// The first active, enabled Camera of the scene renders it (the active scene first, then the
/// one that survives loads). It looks along its transform's +z with +y up; +x is screen right.
class Camera : public Component {
 public:
  bool perspective = true;
  float fieldOfView = 60.f;      ///< vertical, degrees
  float orthographicSize = 5.f;  ///< half the view height in world units, when not perspective
  float nearClip = 0.3f;
  float farClip = 1000.f;
  Color backgroundColor{0.55f, 0.72f, 0.9f, 1.f};
  bool fog = true;
  Color fogColor{0.7f, 0.78f, 0.86f, 1.f};
  float fogStart = 60.f;  ///< distance where fog begins; it is complete at fogEnd
  float fogEnd = 400.f;

  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix(float aspect) const;
  /// Pixels from the bottom-left of a screen of `screenSize`; z is the distance in front of the
  /// camera (negative behind it).
  glm::vec3 worldToScreenPoint(glm::vec3 world, glm::vec2 screenSize) const;

  /// The camera that renders: the first active, enabled one; null when there is none.
  static Camera* main(const Engine& engine);

  static void reflect(TypeBuilder<Camera>& t);
};

/// Draws a primitive mesh with its material. Prefabs compose several as child objects.
class MeshRenderer : public Component, public Material {
 public:
  Primitive primitive = Primitive::Box;
  glm::vec3 size{1.f, 1.f, 1.f};  ///< the primitive's bounds in local units (see MeshParams)
  float cornerRadius = 0.1f;      ///< rounded box only
  int segments = 16;
  bool castShadows = true;  ///< planes never cast: they are one-sided floors and roads
  bool receiveShadows = true;

  Material& material() { return *this; }
  const Material& material() const { return *this; }
  MeshParams meshParams() const { return {size, cornerRadius, segments}; }

  static void reflect(TypeBuilder<MeshRenderer>& t);
};

/// A directional light (the sun: its transform's +z is the direction light travels) or a point
/// light (headlights, brake lights) that reaches `range` metres, all round or, with a spotAngle,
/// in a cone along its +z. The first active directional light is the sun; it also sets the
/// ambient light and whether shadows are cast.
class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1.f;
  float range = 10.f;     ///< point lights
  float spotAngle = 0.f;  ///< point lights: full cone angle in degrees; 0 shines all round
  bool shadows = true;    ///< directional only; the quality setting may switch shadows off
  Color ambient{0.38f, 0.42f, 0.5f, 1.f};  ///< directional only: light from the sky

  static void reflect(TypeBuilder<Light>& t);
};

/// The world's surroundings, drawn behind everything else in place of the camera's background
/// colour: a dome whose colour runs from `zenith` overhead to `horizon`, with haze along the
/// horizon, the glow and disc of the scene's sun, a layer of clouds and a distant skyline all
/// round, at an infinite distance (it never moves with the camera's position, only its turning).
/// The first active Sky of the active scene draws, for a perspective camera only; while it draws,
/// fog takes its horizon colour, so that far ground melts into the skyline's haze.
class Sky : public Component {
 public:
  Color zenith{0.27f, 0.5f, 0.84f, 1.f};
  Color horizon{0.74f, 0.82f, 0.9f, 1.f};
  float clouds = 0.45f;  ///< cover: 0 a clear sky, 1 overcast
  Skyline skyline = Skyline::Hills;

  static void reflect(TypeBuilder<Sky>& t);
};

/// Adds "Camera", "MeshRenderer", "Light" and "Sky" to the registry.
void registerRenderComponents(Registry& registry);

// Scene files write the enums as lower-case names; a number is accepted too.
template <>
struct FieldCodec<Primitive> {
  static const char* kind() { return "primitive name"; }
  static bool decode(const FieldValue& v, Primitive& out, ResolveContext&, std::string& err);
};
template <>
struct FieldCodec<TextureKind> {
  static const char* kind() { return "texture name"; }
  static bool decode(const FieldValue& v, TextureKind& out, ResolveContext&, std::string& err);
};
template <>
struct FieldCodec<Skyline> {
  static const char* kind() { return "skyline name"; }
  static bool decode(const FieldValue& v, Skyline& out, ResolveContext&, std::string& err);
};
template <>
struct FieldCodec<LightType> {
  static const char* kind() { return "light type"; }
  static bool decode(const FieldValue& v, LightType& out, ResolveContext&, std::string& err);
};

}  // namespace eng
