#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <map>
#include <tuple>

#include "platform/mesh.h"

using eng::MeshData;
using eng::MeshParams;
using eng::Primitive;

namespace {

// Vertices are split per face (for normals and uvs), so edges are matched on welded positions.
using Key = std::tuple<long, long, long>;
Key weld(glm::vec3 p) {
  return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

// Each directed edge must be matched by exactly one edge running the other way: the surface is
// closed and consistently wound.
int unmatchedEdges(const MeshData& m) {
  std::map<std::pair<Key, Key>, int> edges;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      Key a = weld(m.vertices[m.indices[t + e]].position);
      Key b = weld(m.vertices[m.indices[t + (e + 1) % 3]].position);
      ++edges[{a, b}];
    }
  }
  int bad = 0;
  for (auto& [edge, count] : edges) {
    auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) ++bad;
  }
  return bad;
}

// Divergence theorem: with outward winding the signed volume is positive and equals the solid's.
float signedVolume(const MeshData& m) {
  double v = 0.0;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    glm::vec3 a = m.vertices[m.indices[t]].position;
    glm::vec3 b = m.vertices[m.indices[t + 1]].position;
    glm::vec3 c = m.vertices[m.indices[t + 2]].position;
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return float(v);
}

struct SolidCase {
  const char* name;
  Primitive kind;
  MeshParams params;
  float volume;     ///< exact volume of the ideal solid
  float tolerance;  ///< relative, for the faceting of round shapes
};

constexpr float kPi = 3.14159265f;

const SolidCase kSolids[] = {
    {"box", Primitive::Box, {{2.f, 1.f, 3.f}}, 6.f, 1e-4f},
    {"wedge", Primitive::Wedge, {{2.f, 1.f, 4.f}}, 4.f, 1e-4f},
    {"cylinder", Primitive::Cylinder, {{2.f, 3.f, 2.f}, 0.f, 32}, kPi * 3.f, 0.02f},
    {"sphere", Primitive::Sphere, {{2.f, 2.f, 2.f}, 0.f, 32}, 4.f / 3.f * kPi, 0.03f},
    {"capsule",
     Primitive::Capsule,
     {{1.f, 3.f, 1.f}, 0.f, 32},
     kPi * 0.25f * 2.f + 4.f / 3.f * kPi * 0.125f,
     0.03f},
    {"rounded box",
     Primitive::RoundedBox,
     {{2.f, 1.f, 1.f}, 0.2f, 16},
     // Core box, its faces pushed out by r, quarter-cylinder edges and the corner sphere.
     1.6f * 0.6f * 0.6f + 2.f * 0.2f * (1.6f * 0.6f * 2.f + 0.36f) + kPi * 0.04f * 2.8f +
         4.f / 3.f * kPi * 0.008f,
     0.01f},
    {"rounded box with radius over half size",
     Primitive::RoundedBox,
     {{1.f, 1.f, 1.f}, 5.f, 32},
     4.f / 3.f * kPi * 0.125f,
     0.03f},
};

TEST(PrimitiveMesh, SolidsAreClosedOutwardAndHaveTheirVolume) {
  for (const SolidCase& c : kSolids) {
    SCOPED_TRACE(c.name);
    MeshData m = eng::primitiveMesh(c.kind, c.params);
    ASSERT_GT(m.triangleCount(), 0u);
    EXPECT_EQ(m.indices.size() % 3, 0u);
    EXPECT_EQ(unmatchedEdges(m), 0);
    EXPECT_NEAR(signedVolume(m), c.volume, c.volume * c.tolerance);
  }
}

