/// RGBA colour with components from 0 to 1.
#pragma once

namespace eng {

struct Color {
  float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
  bool operator==(const Color&) const = default;

  static constexpr Color white() { return {1.f, 1.f, 1.f, 1.f}; }
  static constexpr Color black() { return {0.f, 0.f, 0.f, 1.f}; }
  static constexpr Color green() { return {0.f, 1.f, 0.f, 1.f}; }
  static constexpr Color red() { return {1.f, 0.f, 0.f, 1.f}; }
  static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1.f}; }
  /// The engine's named yellow.
  static constexpr Color yellow() { return {1.f, 235.f / 255.f, 4.f / 255.f, 1.f}; }
};

}  // namespace eng
