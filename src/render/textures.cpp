/*
 * Computes RGBA images on the CPU: tiling surface patterns, text decals and half-size reductions.
 * generateTexture picks a function of u and v, fill() runs it at the centre of each texel, and
 * put() rounds the colour to bytes. The randomness comes from hash(), which depends on its
 * arguments alone, so there is no state to seed or share. Patterns tile because their noise
 * lattices and cell counts fit a whole number of times into 0..1; a changed constant must keep
 * that. Decals take another path: eng::font lays the text out and each glyph's coverage is stamped
 * into the alpha channel.
 */
#include "render/textures.h"

#include <algorithm>
#include <cmath>

#include "platform/host/render_font.h"

namespace render {
namespace {

// The seed selects an unrelated pattern over the same cells, which is why each use below passes
// its own number.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  // Multiplication binds tighter than ^, so each input is spread over the word before the three
  // are combined. Overflow is intended and well defined, as the type is unsigned.
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  // The shifts carry high bits down, which matters because hash01 keeps only the low 24.
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// A float holds 24 bits exactly, so the largest result is 0xFFFFFF / 0x1000000, and 1 is never
// reached.
float hash01(int x, int y, std::uint32_t seed) {
  return float(hash(std::uint32_t(x), std::uint32_t(y), seed) & 0xFFFFFF) / float(0x1000000);
}

// Value noise on a lattice that repeats every periodX by periodY cells, so the texture tiles
// when u * periodX and v * periodY are passed.
float noise(float x, float y, int periodX, int periodY, std::uint32_t seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - float(ix), fy = y - float(iy);
  // In C++ the remainder of a negative number is negative, hence the second step: with a period of
  // 8, -1 gives -1, then 7, and 8 gives 0. The last cell thus blends into the first.
  auto wx = [periodX](int v) { return ((v % periodX) + periodX) % periodX; };
  auto wy = [periodY](int v) { return ((v % periodY) + periodY) % periodY; };
  float a = hash01(wx(ix), wy(iy), seed), b = hash01(wx(ix + 1), wy(iy), seed);
  float c = hash01(wx(ix), wy(iy + 1), seed), d = hash01(wx(ix + 1), wy(iy + 1), seed);
  // Eases the blend so that its slope is zero at the cell edges, which hides the lattice: 0.25
  // becomes 0.0625 * 2.5 = 0.156.
  fx = fx * fx * (3.f - 2.f * fx);
  fy = fy * fy * (3.f - 2.f * fy);
  return (a + (b - a) * fx) * (1.f - fy) + (c + (d - c) * fx) * fy;
}

// Fractal noise in 0..1 at texture coordinates u, v in 0..1.
float fbm(float u, float v, int basePeriod, int octaves, std::uint32_t seed) {
  // At least one octave is required, as norm would otherwise be 0 at the division.
  float sum = 0.f, amp = 0.5f, norm = 0.f;
  int period = basePeriod;
  for (int o = 0; o < octaves; ++o) {
    sum +=
        amp * noise(u * float(period), v * float(period), period, period, seed + std::uint32_t(o));
    // Collects the weights used, so the sum can be brought back to 0..1: four octaves add up to
    // 0.9375.
    norm += amp;
    amp *= 0.5f;
    // Doubling a whole period keeps it whole, so the finer octaves tile as well.
    period *= 2;
  }
  return sum / norm;
}

// Channels are nominally 0..1 but may leave that range during the arithmetic; put() clamps them.
struct Rgb {
  float r, g, b;
};
Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, float s) {
  return {a.r * s, a.g * s, a.b * s};
}

// x and y must lie inside the image and its buffer must already have full size, since nothing is
// checked here.
void put(Image& img, int x, int y, Rgb c, float alpha = 1.f) {
  std::uint8_t* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
  // Adding 0.5 before the cut rounds to nearest: 0.5 gives 127.5 and is stored as 128, while 1
  // gives 255.5 and is stored as 255.
  auto q = [](float f) { return std::uint8_t(std::clamp(f, 0.f, 1.f) * 255.f + 0.5f); };
  p[0] = q(c.r), p[1] = q(c.g), p[2] = q(c.b), p[3] = q(alpha);
}

Rgb asphalt(float u, float v) {
  float n = fbm(u, v, 16, 4, 11);
  // There are as many cells as texels in the largest texture, so no two texels share a grain. A
  // 256-pixel texture samples one cell in 16 in each direction.
  float grit = hash01(int(u * 4096.f), int(v * 4096.f), 12);
  // About 7% of the grains are lighter and 4% darker, which keeps the shade between 0.19 and 0.44.
  float shade = 0.24f + 0.10f * n + (grit > 0.93f ? 0.10f : 0.f) - (grit < 0.04f ? 0.05f : 0.f);
  return {shade, shade, shade * 1.04f};
}

// Distance (in uv) of u from the nearest tile border, for lines and joints on the edges so that
// tiling the texture makes evenly spaced lines.
float borderDistance(float u) {
  return std::min(u, 1.f - u);
}

template <class F>
Image fill(int size, F&& f) {
  Image img{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 4)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Sampling at centres keeps u and v strictly between 0 and 1: a size of 4 gives 0.125,
      // 0.375, 0.625 and 0.875. Cell numbers such as int(u * 8) therefore stay below 8.
      float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
      put(img, x, y, f(u, v));
    }
  return img;
}

}  // namespace

