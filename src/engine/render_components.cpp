/*
 * Reads render enums from data, computes camera matrices and registers the render component types.
 * The reflect methods tie data keys to members, and the FieldCodec decoders share decodeNamed,
 * which takes a name or a number. worldToScreenPoint combines projectionMatrix and viewMatrix, so
 * the two must keep the same left-handed convention. The matrices are not cached but worked out
 * from the current fields and transform on each call.
 */
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "platform/engine.h"
#include "platform/field_codec.h"
#include "platform/object.h"
#include "platform/render.h"

namespace eng {

namespace {

// Searched from the top, so the first name listed for a kind is the one textureKindName gives:
// "paintedlines" is returned, while "painted_lines" is only accepted as input.
constexpr std::pair<std::string_view, TextureKind> kTextureNames[] = {
    {"none", TextureKind::None},
    {"asphalt", TextureKind::Asphalt},
    {"paintedlines", TextureKind::PaintedLines},
    {"painted_lines", TextureKind::PaintedLines},
    {"grass", TextureKind::Grass},
    {"concrete", TextureKind::Concrete},
    {"brick", TextureKind::Brick},
    {"stripes", TextureKind::Stripes},
    {"checker", TextureKind::Checker},
    {"text", TextureKind::Text},
    {"leaves", TextureKind::Leaves},
    {"paint", TextureKind::Paint},
};

// Names or, for hand-written data, the enum's number; the error lists what is accepted.
template <class E, class Parse>
bool decodeNamed(const FieldValue& v, E& out, int count, Parse parse, const char* choices,
                 std::string& err) {
  if (v.is_number_integer()) {
    long long n = v.get<long long>();
    // Checked before the cast, so a number outside the enum leaves out untouched. With a count of
    // 3, 0 to 2 pass and 3 fails; count must grow with the enum.
    if (n < 0 || n >= count) return err = std::string("expected one of ") + choices, false;
    out = static_cast<E>(n);
    return true;
  }
  if (!v.is_string()) return err = std::string("expected one of ") + choices, false;
  auto parsed = parse(v.get<std::string>());
  if (!parsed) {
    err = "unknown name \"" + v.get<std::string>() + "\"; expected one of " + choices;
    return false;
  }
  out = *parsed;
  return true;
}

}  // namespace

std::string_view textureKindName(TextureKind k) {
  for (auto& [n, kind] : kTextureNames)
    if (kind == k) return n;
  return "none";
}

std::optional<TextureKind> textureKindFromName(std::string_view name) {
  for (auto& [n, kind] : kTextureNames)
    if (n == name) return kind;
  return std::nullopt;
}

bool FieldCodec<Primitive>::decode(const FieldValue& v, Primitive& out, ResolveContext&,
                                   std::string& err) {
  return decodeNamed(v, out, 7, primitiveFromName,
                     "box, plane, cylinder, sphere, capsule, wedge, roundedbox", err);
}

bool FieldCodec<TextureKind>::decode(const FieldValue& v, TextureKind& out, ResolveContext&,
                                     std::string& err) {
  // 11 counts kinds, not the 12 table rows, because one kind has two spellings.
  return decodeNamed(
      v, out, 11, textureKindFromName,
      "none, asphalt, paintedlines, grass, concrete, brick, stripes, checker, text, leaves, paint",
      err);
}

bool FieldCodec<LightType>::decode(const FieldValue& v, LightType& out, ResolveContext&,
                                   std::string& err) {
  auto parse = [](std::string_view n) -> std::optional<LightType> {
    if (n == "directional") return LightType::Directional;
    if (n == "point") return LightType::Point;
    return std::nullopt;
  };
  return decodeNamed(v, out, 2, parse, "directional, point", err);
}

bool FieldCodec<Skyline>::decode(const FieldValue& v, Skyline& out, ResolveContext&,
                                 std::string& err) {
  auto parse = [](std::string_view n) -> std::optional<Skyline> {
    if (n == "none") return Skyline::None;
    if (n == "hills") return Skyline::Hills;
    if (n == "town") return Skyline::Town;
    return std::nullopt;
  };
  return decodeNamed(v, out, 3, parse, "none, hills, town", err);
}

// lookAtLH normalises the axes it builds, so the object's own scale does not stretch the view.
glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  glm::vec3 p = t.position();
  return glm::lookAtLH(p, p + t.forward(), t.up());
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
  // Keeps the near plane above zero and the far plane beyond it, since the projection divides by f
  // - n. With both clips at 0, n is 0.0001 and f is 0.0011.
  float n = std::max(nearClip, 1e-4f);
  float f = std::max(farClip, n + 1e-3f);
  // The negated test also catches NaN, which then falls back to a square view like zero or a
  // negative ratio.
  if (!(aspect > 0.f)) aspect = 1.f;
  // The angle is vertical and in degrees; the clamp keeps it off 0 and 180, where the projection
  // breaks down.
  if (perspective)
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.f, 179.f)), aspect, n, f);
  // orthographicSize is half the visible height: 5 at an aspect of 2 shows an area 20 wide and 10
  // high.
  float h = std::max(orthographicSize, 1e-4f);
  return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, n, f);
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world, glm::vec2 screenSize) const {
  glm::vec4 clip = projectionMatrix(screenSize.x / std::max(screenSize.y, 1.f)) * viewMatrix() *
                   glm::vec4(world, 1.f);
  // Distance along the view direction, negative behind the camera. Callers need its sign, because
  // a perspective camera also yields x and y, mirrored, for points behind it.
  float depth = glm::dot(world - transform().position(), transform().forward());
  // In perspective, w is zero for a point level with the camera, where the divide has no usable
  // result.
  if (std::abs(clip.w) < 1e-6f) return {0.f, 0.f, depth};
  glm::vec2 ndc = glm::vec2(clip) / clip.w;
  // Maps -1..1 to pixels, with y growing upwards from the bottom edge: on an 800 by 600 screen the
  // centre gives 400, 300.
  return {(ndc.x * 0.5f + 0.5f) * screenSize.x, (ndc.y * 0.5f + 0.5f) * screenSize.y, depth};
}

