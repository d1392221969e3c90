/*
 * Keeps the GLSL text of the renderer's programs and writes the #define lines that cut parts of it
 * in or out. A frame's settings pass through SceneVariant::forFrame, and the text from defines()
 * goes ahead of both scene stages. Both must get the same text, since it decides which varyings
 * exist. The depth pair draws the scene from the sun, and its result has to be ready before the
 * scene fragment stage compares against it. The UI fragment source takes one line from uiDefines;
 * the contact, sky and present sources read no defines. The attribute locations written here must
 * agree with the buffers, and for the scene with the Attribute enum.
 */
#include "render/shaders.h"

#include <algorithm>
#include <string>

namespace render::shaders {

// Places an instance and works out its light per vertex. Under PAINT the model's first and third
// columns give the line's size, and the pixel stretch stops at tenfold because view.y counts as at
// least 0.1. At 20 m and 0.001 radians a pixel reaches 0.02 m across the view, so a half width of
// 0.05 grows by 1.6: the corner's vPaint.x is 0.08 while vPaint.z stays 0.05, which lets the
// fragment stage find the true edge. Ground strength 0 leaves light unchanged; strength 0.4 at the
// foot of an upright side scales ambient by 0.6 and sun by 0.8.
const char* const kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmissive;
layout(location = 12) in vec4 iUvTransform;
layout(location = 13) in vec4 iGround;  // x floor height, y 1 / the object's height, z strength

uniform mat4 uViewProjection;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;

// Without point lights or a decal, the colour is folded into the light per vertex: three varyings
// fewer for every pixel to interpolate.
#define FOLDED (POINT_LIGHTS == 0 && !DECAL)

out vec2 vUv;
#if FOLDED
out float vAlpha;
#else
out vec4 vColor;
#endif
#if EMISSIVE
out vec3 vEmissive;
#endif
out vec3 vAmbient;  // light no shadow takes away: the sky's, and the sun's on non-receivers
out vec3 vSun;      // sunlight that a shadow would block
#if SHADOW_TAPS > 0
uniform mat4 uLightViewProjection;
uniform float uShadowNormalOffset;
out vec3 vShadow;  // shadow-map coordinates, 0..1 inside the shadow box
#endif
#if POINT_LIGHTS > 0 || FOG
out vec3 vWorld;
#endif
#if POINT_LIGHTS > 0
out vec3 vNormal;
#endif
#if PAINT
uniform vec3 uCameraPosition;
uniform float uPixelAngle;  // radians one pixel spans
out vec4 vPaint;            // xy metres from the line's centre, zw its half size
#endif

void main() {
#if PAINT
  // The line grows by what a pixel covers on the ground here, so that its edges can be filtered
  // and a line thinner than a pixel still shows as a faint one. Seen edge-on, a pixel covers more
  // along the view than across it.
  vec2 halfSize = 0.5 * vec2(length(iModel[0].xyz), length(iModel[2].xyz));
  vec3 toVertex = (iModel * vec4(aPosition, 1.0)).xyz - uCameraPosition;
  float dist = length(toVertex);
  vec3 view = toVertex / max(dist, 1e-4);
  vec2 ahead = view.xz / max(length(view.xz), 1e-4);
  float stretch = 1.0 / max(abs(view.y), 0.1) - 1.0;
  vec2 axisX = iModel[0].xz / max(halfSize.x * 2.0, 1e-4), axisZ = iModel[2].xz / max(halfSize.y * 2.0, 1e-4);
  vec2 reach = dist * uPixelAngle * (1.0 + stretch * abs(vec2(dot(axisX, ahead), dot(axisZ, ahead))));
  vec2 grow = 1.0 + 1.5 * reach / max(halfSize, vec2(0.001));
  vec3 local = aPosition * vec3(grow.x, 1.0, grow.y);
  vPaint = vec4(local.xz * 2.0 * halfSize, halfSize);
  vec4 world = iModel * vec4(local, 1.0);
#else
  vec4 world = iModel * vec4(aPosition, 1.0);
#endif
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  vUv = aUv * iUvTransform.xy + iUvTransform.zw;
#if EMISSIVE
  vEmissive = iEmissive.rgb;
#endif
  // Diffuse light is constant across a flat face and smooth across a curved one, so it is worked
  // out per vertex; per pixel only the shadow test and the point lights remain.
  vAmbient = uAmbient * (0.8 + 0.2 * n.y);
  vSun = uSunColor * max(dot(n, -uSunDirection), 0.0);
  // Ambient occlusion near the floor: the sides and underside of an object darken towards its
  // foot, its top does not.
  float rise = clamp((world.y - iGround.x) * iGround.y, 0.0, 1.0);
  float occlusion = 1.0 - iGround.z * (1.0 - rise) * (1.0 - max(n.y, 0.0));
  vAmbient *= occlusion;
  vSun *= 0.5 + 0.5 * occlusion;
#if SHADOW_TAPS > 0
  // Offsetting along the normal keeps lit surfaces from shadowing themselves (acne). The sun's
  // projection is orthographic (w is 1), so the coordinates interpolate as they are.
  vShadow = (uLightViewProjection * vec4(world.xyz + n * uShadowNormalOffset, 1.0)).xyz * 0.5 + 0.5;
  if (iEmissive.a < 0.5) {  // receives no shadows
    vAmbient += vSun;
    vSun = vec3(0.0);
  }
#endif
#if FOLDED
  vAlpha = iColor.a;
  vAmbient *= iColor.rgb;
  vSun *= iColor.rgb;
#else
  vColor = iColor;
#endif
#if POINT_LIGHTS > 0 || FOG
  vWorld = world.xyz;
#endif
#if POINT_LIGHTS > 0
  vNormal = n;
#endif
  gl_Position = uViewProjection * world;
}
)";

