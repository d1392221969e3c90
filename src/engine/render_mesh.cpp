#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/mesh.h"

namespace eng {
namespace {

constexpr float kPi = glm::pi<float>();

struct Builder {
  MeshData mesh;

  std::uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    mesh.vertices.push_back({p, glm::normalize(n), uv});
    return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
  }

  // The winding is chosen from the geometry, so generators need not track orientation: the
  // vertex normals point out of the solid, and the face normal is made to agree with them.
  // Zero-area triangles (poles, collapsed corner strips) are dropped.
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& v = mesh.vertices;
    glm::vec3 cr = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
    float area2 = glm::length(cr);
    if (area2 < 1e-12f) return;
    glm::vec3 n = v[a].normal + v[b].normal + v[c].normal;
    if (glm::dot(cr, n) < 0.f) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }

  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

  // A flat rectangle facing `n`. `up` is the face's texture-up direction; right is cross(n, up),
  // which is what a viewer facing the quad sees as right in the engine's left-handed world, so
  // textures are not mirrored.
  void flatQuad(glm::vec3 center, glm::vec3 n, glm::vec3 up, float halfRight, float halfUp) {
    glm::vec3 right = glm::cross(n, up) * halfRight;
    glm::vec3 u = up * halfUp;
    auto a = vertex(center - right - u, n, {0.f, 0.f});
    auto b = vertex(center + right - u, n, {1.f, 0.f});
    auto c = vertex(center + right + u, n, {1.f, 1.f});
    auto d = vertex(center - right + u, n, {0.f, 1.f});
    quad(a, b, c, d);
  }
};

struct Face {
  glm::vec3 n, up;
};
constexpr std::array<Face, 6> kBoxFaces = {{
    {{1, 0, 0}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 1, 0}},
    {{0, 0, 1}, {0, 1, 0}},
    {{0, 0, -1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}},
    {{0, -1, 0}, {0, 0, -1}},
}};

float along(glm::vec3 v, glm::vec3 axis) {
  return std::abs(glm::dot(v, axis));
}

void box(Builder& b, glm::vec3 h) {
  for (const Face& f : kBoxFaces) {
    glm::vec3 right = glm::cross(f.n, f.up);
    b.flatQuad(f.n * along(h, f.n), f.n, f.up, along(h, right), along(h, f.up));
  }
}

void plane(Builder& b, glm::vec3 h) {
  b.flatQuad({0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}, h.x, h.z);
}

void wedge(Builder& b, glm::vec3 h) {
  b.flatQuad({0.f, -h.y, 0.f}, {0.f, -1.f, 0.f}, {0.f, 0.f, -1.f}, h.x, h.z);
  b.flatQuad({0.f, 0.f, h.z}, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, h.x, h.y);
  // The slope, from the bottom front edge up to the top back edge.
  glm::vec3 n = glm::normalize(glm::vec3(0.f, h.z, -h.y));
  auto s0 = b.vertex({-h.x, -h.y, -h.z}, n, {1.f, 0.f});
  auto s1 = b.vertex({h.x, -h.y, -h.z}, n, {0.f, 0.f});
  auto s2 = b.vertex({h.x, h.y, h.z}, n, {0.f, 1.f});
  auto s3 = b.vertex({-h.x, h.y, h.z}, n, {1.f, 1.f});
  b.quad(s0, s1, s2, s3);
  for (float sx : {-1.f, 1.f}) {
    glm::vec3 sn{sx, 0.f, 0.f};
    float uFront = sx > 0 ? 0.f : 1.f;
    auto a = b.vertex({sx * h.x, -h.y, -h.z}, sn, {uFront, 0.f});
    auto c = b.vertex({sx * h.x, -h.y, h.z}, sn, {1.f - uFront, 0.f});
    auto d = b.vertex({sx * h.x, h.y, h.z}, sn, {1.f - uFront, 1.f});
    b.triangle(a, c, d);
  }
}

