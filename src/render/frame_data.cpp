/*
 * Turns the engine's scene into the plain data one frame is drawn from. gatherFrame reads the
 * camera first, then lights, sky and the shadow box, because culling and sorting need them. It
 * then walks the mesh renderers once, grouping them by BatchKey and collecting planes, floors and
 * shadow casters on the way. Contacts and shadow tiles are worked out only after that walk, since
 * a floor may come later than the object standing on it. flatten finally lays the groups out as
 * arrays with one range per batch.
 */
#include "render/frame_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"

namespace render {
namespace {

using eng::Camera;
using eng::Light;
using eng::LightType;
using eng::MeshRenderer;
using eng::Primitive;

glm::vec4 toVec(eng::Color c) {
  return {c.r, c.g, c.b, c.a};
}

// The six clip planes of a view-projection matrix, taken from sums and differences of its rows,
// with normals pointing inwards. Dividing each by the length of its normal makes dot plus w a
// distance in world units, which the radius test relies on.
struct Frustum {
  std::array<glm::vec4, 6> planes;
  explicit Frustum(const glm::mat4& m) {
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
              row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
  }
  // Drops a sphere only when it lies wholly outside one plane: at distance -3 a radius of 2 is
  // dropped and one of 4 kept. Near the frustum's edges a sphere that is really outside can pass,
  // which costs a draw but loses nothing visible.
  bool intersectsSphere(glm::vec3 c, float r) const {
    for (auto& p : planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// Instances with equal keys share one batch, so any field added here splits batches, and operator<
// must compare it too or unlike instances would merge.
struct BatchKey {
  bool transparent;
  TextureKey texture;
  MeshKey mesh;
  std::array<float, 4> textColor;
  bool operator<(const BatchKey& o) const {
    return std::tie(transparent, texture, mesh, textColor) <
           std::tie(o.transparent, o.texture, o.mesh, o.textColor);
  }
};

struct Sorted {
  float distance;  ///< from the camera to the instance's centre
  InstanceData data;
  bool grounds = false;  ///< an opaque caster that lays a contact patch where it meets a floor
};
using Groups = std::map<BatchKey, std::vector<Sorted>>;

// Opaque batches go nearest first and their instances front to back, so hidden pixels fail the
// depth test before shading (software rasterisers gain the most). Planes are floors and roads
// under everything else, so they go last. Transparent batches go far to near, after the rest.
void flatten(Groups& groups, std::vector<InstanceData>& out, std::vector<Batch>& batches) {
  // The pointers go into the map, whose nodes stay where they are, so sorting these small records
  // moves no instance lists.
  struct Pending {
    const BatchKey* key;
    std::vector<Sorted>* list;
    float order;
  };
  std::vector<Pending> pending;
  for (auto& [key, list] : groups) {
    if (key.transparent)
      std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.distance > b.distance; });
    else
      std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    // Lists are made by push_back, so front() exists, and after the sort it is the nearest
    // instance, or the farthest of a transparent batch. The offsets keep the three kinds in
    // separate bands. Transparency is tested first, so a see-through plane goes with the blended
    // batches and not with the floors.
    float order = key.transparent                               ? 2e9f - list.front().distance
                  : key.mesh.primitive == eng::Primitive::Plane ? 1e9f + list.front().distance
                                                                : list.front().distance;
    pending.push_back({&key, &list, order});
  }
  std::stable_sort(pending.begin(), pending.end(),
                   [](auto& a, auto& b) { return a.order < b.order; });
  for (const Pending& p : pending) {
    Batch b;
    b.mesh = p.key->mesh;
    b.texture = p.key->texture;
    b.textColor = {p.key->textColor[0], p.key->textColor[1], p.key->textColor[2],
                   p.key->textColor[3]};
    b.transparent = p.key->transparent;
    // The batch is the range [first, first + count) of the shared array, so its instances must be
    // appended before another batch starts.
    b.first = out.size();
    b.count = p.list->size();
    for (const Sorted& i : *p.list) {
      out.push_back(i.data);
      // One glowing instance marks the whole batch. Only the colour is compared, because the
      // fourth component holds the receive-shadows flag.
      b.emissive = b.emissive || glm::vec3(i.data.emissive) != glm::vec3(0.f);
    }
    batches.push_back(std::move(b));
  }
}

bool finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Treated as endless by footprint, which ignores how far the plane object really extends. That can
// only mark too much as shadowed.
struct PlaneReceiver {
  glm::vec3 point, normal;
};

// The corners of a caster's box, grown by `margin`, and each corner carried along the sunlight
// until it is past every receiving plane that faces the sun. None when no plane can take its
// shadow.
std::optional<ShadowFootprint> footprint(const glm::mat4& model, glm::vec3 half,
                                         glm::vec3 sunDirection, float margin,
                                         const std::vector<PlaneReceiver>& planes) {
  constexpr float kMaxReach = 1000.f;  // metres; the sun grazing a plane throws long shadows
  glm::vec3 axes[3];
  for (int i = 0; i < 3; ++i) {
    // A column of the model matrix times the half size is the box's half axis in world space. It
    // is lengthened by the margin along its own direction; a flat axis has no direction, so it
    // takes the margin along the world axis of the same index.
    glm::vec3 a = glm::vec3(model[i]) * half[i];
    float len = glm::length(a);
    axes[i] = len > 1e-6f ? a * ((len + margin) / len) : glm::vec3(0.f);
    if (len <= 1e-6f) axes[i][i] = margin;
  }
  glm::vec3 center(model[3]);
  ShadowFootprint fp;
  bool reaches = false;
  for (int k = 0; k < 8; ++k) {
    // The three bits of k choose the signs: k = 5 is +axes[0], -axes[1], +axes[2].
    glm::vec3 c = center + axes[0] * ((k & 1) ? 1.f : -1.f) + axes[1] * ((k & 2) ? 1.f : -1.f) +
                  axes[2] * ((k & 4) ? 1.f : -1.f);
    float reach = 0.f;
    for (const PlaneReceiver& p : planes) {
      float facing = -glm::dot(p.normal, sunDirection);
      // Height over facing is the distance along the light to the plane. A corner 2 m above a
      // level floor with the sun at 45 degrees has facing 0.707 and reaches about 2.83 m. The
      // farthest plane wins, so nearer ones are covered too.
      float height = glm::dot(p.normal, c - p.point);
      if (facing <= 0.f || height <= 0.f) continue;  // unlit side, or the corner is under it
      reach = std::max(reach, std::min(height / std::max(facing, 1e-3f), kMaxReach));
      reaches = true;
    }
    // Points 0 to 7 are the box corners and 8 to 15 their ends along the light. A corner with no
    // plane to reach repeats itself, which leaves the bounds unchanged.
    fp.points[std::size_t(k)] = c;
    fp.points[std::size_t(k) + 8] = c + sunDirection * reach;
  }
  if (!reaches) return std::nullopt;
  return fp;
}

}  // namespace

// Marks the screen tiles a shadow may touch and returns rectangles that cover the whole grid
// without overlap, each wholly shadowed or wholly not. x1 and y1 are exclusive, and row 0 is at
// the bottom, where y is -1 in clip space. The marking errs towards shadowed, so an unshadowed
// rectangle can do without shadow lookups.
std::vector<TileRect> shadowRegions(const glm::mat4& viewProjection,
                                    const std::vector<ShadowFootprint>& footprints, int tilesX,
                                    int tilesY) {
  tilesX = std::max(tilesX, 1);
  tilesY = std::max(tilesY, 1);
  std::vector<char> mask(std::size_t(tilesX) * std::size_t(tilesY), 0);
  for (const ShadowFootprint& fp : footprints) {
    // The hull's outline on screen lies within the bounds of its projected points.
    glm::vec2 ndcMin(std::numeric_limits<float>::max()), ndcMax(-std::numeric_limits<float>::max());
    bool behind = false;
    for (const glm::vec3& p : fp.points) {
      glm::vec4 clip = viewProjection * glm::vec4(p, 1.f);
      // A point at or behind the camera has no usable projection, so bounds made from it would be
      // wrong; the whole screen counts as shadowed instead. Written as a negation, the test
      // catches a NaN too.
      if (!(clip.w > 1e-3f)) {
        behind = true;
        break;
      }
      glm::vec2 ndc = glm::vec2(clip) / clip.w;
      ndcMin = glm::min(ndcMin, ndc);
      ndcMax = glm::max(ndcMax, ndc);
    }
    if (behind) {
      std::fill(mask.begin(), mask.end(), 1);
      break;
    }
    if (ndcMax.x < -1.f || ndcMin.x > 1.f || ndcMax.y < -1.f || ndcMin.y > 1.f) continue;
    // Clip -1..1 becomes a tile index: with 20 tiles, 0 gives 10, and 1 gives 20, held to 19. Both
    // ends are inclusive, hence the + 1 in the fill.
    auto tile = [](float ndc, int tiles) {
      return int(std::clamp((ndc * 0.5f + 0.5f) * float(tiles), 0.f, float(tiles - 1)));
    };
    int x0 = tile(ndcMin.x, tilesX), x1 = tile(ndcMax.x, tilesX);
    int y0 = tile(ndcMin.y, tilesY), y1 = tile(ndcMax.y, tilesY);
    for (int y = y0; y <= y1; ++y)
      std::fill_n(mask.begin() + std::ptrdiff_t(y) * tilesX + x0, x1 - x0 + 1, 1);
  }
  // Runs of equal tiles along each row, stacked with the same run in the row above.
  std::vector<TileRect> done, open;
  // `open` holds the rectangles that end at the previous row. A run with the same ends and state
  // extends one of them; otherwise it starts its own. Whatever is left in `open` after a row
  // cannot grow any more and is done. A clear 3 by 2 grid gives {0,0,3,1} after row 0 and one
  // {0,0,3,2} at the end.
  for (int y = 0; y < tilesY; ++y) {
    std::vector<TileRect> next;
    for (int x0 = 0; x0 < tilesX;) {
      bool shadowed = mask[std::size_t(y) * tilesX + x0];
      int x1 = x0 + 1;
      while (x1 < tilesX && bool(mask[std::size_t(y) * tilesX + x1]) == shadowed) ++x1;
      auto above = std::find_if(open.begin(), open.end(), [&](const TileRect& r) {
        return r.x0 == x0 && r.x1 == x1 && r.shadowed == shadowed;
      });
      if (above != open.end()) {
        above->y1 = y + 1;
        next.push_back(*above);
        open.erase(above);
      } else {
        next.push_back({x0, y, x1, y + 1, shadowed});
      }
      x0 = x1;
    }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  return done;
}

// The decal texture's width follows the shape of one repeat of the text: a 4 by 1 sign at texture
// scale 1 has aspect 4 and gets 512. The limits give 32 and 2048. Steps of 32 let signs of nearly
// the same shape share a texture key, and so a batch.
int decalWidthFor(const eng::MeshRenderer& r) {
  float across = r.size.x, up = r.primitive == eng::Primitive::Plane ? r.size.z : r.size.y;
  float su = std::max(std::abs(r.textureScale.x), 1e-3f),
        sv = std::max(std::abs(r.textureScale.y), 1e-3f);
  float aspect = (across / su) / std::max(up / sv, 1e-3f);
  if (!std::isfinite(aspect)) aspect = 4.f;
  aspect = std::clamp(aspect, 0.25f, 16.f);
  return int(std::lround(128.f * aspect / 32.f)) * 32;
}

// Fits an orthographic light box round the part of the view frustum nearer than `distance`, and
// returns the world to light clip matrix. texelWorld may be null; otherwise it receives the world
// size of one shadow map texel.
glm::mat4 fitShadowBox(const glm::mat4& cameraViewProjection, float nearClip, float farClip,
                       float distance, glm::vec3 sunDirection, int shadowMapSize,
                       float* texelWorld) {
  glm::mat4 inv = glm::inverse(cameraViewProjection);
  // The share of the near-to-far span to keep: near 1, far 101 and distance 51 give 0.5. View
  // depth grows evenly along a frustum edge, so the same share fits all four edges.
  float t = std::clamp((distance - nearClip) / std::max(farClip - nearClip, 1e-3f), 0.f, 1.f);
  std::array<glm::vec3, 8> corners;
  int k = 0;
  for (float x : {-1.f, 1.f})
    for (float y : {-1.f, 1.f}) {
      glm::vec4 n = inv * glm::vec4(x, y, -1.f, 1.f);
      glm::vec4 f = inv * glm::vec4(x, y, 1.f, 1.f);
      glm::vec3 pn = glm::vec3(n) / n.w, pf = glm::vec3(f) / f.w;
      corners[k++] = pn;
      corners[k++] = pn + (pf - pn) * t;
    }
  glm::vec3 center(0.f);
  for (auto& c : corners) center += c / 8.f;
  float radius = 0.f;
  for (auto& c : corners) radius = std::max(radius, glm::length(c - center));
  // A sphere keeps the box size constant while the camera turns, so the texel size is stable.
  radius = std::ceil(radius * 16.f) / 16.f;

  glm::vec3 dir = glm::normalize(sunDirection);
  // With the sun almost straight up or down, the usual up vector would be nearly parallel to the
  // view direction and lookAt could not build its axes.
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.f, 0.f, 1.f) : glm::vec3(0.f, 1.f, 0.f);
  glm::mat4 rot = glm::lookAtLH(glm::vec3(0.f), dir, up);
  float texel = 2.f * radius / float(std::max(shadowMapSize, 1));
  glm::vec3 lc = glm::vec3(rot * glm::vec4(center, 1.f));
  // The centre moves only in whole texels, so shadow edges do not crawl as the camera moves:
  // radius 64 on a 2048 map gives texels of 0.0625, and 10.10 becomes 10.0625. It works because
  // `rot` has no translation, which keeps the grid fixed to the world.
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  // Casters up to 150 m towards the sun still throw their shadows into the box.
  constexpr float kCasterReach = 150.f;
  glm::mat4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                   lc.z - radius - kCasterReach, lc.z + radius);
  if (texelWorld) *texelWorld = texel;
  return proj * rot;
}

FrameData gatherFrame(eng::Engine& engine, int width, int height, int shadowMapSize) {
  FrameData f;
  f.width = width;
  f.height = height;
  const eng::QualitySettings& quality = engine.quality();

  Camera* cam = Camera::main(engine);
  // Without a main camera only the size is filled in, and hasCamera is left as constructed.
  if (!cam) return f;
  f.hasCamera = true;
  float aspect = float(std::max(width, 1)) / float(std::max(height, 1));
  f.view = cam->viewMatrix();
  f.projection = cam->projectionMatrix(aspect);
  f.viewProjection = f.projection * f.view;
  f.cameraPosition = cam->transform().position();
  f.cameraForward = cam->transform().forward();
  f.background = toVec(cam->backgroundColor);
  // A fog range that is empty or reversed counts as no fog.
  f.fog = cam->fog && cam->fogEnd > cam->fogStart;
  f.fogColor = toVec(cam->fogColor);
  f.fogStart = cam->fogStart;
  f.fogEnd = cam->fogEnd;

  std::vector<Light*> points;
  Light* sun = nullptr;
  for (Light* l : engine.findObjectsOfType<Light>()) {
    if (!l->isActiveAndEnabled()) continue;
    // The first enabled directional light found is the sun and further ones are ignored. Point and
    // spot lights share the other list, where those without range or intensity would light
    // nothing.
    if (l->type == LightType::Directional) {
      if (!sun) sun = l;
    } else if (l->range > 0.f && l->intensity > 0.f) {
      points.push_back(l);
    }
  }
  if (sun) {
    glm::vec3 d = sun->transform().forward();
    if (glm::length(d) > 1e-6f) f.sunDirection = glm::normalize(d);
    f.sunColor = glm::vec3(toVec(sun->color)) * sun->intensity;
    f.ambient = glm::vec3(toVec(sun->ambient));
    f.shadows = sun->shadows && quality.shadows && sun->intensity > 0.f;
  }
  if (cam->perspective) {
    // Must follow the sun, whose direction and colour it copies. The first enabled sky wins, and
    // its horizon replaces the camera's fog and background colours, so distant objects fade into
    // the sky.
    for (eng::Sky* sky : engine.findObjectsOfType<eng::Sky>()) {
      if (!sky->isActiveAndEnabled()) continue;
      f.sky.on = true;
      f.sky.params.zenith = glm::vec3(toVec(sky->zenith));
      f.sky.params.horizon = glm::vec3(toVec(sky->horizon));
      f.sky.params.toSun = -f.sunDirection;
      f.sky.params.sunColor = f.sunColor;
      f.sky.params.skyline = sky->skyline;
      f.sky.cover = std::isfinite(sky->clouds) ? std::clamp(sky->clouds, 0.f, 1.f) : 0.f;
      f.fogColor = glm::vec4(f.sky.params.horizon, 1.f);
      f.background = f.fogColor;
      break;
    }
  }
  if (f.shadows) {
    float distance = std::min(cam->farClip, kShadowDistance);
    f.lightViewProjection = fitShadowBox(f.viewProjection, cam->nearClip, cam->farClip, distance,
                                         f.sunDirection, shadowMapSize, &f.shadowTexelWorld);
  }

  // The lights nearest the camera win; quality.pixelLights 0 switches them off.
  int maxPoints = std::clamp(quality.pixelLights, 0, kMaxPointLights);
  std::sort(points.begin(), points.end(), [&](Light* a, Light* b) {
    // Nearness is measured to the edge of a light's range: one 30 m away with range 25 scores 5
    // and goes before one 10 m away with range 2, which scores 8.
    return glm::length(a->transform().position() - f.cameraPosition) - a->range <
           glm::length(b->transform().position() - f.cameraPosition) - b->range;
  });
  for (int i = 0; i < int(points.size()) && i < maxPoints; ++i) {
    Light* l = points[i];
    PointLightData p{l->transform().position(), l->range,
                     glm::vec3(toVec(l->color)) * l->intensity};
    // spotAngle is the full cone, so half of it is the cutoff: 60 degrees gives cos 30, about
    // 0.866. Other angles leave the direction and cutoff at their defaults, as for a point light.
    if (l->spotAngle > 0.f && l->spotAngle < 180.f) {
      p.direction = glm::normalize(l->transform().forward());
      p.cosCutoff = std::cos(glm::radians(l->spotAngle * 0.5f));
    }
    f.pointLights.push_back(p);
  }

  Frustum view(f.viewProjection);
  Frustum shadowBox(f.lightViewProjection);
  Groups visible, casters;
  struct CasterBox {
    glm::mat4 model;
    glm::vec3 half;
  };
  std::vector<CasterBox> casterBoxes;
  std::vector<PlaneReceiver> planes;
  std::vector<Floor> floors;
  for (MeshRenderer* r : engine.findObjectsOfType<MeshRenderer>()) {
    if (!r->isActiveAndEnabled()) continue;
    glm::vec3 pos = r->transform().position();
    if (!finite(r->size) || !std::isfinite(r->cornerRadius) || !finite(pos)) {
      // A NaN would poison the mesh cache's ordering; the object is left out and named once.
      static std::set<std::uint64_t> reported;
      eng::Handle h = r->handle();
      // Index and generation together name one object, so a later object that reuses the slot is
      // still reported.
      if (reported.insert(std::uint64_t(h.index) << 32 | h.generation).second)
        eng::Log::error(
            "RENDER: \"" + r->gameObject().path() +
            "\" has a size, corner radius or position that is not a number; it is not drawn");
      continue;
    }
    bool scales = eng::primitiveScalesWithSize(r->primitive);
    MeshKey mk{r->primitive, r->meshParams()};
    // These shapes use one unit mesh and take their size from the model matrix, so boxes of any
    // size share a batch. The rest have their size built into the mesh.
    if (scales) mk.params.size = glm::vec3(1.f);
    if (scales && r->primitive != eng::Primitive::Cylinder &&
        r->primitive != eng::Primitive::Sphere)
      mk.params.segments = 0;  // box, plane and wedge ignore it; keep them in one batch
    mk.params.segments = std::clamp(mk.params.segments, 0, 128);
    if (r->primitive != eng::Primitive::RoundedBox) mk.params.cornerRadius = 0.f;

    glm::mat4 model = r->transform().localToWorld();
    // The smallest scale keeps a flat or zero-sized object's matrix invertible, as the normal
    // matrix and the floor's inverse below need.
    if (scales) model = glm::scale(model, glm::max(r->size, glm::vec3(1e-4f)));
    glm::vec3 half = scales ? glm::vec3(0.5f) : r->size * 0.5f;
    float maxScale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                               glm::length(glm::vec3(model[2]))});
    glm::vec3 center = glm::vec3(model[3]);
    // A loose bounding sphere, since the largest scale is applied to the whole diagonal: a 2 by 1
    // by 1 box gets 1.73 where 1.22 would do. It can keep too much but does not cut off a visible
    // part.
    float radius = glm::length(half) * maxScale;