// Turns the interpolated light into a pixel. FOLDED must match the vertex source's definition, or
// the varyings no longer pair up. Points outside the shadow box count as sunlit. For paint, a
// pixel 0.02 m wide centred on the edge of a line of half width 0.05 is covered by (0.05 - 0.04) /
// 0.02 = 0.5; one centred on a line only 0.01 m wide also gets 0.5, so thin lines fade. A point
// light at half its range gives 0.25 of its colour, as the falloff is squared. Fog comes last and
// so hides emitted light too; its two range values must differ, because their difference is a
// divisor.
const char* const kSceneFragment = R"(
#define FOLDED (POINT_LIGHTS == 0 && !DECAL)
in vec2 vUv;
#if FOLDED
in float vAlpha;
#else
in vec4 vColor;
#endif
#if EMISSIVE
in vec3 vEmissive;
#endif
in vec3 vAmbient;
in vec3 vSun;

uniform sampler2D uTexture;
#if DECAL
uniform vec4 uTextColor;  // the decal's letters are painted in this colour over vColor
#endif

#if SHADOW_TAPS > 0
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;

float sunVisibility() {
  vec3 c = vShadow;
  if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
#if SHADOW_TAPS == 1
  return texture(uShadowMap, c);
#else
  float v = texture(uShadowMap, vec3(c.xy + vec2(-0.5, -0.5) * uShadowTexel, c.z));
  v += texture(uShadowMap, vec3(c.xy + vec2(0.5, -0.5) * uShadowTexel, c.z));
  v += texture(uShadowMap, vec3(c.xy + vec2(-0.5, 0.5) * uShadowTexel, c.z));
  v += texture(uShadowMap, vec3(c.xy + vec2(0.5, 0.5) * uShadowTexel, c.z));
  return v * 0.25;
#endif
}
#endif

#if PAINT
in vec4 vPaint;
#endif
#if POINT_LIGHTS > 0 || FOG
in vec3 vWorld;
#endif
#if FOG
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
#endif
#if POINT_LIGHTS > 0
in vec3 vNormal;
// Unused slots hold black lights, so the loop has a fixed length.
uniform vec4 uPointPositionRange[POINT_LIGHTS];
uniform vec3 uPointColor[POINT_LIGHTS];
uniform vec4 uPointSpot[POINT_LIGHTS];  // xyz cone axis, w cosine of half the cone (below -1: all round)
#endif

out vec4 fragColor;