void cylinder(Builder& b, glm::vec3 h, int seg) {
  std::uint32_t base = 0;
  for (int i = 0; i <= seg; ++i) {
    float t = float(i) / float(seg);
    float a = t * 2.f * kPi;
    float c = std::cos(a), s = std::sin(a);
    glm::vec3 n{c / h.x, 0.f, s / h.z};
    auto lo = b.vertex({h.x * c, -h.y, h.z * s}, n, {1.f - t, 0.f});
    b.vertex({h.x * c, h.y, h.z * s}, n, {1.f - t, 1.f});
    if (i == 0) base = lo;
  }
  for (int i = 0; i < seg; ++i) {
    std::uint32_t l0 = base + 2 * i, u0 = l0 + 1, l1 = l0 + 2, u1 = l0 + 3;
    b.quad(l0, l1, u1, u0);
  }
  for (float sy : {-1.f, 1.f}) {
    glm::vec3 n{0.f, sy, 0.f};
    auto center = b.vertex({0.f, sy * h.y, 0.f}, n, {0.5f, 0.5f});
    std::uint32_t first = 0;
    for (int i = 0; i <= seg; ++i) {
      float a = float(i) / float(seg) * 2.f * kPi;
      float c = std::cos(a), s = std::sin(a);
      auto v = b.vertex({h.x * c, sy * h.y, h.z * s}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * s * sy});
      if (i == 0) first = v;
    }
    for (int i = 0; i < seg; ++i) b.triangle(center, first + i, first + i + 1);
  }
}

// A latitude-longitude ellipsoid of radii r. With `stretch` > 0 the upper half moves up and the
// lower half down by it, which makes a capsule whose straight part is 2 * stretch long.
void sphere(Builder& b, glm::vec3 r, int seg, float stretch) {
  int slices = seg;
  int stacks = std::max(2, seg / 2);
  if (stretch > 0.f && stacks % 2) ++stacks;
  auto ring = [&](int j, float yOffset) {
    float v = float(j) / float(stacks);
    float phi = v * kPi;  // 0 at the bottom pole
    float sy = -std::cos(phi), sr = std::sin(phi);
    if (j == 0 || j == stacks) sy = j == 0 ? -1.f : 1.f, sr = 0.f;  // exact poles weld cleanly
    std::uint32_t first = 0;
    for (int i = 0; i <= slices; ++i) {
      float u = float(i) / float(slices);
      float a = u * 2.f * kPi;
      glm::vec3 unit{sr * std::cos(a), sy, sr * std::sin(a)};
      glm::vec3 p = unit * r + glm::vec3(0.f, yOffset, 0.f);
      glm::vec3 n = unit / r;
      // The vertical uv spans the whole height so a capsule's texture is not squeezed.
      float totalH = 2.f * (r.y + stretch);
      float vv = totalH > 0.f ? (p.y + r.y + stretch) / totalH : v;
      auto id = b.vertex(p, n, {1.f - u, vv});
      if (i == 0) first = id;
    }
    return first;
  };
  std::vector<std::uint32_t> rings;
  for (int j = 0; j <= stacks; ++j) {
    if (stretch > 0.f && j == stacks / 2) {
      rings.push_back(ring(j, -stretch));
      rings.push_back(ring(j, stretch));
    } else {
      float off = stretch > 0.f ? (j < stacks / 2 ? -stretch : stretch) : 0.f;
      rings.push_back(ring(j, off));
    }
  }
  for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
    for (int i = 0; i < slices; ++i) {
      std::uint32_t a = rings[k] + i, c = rings[k] + i + 1;
      std::uint32_t d = rings[k + 1] + i, e = rings[k + 1] + i + 1;
      b.quad(a, c, e, d);
    }
  }
}