    InstanceData d;
    d.model = model;
    // The inverse transpose keeps normals at right angles to their surfaces under uneven scaling.
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
    for (int c = 0; c < 3; ++c) d.normalCols[c] = nm[c];
    d.color = toVec(r->color);
    d.emissive =
        glm::vec4(r->emissive.r, r->emissive.g, r->emissive.b, r->receiveShadows ? 1.f : 0.f);
    d.uvTransform = {r->textureScale.x, r->textureScale.y, r->textureOffset.x, r->textureOffset.y};

    // Paint is filtered at its edges, so it blends; on anything but a plane it is plain colour.
    eng::TextureKind kind = r->texture;
    if (kind == eng::TextureKind::Paint && r->primitive != Primitive::Plane)
      kind = eng::TextureKind::None;
    bool transparent = r->color.a < 0.999f || kind == eng::TextureKind::Paint;
    BatchKey key{transparent,
                 {kind, kind == eng::TextureKind::Text ? r->text : std::string()},
                 mk,
                 {r->textColor.r, r->textColor.g, r->textColor.b, r->textColor.a}};
    // The text colour means nothing to other materials, so it is set to one value; otherwise it
    // would split their batches.
    if (r->texture != eng::TextureKind::Text)
      key.textColor = {0.f, 0.f, 0.f, 1.f};
    else
      key.texture.decalWidth = decalWidthFor(*r);
    if (view.intersectsSphere(center, radius)) {
      bool grounds = r->castShadows && !transparent && r->primitive != Primitive::Plane;
      visible[key].push_back({glm::length(center - f.cameraPosition), d, grounds});
      glm::vec3 up = glm::normalize(nm[1]);
      // Receivers may lean any way, but a floor for contact patches must be within about 8 degrees
      // of level (up.y above 0.99). Both are gathered only when in view, because an unseen plane
      // shows neither shadow nor contact.
      if (r->primitive == Primitive::Plane && r->receiveShadows && !transparent)
        planes.push_back({center, up});
      if (r->primitive == Primitive::Plane && !transparent && up.y > 0.99f)
        floors.push_back({glm::inverse(model), center.y});
    } else {
      ++f.culled;
    }
    // Tested apart from the view, because an object off screen can still throw its shadow into the
    // picture.
    if (f.shadows && r->castShadows && !transparent && r->primitive != eng::Primitive::Plane &&
        shadowBox.intersectsSphere(center, radius)) {
      // The depth pass ignores material, so casters batch by mesh alone. A shadow shows only
      // the outline, so curved shapes cast from coarser meshes: rounded boxes as plain boxes,
      // round ones at half their segments. That halves the vertex work of the pass.
      MeshKey cm = mk;
      InstanceData cd = d;
      if (r->primitive == Primitive::RoundedBox) {
        cm = MeshKey{Primitive::Box, {glm::vec3(1.f), 0.f, 0}};
        cd.model = glm::scale(r->transform().localToWorld(), glm::max(r->size, glm::vec3(1e-4f)));
      } else if (r->primitive == Primitive::Cylinder || r->primitive == Primitive::Sphere ||
                 r->primitive == Primitive::Capsule) {
        cm.params.segments = std::max(8, cm.params.segments / 2);
      }
      // Distance 0 for every caster makes the batch orders equal, so the stable sort leaves the
      // batches in key order.
      BatchKey ck{false, {}, cm, {0.f, 0.f, 0.f, 0.f}};
      casters[ck].push_back({0.f, cd});
      casterBoxes.push_back({model, half});
    }
  }
  const float shade = f.shadows ? kContactShade : kContactShadeUnshadowed;
  // Runs once the floors are complete and before flatten copies the instances; a ground value set
  // later would not reach the arrays.
  for (auto& [key, list] : visible) {
    if (key.mesh.primitive == Primitive::Plane || key.transparent) continue;
    // Must match the half size used in the walk above: unit meshes have their size in the matrix,
    // the others in the key's mesh parameters.
    glm::vec3 half = eng::primitiveScalesWithSize(key.mesh.primitive) ? glm::vec3(0.5f)
                                                                      : key.mesh.params.size * 0.5f;
    for (Sorted& item : list) {
      std::optional<Contact> c = contactWith(floors, item.data.model, half);
      if (!c) continue;
      item.data.ground = footShade(*c);
      // A patch for what stands broad on the floor; small parts (a hub, a plate) only darken.
      if (item.grounds && glm::length(c->axisU) * glm::length(c->axisV) > kContactMinArea)
        f.contacts.push_back(contactPatch(*c, shade));
    }
  }
  // The broadest first: where patches overlap, the first one over a pixel is the one drawn.
  std::stable_sort(f.contacts.begin(), f.contacts.end(), [](const auto& a, const auto& b) {
    return glm::length(a.axisU) * glm::length(a.axisV) >
           glm::length(b.axisU) * glm::length(b.axisV);
  });
  flatten(visible, f.instances, f.batches);
  flatten(casters, f.shadowInstances, f.shadowBatches);
  if (f.shadows && !planes.empty()) {
    // The filter taps reach a texel out and the normal offset another one and a half.
    const float margin = 3.f * f.shadowTexelWorld + 0.05f;
    std::vector<ShadowFootprint> footprints;
    for (const CasterBox& c : casterBoxes)
      if (auto fp = footprint(c.model, c.half, f.sunDirection, margin, planes))
        footprints.push_back(*fp);
    // Rounded up so a partly filled tile at the edge counts: with 64-pixel tiles, 130 pixels would
    // need 3.
    f.tilesX = (std::max(width, 1) + kRegionTilePixels - 1) / kRegionTilePixels;
    f.tilesY = (std::max(height, 1) + kRegionTilePixels - 1) / kRegionTilePixels;
    f.planeRegions = shadowRegions(f.viewProjection, footprints, f.tilesX, f.tilesY);
  }
  return f;
}

}  // namespace render