void main() {
  vec4 tex = texture(uTexture, vUv);
#if DECAL
  vec3 albedo = mix(vColor.rgb, uTextColor.rgb, tex.a * uTextColor.a);
  float alpha = vColor.a;
#elif FOLDED
  vec3 albedo = tex.rgb;  // the colour is in the light
  float alpha = vAlpha * tex.a;
#else
  vec3 albedo = vColor.rgb * tex.rgb;
  float alpha = vColor.a * tex.a;
#endif
#if PAINT
  // How much of the pixel's footprint (a box of its size in metres) the line covers.
  vec2 q = vPaint.xy, h = vPaint.zw, w = max(fwidth(q), vec2(1e-4));
  vec2 cover = clamp((min(q + 0.5 * w, h) - max(q - 0.5 * w, -h)) / w, 0.0, 1.0);
  alpha *= cover.x * cover.y;
#endif
#if SHADOW_TAPS > 0
  vec3 light = vAmbient + vSun * sunVisibility();
#else
  vec3 light = vAmbient + vSun;
#endif
#if POINT_LIGHTS > 0
  vec3 n = normalize(vNormal);
  for (int i = 0; i < POINT_LIGHTS; ++i) {
    vec3 d = uPointPositionRange[i].xyz - vWorld;
    float dist = length(d);
    vec3 l = d / max(dist, 0.0001);
    float att = clamp(1.0 - dist / uPointPositionRange[i].w, 0.0, 1.0);
    // The cone's edge softens over the outer quarter of its cosine range.
    float c = uPointSpot[i].w;
    float spot = clamp((dot(-l, uPointSpot[i].xyz) - c) / max(1.0 - c, 0.0001) * 4.0, 0.0, 1.0);
    light += uPointColor[i] * (att * att * spot * max(dot(n, l), 0.0));
  }
#endif
#if EMISSIVE
  vec3 color = albedo * light + vEmissive;
#else
  vec3 color = albedo * light;
#endif
#if FOG
  float f = clamp((length(vWorld - uCameraPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  color = mix(color, uFogColor, f);
#endif
  fragColor = vec4(color, alpha);
}
)";

// Writes all six macros even when a feature is off, because GLSL does not treat an undefined name
// in #if as 0. The flags become 1 or 0 for the same reason: the sources test their value, not
// whether they exist. The text ends in a newline so that the source can follow directly, and it
// has to come after the #version line. A new field needs a line here and a place in operator<, or
// two variants that differ in it alone would compare as equal.
std::string SceneVariant::defines() const {
  return "#define POINT_LIGHTS " + std::to_string(pointLights) + "\n#define SHADOW_TAPS " +
         std::to_string(shadowTaps) + "\n#define FOG " + (fog ? "1" : "0") + "\n#define DECAL " +
         (decal ? "1" : "0") + "\n#define PAINT " + (paint ? "1" : "0") + "\n#define EMISSIVE " +
         (emissive ? "1" : "0") + "\n";
}

// Brings a frame's settings down to the values the sources are written for. It leaves paint false
// and emissive true, as these depend on what is drawn rather than on the frame; the caller sets
// them on the result. Leaving emissive true is the choice that keeps glowing objects right, at the
// price of one more varying.
SceneVariant SceneVariant::forFrame(int pointLights, int shadowTaps, bool fog, bool decal) {
  SceneVariant v;
  // The count becomes the length of the uniform arrays and of the light loop, so it is bounded
  // here: 12 lights give 8 slots and -1 gives 0. At 0 the arrays and the loop are left out
  // altogether, and the colour can be folded into the vertex light.
  v.pointLights = std::clamp(pointLights, 0, kMaxLightSlots);
  // The fragment source has code for one comparison and for four, and takes the second for any
  // count above one. Rounding 2 or 3 up to 4 keeps equal programs from being built under different
  // keys; zero and negative counts turn shadows off.
  v.shadowTaps = shadowTaps <= 0 ? 0 : shadowTaps == 1 ? 1 : 4;
  v.fog = fog;
  v.decal = decal;
  return v;
}

// The enum's numeric value goes straight into the source, so the order of UiShape is part of the
// contract: Plain 0, Rounded 1, Ellipse 2, Text 3, Any 4. Reordering it would compile the wrong
// branches without an error. Note that 4 means all shapes here, but the outlined rectangle in
// aShape.x.
std::string uiDefines(UiShape shape) {
  return "#define UI_SHAPE " + std::to_string(int(shape)) + "\n";
}

// Takes position and model matrix from the same locations as the scene program, so one set of
// buffers serves both. uLightViewProjection must hold the same matrix in both programs, or shadows
// land away from their objects. The offset along the normal is applied on the scene's side alone;
// the depths stored here are those of the real surface.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in mat4 iModel;
uniform mat4 uLightViewProjection;
void main() {
  gl_Position = uLightViewProjection * (iModel * vec4(aPosition, 1.0));
}
)";

// The shadow test reads depth, which the rasteriser writes by itself, so the colour is a mere
// constant. No texture or alpha is looked at: a see-through part of an object drawn with it casts
// as solid a shadow as the rest.
const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() {
  fragColor = vec4(1.0);
}
)";