TEST(PrimitiveMesh, EveryPrimitiveFillsItsBoundsWithUnitOutwardNormals) {
  const glm::vec3 size{1.5f, 2.5f, 1.f};
  for (Primitive kind : {Primitive::Box, Primitive::Plane, Primitive::Cylinder, Primitive::Sphere,
                         Primitive::Capsule, Primitive::Wedge, Primitive::RoundedBox}) {
    SCOPED_TRACE(std::string(eng::primitiveName(kind)));
    MeshData m = eng::primitiveMesh(kind, {size, 0.3f, 24});
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (auto& v : m.vertices) {
      EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-4f);
      EXPECT_GE(v.uv.x, -1e-4f);
      EXPECT_LE(v.uv.x, 1.f + 1e-4f);
      EXPECT_GE(v.uv.y, -1e-4f);
      EXPECT_LE(v.uv.y, 1.f + 1e-4f);
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    for (auto i : m.indices) ASSERT_LT(i, m.vertices.size());
    glm::vec3 expectHi =
        kind == Primitive::Plane ? glm::vec3(size.x, 0.f, size.z) * 0.5f : size * 0.5f;
    // Round shapes meet their bounds only at vertices on the axes, which the segment counts hit.
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(hi[a], expectHi[a], 1e-3f) << "axis " << a;
      EXPECT_NEAR(lo[a], -expectHi[a], 1e-3f) << "axis " << a;
    }
    // Each face's normal agrees with the winding (cross(b - a, c - a) points outwards).
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
      auto& a = m.vertices[m.indices[t]];
      auto& b = m.vertices[m.indices[t + 1]];
      auto& c = m.vertices[m.indices[t + 2]];
      glm::vec3 fn = glm::cross(b.position - a.position, c.position - a.position);
      ASSERT_GT(glm::dot(fn, a.normal + b.normal + c.normal), 0.f) << "triangle " << t / 3;
    }
  }
}

TEST(PrimitiveMesh, CountsFollowTheSegmentCount) {
  EXPECT_EQ(eng::primitiveMesh(Primitive::Box).triangleCount(), 12u);
  EXPECT_EQ(eng::primitiveMesh(Primitive::Plane).triangleCount(), 2u);
  EXPECT_EQ(eng::primitiveMesh(Primitive::Wedge).triangleCount(), 8u);
  // Side quads plus two fans.
  EXPECT_EQ(eng::primitiveMesh(Primitive::Cylinder, {{1, 1, 1}, 0, 12}).triangleCount(), 12u * 4u);
  // Out-of-range segment counts are clamped instead of producing nothing or exploding.
  EXPECT_EQ(eng::primitiveMesh(Primitive::Cylinder, {{1, 1, 1}, 0, 0}).triangleCount(), 3u * 4u);
  EXPECT_EQ(eng::primitiveMesh(Primitive::Cylinder, {{1, 1, 1}, 0, 100000}).triangleCount(),
            128u * 4u);
  // Sphere: slices * (stacks - 2) quads plus two pole fans of slices triangles.
  EXPECT_EQ(eng::primitiveMesh(Primitive::Sphere, {{1, 1, 1}, 0, 16}).triangleCount(),
            16u * 6u * 2u + 32u);
}

TEST(PrimitiveMesh, DegenerateSizeStillGivesAValidMesh) {
  MeshData m = eng::primitiveMesh(Primitive::Box, {{0.f, -1.f, 2.f}});
  ASSERT_EQ(m.triangleCount(), 12u);
  for (auto& v : m.vertices) EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.normal.x));
}

TEST(PrimitiveMesh, NamesRoundTripAndUnknownNamesAreRejected) {
  for (Primitive kind : {Primitive::Box, Primitive::Plane, Primitive::Cylinder, Primitive::Sphere,
                         Primitive::Capsule, Primitive::Wedge, Primitive::RoundedBox})
    EXPECT_EQ(eng::primitiveFromName(eng::primitiveName(kind)), kind);
  EXPECT_EQ(eng::primitiveFromName("ramp"), Primitive::Wedge);
  EXPECT_FALSE(eng::primitiveFromName("Box").has_value());
  EXPECT_FALSE(eng::primitiveFromName("").has_value());
}

}  // namespace
