#include "render/sky.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "render/noise.h"

namespace render {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.f;
// The dome starts this high: below it the haze is the horizon's colour alone, which the camera's
// clear colour gives for nothing, where a software rasteriser would shade every pixel. Its
// points lie on the flat cloud layer one unit above the camera, where the clouds' coordinates
// interpolate exactly.
const float kDomeFrom = std::sin(7.f * kDeg);
constexpr float kCloudTexture = 0.3f;  // cloud texture repeats per unit of the layer
constexpr int kAround = 36;            // dome columns
constexpr int kSkylineColumns = 160;
// The skyline reaches this far below the horizon, behind any ground's far edge.
constexpr float kFoot = -4.f * kDeg;

glm::vec3 mix(glm::vec3 a, glm::vec3 b, float t) {
  return a + (b - a) * t;
}
float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

// Azimuth clockwise from +z (ahead) towards +x (right), elevation up from the horizon.
glm::vec3 direction(float azimuth, float elevation) {
  float c = std::cos(elevation);
  return {c * std::sin(azimuth), std::sin(elevation), c * std::cos(azimuth)};
}

// The sun's colour at a brightness of at most 1, so a dim sun still tints its glow.
glm::vec3 sunTint(const SkyParams& p) {
  float m = std::max({p.sunColor.r, p.sunColor.g, p.sunColor.b});
  return m > 1e-4f ? p.sunColor / m : glm::vec3(0.f);
}

struct Builder {
  const SkyParams& p;
  SkyMesh mesh;

  std::uint32_t sky(glm::vec3 dir) {
    glm::vec3 d = glm::normalize(dir);
    float y = std::max(d.y, kDomeFrom);
    glm::vec3 lit = mix(glm::vec3(0.97f), p.horizon, 0.12f);
    float g = std::max(glm::dot(d, p.toSun), 0.f);
    lit += sunTint(p) * (0.22f * std::pow(g, 6.f));
    // Far clouds take the haze's colour, then fade out before the horizon.
    lit = mix(p.horizon, lit, smooth(kDomeFrom, 0.45f, d.y));
    glm::vec4 cloud(glm::min(lit, glm::vec3(1.f)), smooth(kDomeFrom, 0.32f, d.y));
    glm::vec3 position = d.y >= kDomeFrom ? d / d.y : d;
    mesh.vertices.push_back(
        {position, skyColor(p, d), cloud, glm::vec2(d.x, d.z) / y * kCloudTexture});
    return std::uint32_t(mesh.vertices.size() - 1);
  }
  // A flat-coloured point of the skyline, cloudless.
  std::uint32_t solid(glm::vec3 dir, glm::vec3 color) {
    mesh.vertices.push_back({glm::normalize(dir), color, glm::vec4(0.f), glm::vec2(0.f)});
    return std::uint32_t(mesh.vertices.size() - 1);
  }
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
  }
  // Rings of `columns` + 1 vertices each (the last repeats the first), joined into a band.
  void band(std::uint32_t lower, std::uint32_t upper, int columns) {
    for (int i = 0; i < columns; ++i) quad(lower + i, lower + i + 1, upper + i + 1, upper + i);
  }

  void dome() {
    const float rings[] = {7, 10, 14, 19, 25, 32, 40, 49, 59, 70, 80, 90};
    std::uint32_t previous = 0;
    for (std::size_t r = 0; r < std::size(rings); ++r) {
      std::uint32_t first = std::uint32_t(mesh.vertices.size());
      for (int i = 0; i <= kAround; ++i)
        sky(direction(float(i) / kAround * 2.f * kPi, rings[r] * kDeg));
      if (r > 0) band(previous, first, kAround);
      previous = first;
    }
  }

  // Rings round the sun, finer than the dome, so that its disc and glow keep their shape.
  void sun() {
    if (sunTint(p) == glm::vec3(0.f) || p.toSun.y < -0.1f) return;
    glm::vec3 s = glm::normalize(p.toSun);
    glm::vec3 t1 = glm::normalize(
        glm::cross(s, std::abs(s.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0)));
    glm::vec3 t2 = glm::cross(s, t1);
    constexpr int kSegments = 32;
    const float radii[] = {0.f, 0.7f, 1.05f, 1.6f, 4.f, 9.f, 18.f};
    std::uint32_t previous = 0;
    for (std::size_t r = 0; r < std::size(radii); ++r) {
      std::uint32_t first = std::uint32_t(mesh.vertices.size());
      float a = radii[r] * kDeg;
      for (int i = 0; i <= kSegments; ++i) {
        float phi = float(i) / kSegments * 2.f * kPi;
        sky(s * std::cos(a) + (t1 * std::cos(phi) + t2 * std::sin(phi)) * std::sin(a));
      }
      if (r > 0) band(previous, first, kSegments);
      previous = first;
    }
  }

