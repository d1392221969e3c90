#include "render/textures.h"

#include <algorithm>
#include <cmath>

#include "platform/host/render_font.h"
#include "render/noise.h"

namespace render {
namespace {

using noise::fbm;
using noise::hash01;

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

// A point's cell on a lattice of `cells` a side, for features of a few texels that must tile.
float cellHash(float u, float v, int cells, std::uint32_t seed) {
  auto wrap = [cells](int c) { return ((c % cells) + cells) % cells; };
  return hash01(wrap(int(std::floor(u * float(cells)))), wrap(int(std::floor(v * float(cells)))),
                seed);
}

// Thin dark lines where a noise field crosses its middle, kept to the patches where `mask` is high.
float cracks(float u, float v, int period, std::uint32_t seed, float mask) {
  float f = fbm(u, v, period, 3, seed);
  float line = std::clamp(1.f - std::abs(f - 0.5f) / 0.012f, 0.f, 1.f);
  return line * std::clamp((mask - 0.58f) * 8.f, 0.f, 1.f);
}

Rgb asphalt(float u, float v) {
  // Patches of newer and older surface, then the aggregate: stones of one to three texels, some
  // pale, some dark, in a dark binder.
  float patches = fbm(u, v, 2, 3, 11);
  float mottle = fbm(u, v, 16, 3, 13);
  float stones = noise::value(u * 96.f, v * 96.f, 96, 96, 14);
  float grit = cellHash(u, v, 256, 12);
  // Features stay small and faint: the tile repeats every few metres, and a blotch would show the
  // repeat as a grid.
  float shade = 0.23f + 0.025f * patches + 0.035f * mottle + 0.09f * (stones - 0.5f);
  if (grit > 0.9f) shade += 0.9f * (grit - 0.9f);
  if (grit < 0.06f) shade -= 0.05f;
  shade *= 1.f - 0.4f * cracks(u, v, 5, 17, fbm(u, v, 2, 2, 18));
  return {shade, shade, shade * 1.05f};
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
  int s = 1;
  while (s < std::clamp(size, 1, 4096)) s *= 2;
  using eng::TextureKind;
  switch (kind) {
    case TextureKind::None:
    case TextureKind::Text:
    case TextureKind::Paint:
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
        // Tufts and blades over drier and lusher patches, with a few clover-dark clumps.
        float patches = fbm(u, v, 4, 3, 31);
        float blades = noise::value(u * 128.f, v * 32.f, 128, 32, 32) * 0.5f +
                       0.5f * noise::value(u * 64.f, v * 256.f, 64, 256, 33);
        float tufts = fbm(u, v, 24, 2, 34);
        Rgb dark{0.15f, 0.33f, 0.09f}, light{0.38f, 0.6f, 0.18f}, dry{0.46f, 0.54f, 0.22f};
        Rgb c = mix(dark, light, std::clamp(0.25f * tufts + 0.6f * blades + 0.1f, 0.f, 1.f));
        c = mix(c, dry, 0.3f * std::clamp((patches - 0.55f) * 4.f, 0.f, 1.f));
        float clover = fbm(u, v, 12, 2, 35);
        if (clover > 0.7f)
          c = mix(c, Rgb{0.13f, 0.31f, 0.1f}, std::min((clover - 0.7f) * 5.f, 0.35f));
        if (cellHash(u, v, 256, 36) > 0.97f) c = mix(c, Rgb{0.6f, 0.7f, 0.3f}, 0.6f);  // lit tips
        return c;
      });
    case TextureKind::Concrete:
      return fill(s, [](float u, float v) {
        float n = fbm(u, v, 8, 5, 41);
        float pores = cellHash(u, v, 256, 42);
        float shade = 0.6f + 0.1f * n + 0.06f * (fbm(u, v, 2, 2, 43) - 0.5f) -
                      (pores > 0.96f ? 0.1f : 0.f) + (pores < 0.03f ? 0.05f : 0.f);
        shade -= 0.18f * std::max(fbm(u, v, 4, 3, 44) - 0.64f, 0.f);  // weathering
        shade *= 1.f - 0.12f * cracks(u, v, 3, 45, fbm(u, v, 2, 2, 46));
        // Slab joints along the tile borders, their edges a little worn.
        float joint = std::min(borderDistance(u), borderDistance(v));
        shade *= joint < 0.006f ? 0.55f : joint < 0.012f ? 0.9f : 1.f;
        return Rgb{shade, shade, shade * 0.98f};
      });
    case TextureKind::Brick:
      return fill(s, [](float u, float v) {
        const int rows = 8, cols = 4;
        float fy = v * rows;
        int row = int(fy);
        float fx = u * cols + (row % 2 ? 0.5f : 0.f);
        int col = int(std::floor(fx)) % cols;
        float bx = fx - std::floor(fx), by = fy - float(row);
        Rgb mortar{0.72f, 0.70f, 0.66f};
        if (bx < 0.04f || by < 0.08f) return scale(mortar, 0.9f + 0.1f * fbm(u, v, 32, 2, 51));
        float tone = hash01(col, row, 52);
        Rgb brick = mix(Rgb{0.55f, 0.20f, 0.14f}, Rgb{0.70f, 0.32f, 0.22f}, tone);
        return scale(brick, 0.85f + 0.15f * fbm(u, v, 16, 3, 53));
      });
    case TextureKind::Stripes:
      // Four diagonal stripes per tile; they continue across tile seams.
      return fill(s, [](float u, float v) {
        float t = (u + v) * 4.f;
        return (t - std::floor(t)) < 0.5f ? Rgb{1.f, 1.f, 1.f} : Rgb{0.08f, 0.08f, 0.08f};
      });
    case TextureKind::Checker:
      return fill(s, [](float u, float v) {
        bool odd = (int(u * 8.f) + int(v * 8.f)) % 2;
        return odd ? Rgb{0.25f, 0.25f, 0.25f} : Rgb{1.f, 1.f, 1.f};
      });
    case TextureKind::Leaves:
      // Clumps of leaves with dark gaps between them, their upper edges catching the light.
      return fill(s, [](float u, float v) {
        auto clumps = [](float x, float y) {
          return 0.6f * noise::value(x * 20.f, y * 20.f, 20, 20, 61) +
                 0.4f * noise::value(x * 52.f, y * 52.f, 52, 52, 62);
        };
        float c = clumps(u, v);
        float above = clumps(u, std::fmod(v + 0.012f, 1.f));
        float tone = fbm(u, v, 4, 2, 63);
        Rgb deep{0.06f, 0.16f, 0.05f}, mid{0.2f, 0.4f, 0.12f}, lit{0.44f, 0.64f, 0.22f};
        Rgb leaf =
            mix(mid, lit, std::clamp((c - above) * 5.f + 0.35f + 0.3f * (tone - 0.5f), 0.f, 1.f));
        return mix(deep, leaf, std::clamp((c - 0.36f) * 6.f, 0.f, 1.f));
      });
  }
  return Image{1, 1, {255, 255, 255, 255}};
}

Image generateClouds(int size) {
  int s = 1;
  while (s < std::clamp(size, 1, 4096)) s *= 2;
  Image img{s, s, std::vector<std::uint8_t>(std::size_t(s) * s * 4)};
  auto density = [](float u, float v) {
    // Billows at two scales; squaring the large one leaves clear gaps between the cloud banks.
    float banks = fbm(u, v, 3, 3, 91);
    float puffs = fbm(u, v, 12, 4, 95);
    return std::clamp(banks * banks * 1.5f + 0.55f * puffs - 0.05f, 0.f, 1.f);
  };
  // The light comes from one side of the texture: density just towards it shades the far side.
  const float step = 6.f / float(s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float u = (float(x) + 0.5f) / float(s), v = (float(y) + 0.5f) / float(s);
      float d = density(u, v);
      float towardsLight = density(std::fmod(u + step, 1.f), std::fmod(v + step, 1.f));
      float shade =
          std::clamp(1.02f - 0.16f * d - 1.8f * std::max(towardsLight - d, 0.f), 0.7f, 1.f);
      put(img, x, y, Rgb{shade, shade, shade}, d);
    }
  return img;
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