Image generateTexture(eng::TextureKind kind, int size) {
  // Doubles until the requested size is reached, so 300 becomes 512; zero or less becomes 1, and
  // 4096 is the limit.
  int s = 1;
  while (s < std::clamp(size, 1, 4096)) s *= 2;
  using eng::TextureKind;
  switch (kind) {
    case TextureKind::None:
    case TextureKind::Text:
      return Image{1, 1, {255, 255, 255, 255}};
    case TextureKind::Asphalt:
      return fill(s, asphalt);
    case TextureKind::PaintedLines:
      // White bands on the two u borders (one line per tile seam), worn by noise.
      return fill(s, [](float u, float v) {
        Rgb base = asphalt(u, v);
        float d = borderDistance(u);
        if (d > 0.035f) return base;
        float wear = fbm(u, v, 8, 3, 21);
        return mix(base, Rgb{0.92f, 0.92f, 0.9f}, wear > 0.28f ? 1.f : 0.4f);
      });
    case TextureKind::Grass:
      return fill(s, [](float u, float v) {
        float n = fbm(u, v, 8, 5, 31);
        // Two stretched noises cross each other, one with cells longer along v and one with cells
        // longer along u. The periods passed must equal the factors on u and v, or the grass would
        // show a seam.
        float blades = noise(u * 128.f, v * 32.f, 128, 32, 32) * 0.5f +
                       0.5f * noise(u * 64.f, v * 256.f, 64, 256, 33);
        Rgb dark{0.16f, 0.36f, 0.10f}, light{0.36f, 0.60f, 0.18f};
        return mix(dark, light, std::clamp(0.35f * n + 0.65f * blades, 0.f, 1.f));
      });
    case TextureKind::Concrete:
      return fill(s, [](float u, float v) {
        float n = fbm(u, v, 8, 5, 41);
        float pores = hash01(int(u * 2048.f), int(v * 2048.f), 42);
        float shade = 0.62f + 0.14f * n - (pores > 0.97f ? 0.12f : 0.f);
        // Slab joints along the tile borders.
        if (borderDistance(u) < 0.006f || borderDistance(v) < 0.006f) shade *= 0.55f;
        return Rgb{shade, shade, shade * 0.98f};
      });
    case TextureKind::Brick:
      return fill(s, [](float u, float v) {
        const int rows = 8, cols = 4;
        float fy = v * rows;
        int row = int(fy);
        // Odd rows shift by half a brick. The row count is even, so the bond also continues across
        // the top and bottom seams.
        float fx = u * cols + (row % 2 ? 0.5f : 0.f);
        // In a shifted row fx reaches 4.5, and column 4 wraps to 0. The half bricks at both ends
        // of the row then share one tone and join into one brick across the seam.
        int col = int(std::floor(fx)) % cols;
        float bx = fx - std::floor(fx), by = fy - float(row);
        Rgb mortar{0.72f, 0.70f, 0.66f};
        // Both limits make a joint of equal thickness: 0.04 of a quarter tile and 0.08 of an
        // eighth are each 0.01 of the tile.
        if (bx < 0.04f || by < 0.08f) return scale(mortar, 0.9f + 0.1f * fbm(u, v, 32, 2, 51));
        float tone = hash01(col, row, 52);
        Rgb brick = mix(Rgb{0.55f, 0.20f, 0.14f}, Rgb{0.70f, 0.32f, 0.22f}, tone);
        return scale(brick, 0.85f + 0.15f * fbm(u, v, 16, 3, 53));
      });
    case TextureKind::Stripes:
      // Four diagonal stripes per tile; they continue across tile seams.
      return fill(s, [](float u, float v) {
        // One tile further along u or v adds exactly 4 to t, which leaves its fraction, and so the
        // stripe, unchanged.
        float t = (u + v) * 4.f;
        return (t - std::floor(t)) < 0.5f ? Rgb{1.f, 1.f, 1.f} : Rgb{0.08f, 0.08f, 0.08f};
      });
    case TextureKind::Checker:
      return fill(s, [](float u, float v) {
        bool odd = (int(u * 8.f) + int(v * 8.f)) % 2;
        return odd ? Rgb{0.25f, 0.25f, 0.25f} : Rgb{1.f, 1.f, 1.f};
      });
  }
  return Image{1, 1, {255, 255, 255, 255}};
}