Camera* Camera::main(const Engine& engine) {
  // With several active cameras the first in the engine's order wins; with none the result is
  // null.
  for (Camera* c : engine.findObjectsOfType<Camera>())
    if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.notSimulationState()
      .field("perspective", &Camera::perspective)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("fog", &Camera::fog)
      .field("fogColor", &Camera::fogColor)
      .field("fogStart", &Camera::fogStart)
      .field("fogEnd", &Camera::fogEnd);
}

// Material fields share one flat set of keys with the mesh's own, so a new key must differ from
// both groups: TypeInfo::field returns the first match.
void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
  t.field("primitive", &MeshRenderer::primitive)
      .field("size", &MeshRenderer::size)
      .field("cornerRadius", &MeshRenderer::cornerRadius)
      .field("segments", &MeshRenderer::segments)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("receiveShadows", &MeshRenderer::receiveShadows)
      .field("color", &Material::color)
      .field("texture", &Material::texture)
      .field("textureOffset", &Material::textureOffset)
      .field("textureScale", &Material::textureScale)
      .field("emissive", &Material::emissive)
      .field("text", &Material::text)
      .field("textColor", &Material::textColor);
}

void Light::reflect(TypeBuilder<Light>& t) {
  t.field("type", &Light::type)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("spotAngle", &Light::spotAngle)
      .field("shadows", &Light::shadows)
      .field("ambient", &Light::ambient);
}

void Sky::reflect(TypeBuilder<Sky>& t) {
  t.field("zenith", &Sky::zenith)
      .field("horizon", &Sky::horizon)
      .field("clouds", &Sky::clouds)
      .field("skyline", &Sky::skyline);
}

// These strings are the names data uses for the types, as in a listener's "component" key, so
// renaming one breaks data that holds it.
void registerRenderComponents(Registry& registry) {
  registry.add<Camera>("Camera");
  registry.add<MeshRenderer>("MeshRenderer");
  registry.add<Light>("Light");
  registry.add<Sky>("Sky");
}

}  // namespace eng
