/// Lattice value noise for procedural images and shapes: the same numbers for the same arguments
/// on every machine, periodic so that what is made from it tiles (or closes round a circle).
#pragma once

#include <cmath>
#include <cstdint>

namespace render::noise {

inline std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

/// 0 to 1 (below 1) for a lattice point.
inline float hash01(int x, int y, std::uint32_t seed) {
  return float(hash(std::uint32_t(x), std::uint32_t(y), seed) & 0xFFFFFF) / float(0x1000000);
}

/// Smooth value noise in 0..1 on a lattice that repeats every periodX by periodY cells.
inline float value(float x, float y, int periodX, int periodY, std::uint32_t seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - float(ix), fy = y - float(iy);
  auto wx = [periodX](int v) { return ((v % periodX) + periodX) % periodX; };
  auto wy = [periodY](int v) { return ((v % periodY) + periodY) % periodY; };
  float a = hash01(wx(ix), wy(iy), seed), b = hash01(wx(ix + 1), wy(iy), seed);
  float c = hash01(wx(ix), wy(iy + 1), seed), d = hash01(wx(ix + 1), wy(iy + 1), seed);
  fx = fx * fx * (3.f - 2.f * fx);
  fy = fy * fy * (3.f - 2.f * fy);
  return (a + (b - a) * fx) * (1.f - fy) + (c + (d - c) * fx) * fy;
}

/// Fractal noise in 0..1 at u, v in 0..1, repeating once over that square: `octaves` layers, the
/// first of basePeriod cells, each of twice the cells and half the weight of the one before.
inline float fbm(float u, float v, int basePeriod, int octaves, std::uint32_t seed) {
  float sum = 0.f, amp = 0.5f, norm = 0.f;
  int period = basePeriod;
  for (int o = 0; o < octaves; ++o) {
    sum +=
        amp * value(u * float(period), v * float(period), period, period, seed + std::uint32_t(o));
    norm += amp;
    amp *= 0.5f;
    period *= 2;
  }
  return sum / norm;
}

}  // namespace render::noise
