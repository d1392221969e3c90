// The sky's mesh and colours, built without GL: what a camera sees in each direction and how
// the skyline stands on the horizon.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "render/sky.h"

using render::SkyParams;
using render::SkyVertex;

namespace {

constexpr float kDeg = 3.14159265f / 180.f;

glm::vec3 direction(float azimuthDeg, float elevationDeg) {
  float a = azimuthDeg * kDeg, e = elevationDeg * kDeg;
  return {std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
}

SkyParams sunny() {
  SkyParams p;
  p.toSun = direction(145.f, 40.f);
  p.sunColor = {1.1f, 1.05f, 0.97f};
  return p;
}

float distance(glm::vec3 a, glm::vec3 b) {
  return glm::length(a - b);
}

// Whether a ray from the camera along `dir` passes through one of the mesh's triangles (in
// triangle index order from `first` to `last`), which is what the sky program draws there.
bool covered(const render::SkyMesh& m, glm::vec3 dir, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i + 2 < last; i += 3) {
    glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
              c = m.vertices[m.indices[i + 2]].position;
    glm::vec3 n = glm::cross(b - a, c - a);
    float den = glm::dot(n, dir);
    if (std::abs(den) < 1e-9f) continue;
    float t = glm::dot(n, a) / den;
    if (t <= 0.f) continue;
    glm::vec3 p = dir * t;
    auto side = [&](glm::vec3 u, glm::vec3 v) { return glm::dot(glm::cross(v - u, p - u), n); };
    if (side(a, b) >= 0.f && side(b, c) >= 0.f && side(c, a) >= 0.f) return true;
    if (side(a, b) <= 0.f && side(b, c) <= 0.f && side(c, a) <= 0.f) return true;
  }
  return false;
}

TEST(Sky, ColourRunsFromTheHorizonToTheZenithWithTheSunsGlow) {
  SkyParams noSun = sunny();
  noSun.sunColor = glm::vec3(0.f);
  EXPECT_LT(distance(render::skyColor(noSun, direction(0, 90)), noSun.zenith), 0.01f) << "overhead";
  EXPECT_LT(distance(render::skyColor(noSun, direction(0, 0.5f)), noSun.horizon), 0.12f)
      << "hazy horizon";
  // Up the sky, every step is nearer the zenith's colour.
  float last = 1e9f;
  for (float e : {2.f, 10.f, 25.f, 50.f, 80.f}) {
    float d = distance(render::skyColor(noSun, direction(-35.f, e)), noSun.zenith);
    EXPECT_LT(d, last) << e << " degrees";
    last = d;
  }
  SkyParams p = sunny();
  glm::vec3 sun = render::skyColor(p, p.toSun);
  glm::vec3 beside = render::skyColor(p, direction(145.f, 52.f));
  glm::vec3 away = render::skyColor(p, direction(-35.f, 40.f));
  EXPECT_GT(sun.b, 0.95f) << "the disc is white-hot";
  EXPECT_GT(beside.r + beside.g + beside.b, away.r + away.g + away.b + 0.1f) << "glow round it";
  EXPECT_LT(distance(render::skyColor(noSun, p.toSun), render::skyColor(noSun, direction(145, 52))),
            0.1f)
      << "no sun, no disc or glow";
}

// The dome is drawn from 7 degrees up; the haze below it is the clear colour, the horizon's, so
// no pixel there is shaded for nothing. A hole in the dome would show the clear colour in the sky.
TEST(Sky, TheDomeCoversEveryDirectionFromItsFootAndTheHazeBelowIsTheHorizon) {
  SkyParams p = sunny();
  p.skyline = eng::Skyline::None;
  render::SkyMesh m = render::buildSkyMesh(p);
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  SkyParams noSun = p;
  noSun.sunColor = glm::vec3(0.f);
  for (float az = 0.f; az < 360.f; az += 37.f) {
    for (float e : {7.5f, 12.f, 33.f, 61.f, 89.f}) {
      SCOPED_TRACE(testing::Message() << az << " / " << e);
      EXPECT_TRUE(covered(m, direction(az, e), 0, m.indices.size()));
    }
    for (float e : {0.3f, 3.f, 6.5f}) {
      SCOPED_TRACE(testing::Message() << az << " / " << e);
      EXPECT_FALSE(covered(m, direction(az, e), 0, m.indices.size()));
      EXPECT_LT(distance(render::skyColor(noSun, direction(az, e)), p.horizon), 1e-4f);
    }
  }
  EXPECT_FALSE(covered(m, direction(20.f, -30.f), 0, m.indices.size()))
      << "the lower half is the ground's (or the clear colour's), not shaded for nothing";
}

TEST(Sky, CloudsFadeBeforeTheHorizonAndSkylinesAreCloudless) {
  SkyParams p = sunny();
  p.skyline = eng::Skyline::None;
  render::SkyMesh m = render::buildSkyMesh(p);
  for (const SkyVertex& v : m.vertices) {
    float elevation = std::asin(glm::normalize(v.position).y) / kDeg;
    if (elevation < 3.f) {
      EXPECT_EQ(v.cloud.a, 0.f) << elevation;
    } else if (elevation > 4.f) {
      // High up the points lie on the flat cloud layer a unit above, so its uv is exact there.
      EXPECT_NEAR(v.position.y, 1.f, 1e-4f);
      if (elevation > 30.f) {
        EXPECT_GT(v.cloud.a, 0.9f) << elevation;
      }
    }
  }
}

TEST(Sky, SkylinesStandOnTheHorizonAllRoundAndTheTownRisesAboveTheHills) {
  struct Case {
    eng::Skyline skyline;
    float minTop, maxTop;  // highest point, degrees
  };
  const Case cases[] = {{eng::Skyline::None, 0.f, 0.f},
                        {eng::Skyline::Hills, 2.5f, 4.f},
                        {eng::Skyline::Town, 3.5f, 6.f}};
  SkyParams p = sunny();
  p.skyline = eng::Skyline::None;
  const std::size_t domeIndices = render::buildSkyMesh(p).indices.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.skyline));
    p.skyline = c.skyline;
    render::SkyMesh m = render::buildSkyMesh(p);
    EXPECT_EQ(m.indices.size() > domeIndices, c.skyline != eng::Skyline::None);
    float top = 0.f;
    for (std::size_t i = domeIndices; i < m.indices.size(); ++i) {
      const SkyVertex& v = m.vertices[m.indices[i]];
      top = std::max(top, std::asin(glm::normalize(v.position).y) / kDeg);
      EXPECT_EQ(v.cloud.a, 0.f);
    }
    EXPECT_GE(top, c.minTop);
    EXPECT_LE(top, c.maxTop);
    if (c.skyline == eng::Skyline::None) continue;
    for (float az = 0.f; az < 360.f; az += 11.f)
      EXPECT_TRUE(covered(m, direction(az, 0.2f), domeIndices, m.indices.size())) << az;
  }
}

}  // namespace