  // One layer of the skyline: a column every 2.25 degrees from below the horizon to `top`, its
  // colour hazier towards the foot.
  template <class Top>
  void ridge(glm::vec3 color, Top top) {
    std::uint32_t foot = std::uint32_t(mesh.vertices.size());
    for (int i = 0; i <= kSkylineColumns; ++i)
      solid(direction(float(i) / kSkylineColumns * 2.f * kPi, kFoot), p.horizon);
    std::uint32_t middle = std::uint32_t(mesh.vertices.size());
    for (int i = 0; i <= kSkylineColumns; ++i)
      solid(direction(float(i) / kSkylineColumns * 2.f * kPi, 0.f), mix(color, p.horizon, 0.5f));
    std::uint32_t crest = std::uint32_t(mesh.vertices.size());
    for (int i = 0; i <= kSkylineColumns; ++i) {
      float t = float(i % kSkylineColumns) / kSkylineColumns;
      solid(direction(t * 2.f * kPi, top(t) * kDeg), color);
    }
    band(foot, middle, kSkylineColumns);
    band(middle, crest, kSkylineColumns);
  }

  // Rolling ground in degrees above the horizon at t (0..1 round the circle).
  static float rolling(float t, int period, std::uint32_t seed) {
    float a = noise::value(t * float(period), 0.f, period, 1, seed);
    float b = noise::value(t * float(period * 3), 0.5f, period * 3, 1, seed + 1);
    return a * 0.75f + b * 0.25f;
  }
  // The town stands in two sectors (t from 0.08 to 0.28 and 0.55 to 0.62).
  static float townWeight(float t) {
    return std::max(smooth(0.06f, 0.09f, t) * (1.f - smooth(0.27f, 0.3f, t)),
                    smooth(0.54f, 0.56f, t) * (1.f - smooth(0.61f, 0.63f, t)));
  }

  void town(glm::vec3 base) {
    float t = 0.f;
    int k = 0;
    while (t < 1.f) {
      float w = 0.0016f + 0.004f * noise::hash01(k, 0, 71);
      float weight = townWeight(t + w * 0.5f);
      if (weight > 0.5f) {
        float h = 1.1f + 1.7f * noise::hash01(k, 1, 72);
        if (noise::hash01(k, 2, 73) > 0.88f) h += 1.4f;  // a tower now and then
        glm::vec3 c = mix(base, p.horizon, 0.38f + 0.16f * noise::hash01(k, 3, 74));
        float a0 = t * 2.f * kPi, a1 = (t + w) * 2.f * kPi;
        auto f0 = solid(direction(a0, kFoot), p.horizon);
        auto f1 = solid(direction(a1, kFoot), p.horizon);
        auto t1 = solid(direction(a1, h * kDeg), c);
        auto t0 = solid(direction(a0, h * kDeg), c);
        quad(f0, f1, t1, t0);
      }
      t += w * (0.7f + 0.5f * noise::hash01(k, 4, 75));  // neighbours overlap a little
      ++k;
    }
  }

  void skyline() {
    if (p.skyline == eng::Skyline::None) return;
    const bool town = p.skyline == eng::Skyline::Town;
    glm::vec3 far = mix(p.horizon, glm::vec3(0.34f, 0.42f, 0.54f), 0.5f);
    ridge(far, [](float t) { return 0.8f + 2.6f * rolling(t, 9, 61); });
    if (town) this->town(glm::vec3(0.36f, 0.4f, 0.48f));
    glm::vec3 near = mix(p.horizon, glm::vec3(0.24f, 0.36f, 0.2f), 0.72f);
    ridge(near, [town](float t) {
      float h = 0.3f + 1.5f * rolling(t, 14, 81);
      return town ? h - (h - 0.25f) * townWeight(t) : h;
    });
  }
};

}  // namespace

glm::vec3 skyColor(const SkyParams& p, glm::vec3 dir) {
  glm::vec3 d = glm::normalize(dir);
  // Haze up to where the dome starts, then the gradient to the zenith.
  float rise = std::max(d.y - kDomeFrom, 0.f) / (1.f - kDomeFrom);
  glm::vec3 c = mix(p.horizon, p.zenith, std::pow(rise, 0.55f));
  glm::vec3 tint = sunTint(p);
  if (tint != glm::vec3(0.f)) {
    float g = std::max(glm::dot(d, glm::normalize(p.toSun)), 0.f);
    float above = smooth(-0.08f, 0.02f, d.y);
    c += tint * (above * (0.16f * std::pow(g, 4.f) + 0.32f * std::pow(g, 60.f)));
    if (g > std::cos(0.9f * kDeg)) c = glm::mix(tint, glm::vec3(1.f), 0.75f) * 1.2f;
  }
  return glm::min(c, glm::vec3(1.f));
}

SkyMesh buildSkyMesh(const SkyParams& p) {
  Builder b{p, {}};
  b.dome();
  b.sun();
  b.skyline();
  return std::move(b.mesh);
}

}  // namespace render