// Rounded box: each face is a grid whose outer rows bend round the edges. A grid coordinate g
// beyond the inner (core) box is pushed out along the direction from the core, so the surface is
// core + radius * direction, and both faces meeting at an edge compute identical edge vertices.
void roundedBox(Builder& b, glm::vec3 h, float radius, int seg) {
  float r = std::clamp(radius, 0.f, std::min({h.x, h.y, h.z}));
  glm::vec3 core = h - glm::vec3(r);
  // Each rounded edge gets segments / 8 steps: software GL pays per triangle, and a level holds
  // dozens of these.
  int k = std::max(1, seg / 8);
  auto samples = [&](float coreHalf) {
    std::vector<float> out;
    for (int j = k; j >= 0; --j)
      out.push_back(-(coreHalf + r * std::tan(kPi / 4.f * float(j) / float(k))));
    for (int j = 0; j <= k; ++j)
      out.push_back(coreHalf + r * std::tan(kPi / 4.f * float(j) / float(k)));
    return out;
  };
  for (const Face& f : kBoxFaces) {
    glm::vec3 right = glm::cross(f.n, f.up);
    float hr = along(h, right), hu = along(h, f.up), hn = along(h, f.n);
    auto su = samples(along(core, right));
    auto sv = samples(along(core, f.up));
    std::uint32_t first = static_cast<std::uint32_t>(b.mesh.vertices.size());
    for (float tv : sv) {
      for (float tu : su) {
        glm::vec3 g = f.n * hn + right * tu + f.up * tv;
        glm::vec3 c = glm::clamp(g, -core, core);
        glm::vec3 off = g - c;
        glm::vec3 dir = glm::length(off) > 0.f ? glm::normalize(off) : f.n;
        glm::vec3 p = c + dir * r;
        if (r == 0.f) p = g;
        b.vertex(p, dir, {0.5f + 0.5f * tu / hr, 0.5f + 0.5f * tv / hu});
      }
    }
    std::uint32_t cols = static_cast<std::uint32_t>(su.size());
    for (std::uint32_t y = 0; y + 1 < sv.size(); ++y)
      for (std::uint32_t x = 0; x + 1 < cols; ++x) {
        std::uint32_t a = first + y * cols + x;
        b.quad(a, a + 1, a + 1 + cols, a + cols);
      }
  }
}

}  // namespace

std::string_view primitiveName(Primitive p) {
  switch (p) {
    case Primitive::Box:
      return "box";
    case Primitive::Plane:
      return "plane";
    case Primitive::Cylinder:
      return "cylinder";
    case Primitive::Sphere:
      return "sphere";
    case Primitive::Capsule:
      return "capsule";
    case Primitive::Wedge:
      return "wedge";
    case Primitive::RoundedBox:
      return "roundedbox";
  }
  return "box";
}

std::optional<Primitive> primitiveFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, Primitive> kNames[] = {
      {"box", Primitive::Box},
      {"cube", Primitive::Box},
      {"plane", Primitive::Plane},
      {"cylinder", Primitive::Cylinder},
      {"sphere", Primitive::Sphere},
      {"capsule", Primitive::Capsule},
      {"wedge", Primitive::Wedge},
      {"ramp", Primitive::Wedge},
      {"roundedbox", Primitive::RoundedBox},
      {"rounded_box", Primitive::RoundedBox},
  };
  for (auto& [n, p] : kNames)
    if (n == name) return p;
  return std::nullopt;
}

bool primitiveScalesWithSize(Primitive kind) {
  return kind != Primitive::Capsule && kind != Primitive::RoundedBox;
}

MeshData primitiveMesh(Primitive kind, const MeshParams& params) {
  Builder b;
  glm::vec3 h = glm::max(params.size, glm::vec3(1e-4f)) * 0.5f;
  int seg = std::clamp(params.segments, 3, 128);
  switch (kind) {
    case Primitive::Box:
      box(b, h);
      break;
    case Primitive::Plane:
      plane(b, h);
      break;
    case Primitive::Wedge:
      wedge(b, h);
      break;
    case Primitive::Cylinder:
      cylinder(b, h, seg);
      break;
    case Primitive::Sphere:
      sphere(b, h, seg, 0.f);
      break;
    case Primitive::Capsule: {
      float r = std::min(h.x, h.z);
      float rr = std::min(r, h.y);
      sphere(b, {h.x * rr / r, rr, h.z * rr / r}, seg, h.y - rr);
      break;
    }
    case Primitive::RoundedBox:
      roundedBox(b, h, params.cornerRadius, seg);
      break;
  }
  return std::move(b.mesh);
}

}  // namespace eng