// Soft ambient occlusion on the floor round an object's footprint: the unit patch's corners (xy
// the side, z 0 at the footprint's edge and 1 at the soft edge's end) are laid out from the
// instance's centre, axes and margin. Black, with the opacity fading outwards (and into the fog).
const char* const kContactVertex = R"(
layout(location = 0) in vec3 aCorner;
layout(location = 1) in vec4 iCenterMargin;
layout(location = 2) in vec4 iAxes;
layout(location = 3) in vec2 iStrength;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec2 uFogRange;
out float vAlpha;
void main() {
  vec2 u = iAxes.xy, v = iAxes.zw;
  vec2 grow = aCorner.z * iCenterMargin.w * vec2(1.0 / max(length(u), 0.001), 1.0 / max(length(v), 0.001));
  vec2 p = iCenterMargin.xz + u * aCorner.x * (1.0 + grow.x) + v * aCorner.y * (1.0 + grow.y);
  vec3 world = vec3(p.x, iCenterMargin.y, p.y);
  float fog = clamp((length(world - uCameraPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  vAlpha = iStrength.x * (1.0 - aCorner.z) * (1.0 - fog);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// With ordinary alpha blending, black at opacity a leaves 1 - a of the floor's colour. A strength
// of 0.4 thus keeps 60% at the footprint's edge and 80% halfway across the margin, where the
// interpolated alpha is 0.2.
const char* const kContactFragment = R"(
in float vAlpha;
out vec4 fragColor;
void main() {
  fragColor = vec4(0.0, 0.0, 0.0, vAlpha);
}
)";

// The sky at an infinite distance: its points are directions (w = 0, so the camera's position
// drops out) on the far plane (z = w), drawn after the opaque objects so that only the pixels
// nothing covers are shaded. Colours come per vertex; a pixel reads the cloud texture once.
const char* const kSkyVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aSky;
layout(location = 2) in vec4 aCloud;
layout(location = 3) in vec2 aUv;
uniform mat4 uViewProjection;
out vec3 vSky;
out vec4 vCloud;
out vec2 vUv;
void main() {
  vSky = aSky;
  vCloud = aCloud;
  vUv = aUv;
  vec4 p = uViewProjection * vec4(aPosition, 0.0);
  gl_Position = p.xyww;
}
)";

// Cloud opacity is the density past the threshold, scaled, then weakened by the vertex's own fade.
// With uCover at (0.5, 4), a density of 0.6 gives 0.4, and a vertex alpha of 0.5 halves it to 0.2.
// Skyline points carry a cloud alpha of 0, so the clouds leave their colour alone although the
// texture is still read.
const char* const kSkyFragment = R"(
in vec3 vSky;
in vec4 vCloud;
in vec2 vUv;
uniform sampler2D uClouds;  // r the clouds' shading, a their density
uniform vec2 uCover;        // x the density where clouds begin, y how fast they thicken past it
out vec4 fragColor;
void main() {
  vec4 t = texture(uClouds, vUv);
  float a = clamp((t.a - uCover.x) * uCover.y, 0.0, 1.0) * vCloud.a;
  fragColor = vec4(mix(vSky, vCloud.rgb * t.r, a), 1.0);
}
)";

// Copies the offscreen image to the window with one triangle that covers the screen.
const char* const kPresentVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Alpha is set to 1 because blending may have left other values in the offscreen image, and a
// window system that composites by alpha could let the desktop show through.
const char* const kPresentFragment = R"(
in vec2 vUv;
uniform sampler2D uImage;
out vec4 fragColor;
void main() {
  fragColor = vec4(texture(uImage, vUv).rgb, 1.0);
}
)";

