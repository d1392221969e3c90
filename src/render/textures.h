/// Procedural textures, generated on the CPU as RGBA8 images (no GL needed, so tests run without
/// a display). Every image tiles seamlessly and is the same for the same arguments.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace render {

/// Rows run top to bottom, 4 bytes (RGBA) per pixel.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  bool empty() const { return width <= 0 || height <= 0; }
  const std::uint8_t* pixel(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

/// The texture of `kind` at `size` x `size` pixels (a power of two; others are rounded up).
/// TextureKind::None and Paint give a single white pixel. Text uses generateTextDecal instead.
Image generateTexture(eng::TextureKind kind, int size = 256);

/// The sky's cloud layer at `size` x `size` (a power of two, as above), tiling: alpha is the
/// clouds' density (0 to 1, a threshold picks the cover), red their shading (lit tops bright,
/// thick and far-side parts darker); green and blue repeat red.
Image generateClouds(int size = 512);

/// `text` in white on a transparent image (alpha carries the glyph coverage), bold DejaVu Sans,
/// centred and shrunk to fit. `width` 0 picks a power of two that fits the text (up to 1024);
/// otherwise the image is exactly that wide, so that it matches the face it is put on. Empty
/// when the font is missing (one error line).
Image generateTextDecal(std::string_view text, int height = 128, int width = 0);

/// Half the size in each direction (never below 1), averaging 2x2 blocks.
Image halve(const Image& image);

}  // namespace render