Image generateTextDecal(std::string_view text, int height, int width) {
  const eng::font::Face* f = eng::font::face(true);
  if (!f) return {};
  height = std::clamp(height, 8, 1024);
  // Has to be noted before width is overwritten with the final size below.
  bool fitToText = width <= 0;
  int maxWidth = fitToText ? 1024 : std::clamp(width, 8, 4096);
  float px = float(height) * 0.7f;
  float wrap = float(maxWidth) * 0.94f;
  eng::font::TextLayout lay = eng::font::layout(text, px, true, wrap);
  if (lay.lineWidths.empty()) return {};
  // Several lines, or one word wider than the decal, shrink until the block fits.
  float fit = std::min(
      {1.f, float(height) * 0.9f / std::max(lay.height(), 1.f), wrap / std::max(lay.width, 1.f)});
  if (fit < 1.f) {
    px *= fit;
    // The text is laid out again instead of scaled, because a smaller size may break the lines
    // elsewhere. For a height of 128, a block 230.4 high gives a fit of 115.2 / 230.4 = 0.5.
    lay = eng::font::layout(text, px, true, wrap);
  }
  if (fitToText) {
    // The margin is 0.3 of the height: text 200 wide on a decal 128 high needs 238 pixels and gets
    // 256.
    width = 8;
    while (width < std::min(maxWidth, int(lay.width + float(height) * 0.3f))) width *= 2;
    width = std::min(width, maxWidth);
  } else {
    width = maxWidth;
  }
  Image img{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
  // Transparent pixels are white too, so filtering at a glyph's edge does not mix in black.
  for (std::size_t i = 0; i < img.rgba.size(); i += 4)
    img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] = 255;
  float scale = f->scaleFor(px);
  float top = (float(height) - lay.height()) * 0.5f;
  for (const auto& g : lay.glyphs) {
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBox(&f->info, g.codepoint, scale, scale, &x0, &y0, &x1, &y1);
    int gw = x1 - x0, gh = y1 - y0;
    if (gw <= 0 || gh <= 0) continue;
    std::vector<unsigned char> bmp(std::size_t(gw) * gh);
    stbtt_MakeCodepointBitmap(&f->info, bmp.data(), gw, gh, gw, scale, scale, g.codepoint);
    float lineLeft = (float(width) - lay.lineWidths[g.line]) * 0.5f;
    // x0 and y0 are offsets of the glyph's bitmap from the pen on the baseline. The pen is rounded
    // to whole pixels, as the bitmap can only be placed on them.
    int ox = int(std::lround(lineLeft + g.x)) + x0;
    int oy = int(std::lround(top + lay.ascent + float(g.line) * lay.lineHeight)) + y0;
    for (int y = 0; y < gh; ++y)
      for (int x = 0; x < gw; ++x) {
        int tx = ox + x, ty = oy + y;
        if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
        std::uint8_t& a = img.rgba[(std::size_t(ty) * width + tx) * 4 + 3];
        // Boxes of neighbouring glyphs may overlap. Keeping the larger coverage stops the empty
        // corner of one from erasing the other, and it cannot overflow as a sum could.
        a = std::max(a, bmp[std::size_t(y) * gw + x]);
      }
  }
  return img;
}

Image halve(const Image& image) {
  if (image.empty()) return image;
  // An odd side rounds down, so 5 becomes 2 and the last column is not read. A 1x1 image stays
  // 1x1, so a loop that builds smaller levels needs its own end condition.
  int w = std::max(1, image.width / 2), h = std::max(1, image.height / 2);
  Image out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0, n = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            // The clamp takes effect when a side is 1 pixel long: that pixel is then read twice
            // and the average stays right.
            int sx = std::min(x * 2 + dx, image.width - 1),
                sy = std::min(y * 2 + dy, image.height - 1);
            sum += image.pixel(sx, sy)[c];
            ++n;
          }
        // Adding n / 2 rounds to nearest, so a sum of 10 over four samples gives 3 and repeated
        // halving does not darken the image.
        out.rgba[(std::size_t(y) * w + x) * 4 + c] = std::uint8_t((sum + n / 2) / n);
      }
  return out;
}

}  // namespace render