// UI: pixel coordinates, origin bottom-left. aShape.x is the shape:
// 0 plain, 1 rounded rectangle (aShape.yz size, w radius), 2 ellipse, 3 SDF text (aShape.y is
// screen pixels per atlas pixel, aShape.z outline width; aExtra is the outline colour), 4 the
// outline of a rounded rectangle (aExtra.x its width in pixels).
// A radial fill (aExtra for shapes 0..2: x amount, y origin quarter, z clockwise, w 1 = on).
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aExtra;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vExtra;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vExtra = aExtra;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// UI_SHAPE keeps one shape's code (0 plain, 1 rounded rectangle and its outline, 2 ellipse,
// 3 text) or, at 4, all of them with the radial fill, chosen per quad by aShape.x.
const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vExtra;
uniform sampler2D uAtlas;
uniform float uSdfScale;  // atlas value units per atlas pixel of distance
out vec4 fragColor;

const float PI = 3.14159265;

void main() {
  // The rounded program also draws outlines (shape 4), so it reads the shape too.
  int shape = UI_SHAPE == 4 || UI_SHAPE == 1 ? int(vShape.x + 0.5) : UI_SHAPE;
#if UI_SHAPE == 3 || UI_SHAPE == 4
  if (shape == 3) {
    float d = (texture(uAtlas, vUv).r - 0.5) * uSdfScale * vShape.y;  // screen pixels, + inside
    float fill = clamp(d + 0.5, 0.0, 1.0);
    float outer = clamp(d + vShape.z + 0.5, 0.0, 1.0);
    vec4 c = vShape.z > 0.0 ? mix(vExtra, vColor, fill) : vColor;
    float a = (vShape.z > 0.0 ? outer : fill) * c.a;
    if (a <= 0.0) discard;
    fragColor = vec4(c.rgb, a);
    return;
  }
#endif
#if UI_SHAPE != 3
  float coverage = 1.0;
  vec2 size = vShape.yz;
  vec2 p = vUv * size;  // pixels from the quad's lower-left corner
#if UI_SHAPE == 1 || UI_SHAPE == 4
  if (UI_SHAPE == 1 || shape == 1 || shape == 4) {
    float r = min(vShape.w, 0.5 * min(size.x, size.y));
    vec2 q = abs(p - 0.5 * size) - (0.5 * size - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    coverage = clamp(0.5 - d, 0.0, 1.0);
    if (shape == 4 && vExtra.w < 0.5) coverage *= clamp(d + vExtra.x + 0.5, 0.0, 1.0);
  }
#endif
#if UI_SHAPE == 2 || UI_SHAPE == 4
  if (shape == 2) {
    vec2 q = (p - 0.5 * size) / (0.5 * size);
    float d = (length(q) - 1.0) * 0.5 * min(size.x, size.y);
    coverage = clamp(0.5 - d, 0.0, 1.0);
  }
#endif
#if UI_SHAPE == 4
  if (vExtra.w > 0.5) {
    // Radial fill: the angle from the origin direction (0 bottom, 1 left, 2 top, 3 right),
    // growing clockwise or not, must be within amount * 360 degrees.
    vec2 q = vUv - 0.5;
    float a = atan(q.x, -q.y);  // 0 pointing down, growing counter-clockwise on screen
    float start = vExtra.y * 0.5 * PI;
    float t = vExtra.z > 0.5 ? start - a : a - start;
    t = mod(t + 4.0 * PI, 2.0 * PI) / (2.0 * PI);
    if (t > vExtra.x) coverage = 0.0;
  }
#endif
#if UI_SHAPE == 0
  fragColor = vColor;
#else
  float alpha = vColor.a * coverage;
  if (alpha <= 0.0) discard;
  fragColor = vec4(vColor.rgb, alpha);
#endif
#endif
}
)";

}  // namespace render::shaders
