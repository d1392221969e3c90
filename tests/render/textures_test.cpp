/*
 * Checks generated images by measuring their pixels instead of comparing them with stored
 * pictures. Means over the whole image stand for the overall look, and differences between
 * neighbouring columns or rows are compared with the difference across the wrap to find seams. One
 * table of kinds feeds both the look and the tiling tests, so a kind added there gets both. The
 * remaining tests cover painted lines, size rounding, clouds, halving and text decals, whose shape
 * is in the alpha channel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/host/log_capture.h"
#include "platform/log.h"
#include "platform/text_metrics.h"
#include "render/textures.h"

using eng::TextureKind;
using render::Image;

namespace {

struct Mean {
  float r = 0, g = 0, b = 0;
};
// Sums the three colour channels and steps over alpha, giving means from 0 to 1. An empty image
// would divide by zero, so callers pass generated ones.
Mean mean(const Image& img) {
  double s[3] = {0, 0, 0};
  for (std::size_t i = 0; i < img.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) s[c] += img.rgba[i + c];
  // Starting from a double keeps the whole product out of int arithmetic; the 255 in it scales
  // bytes to 0..1 in the same division.
  double n = double(img.width) * img.height * 255.0;
  return {float(s[0] / n), float(s[1] / n), float(s[2] / n)};
}

// Mean absolute difference between two columns (wrapping), over all rows and channels.
float columnDiff(const Image& img, int a, int b) {
  // The result stays in byte levels, 0 to 255, unlike the 0 to 1 of mean().
  double d = 0;
  for (int y = 0; y < img.height; ++y)
    for (int c = 0; c < 3; ++c) d += std::abs(int(img.pixel(a, y)[c]) - int(img.pixel(b, y)[c]));
  return float(d / (img.height * 3.0));
}
float rowDiff(const Image& img, int a, int b) {
  double d = 0;
  for (int x = 0; x < img.width; ++x)
    for (int c = 0; c < 3; ++c) d += std::abs(int(img.pixel(x, a)[c]) - int(img.pixel(x, b)[c]));
  return float(d / (img.width * 3.0));
}

struct KindCase {
  const char* name;
  TextureKind kind;
  // Wide ranges and channel ratios, so a texture can be retuned without touching the test as long
  // as its overall colour holds.
  std::function<bool(const Mean&)> looks;  ///< the overall colour a viewer expects
};

const KindCase kKinds[] = {
    {"asphalt", TextureKind::Asphalt,
     [](const Mean& m) { return m.r < 0.4f && std::abs(m.r - m.g) < 0.05f; }},
    {"painted lines", TextureKind::PaintedLines, [](const Mean& m) { return m.r < 0.5f; }},
    {"grass", TextureKind::Grass,
     [](const Mean& m) { return m.g > 1.4f * m.r && m.g > 1.4f * m.b; }},
    {"concrete", TextureKind::Concrete,
     [](const Mean& m) { return m.r > 0.5f && std::abs(m.r - m.b) < 0.05f; }},
    {"brick", TextureKind::Brick, [](const Mean& m) { return m.r > 1.4f * m.g; }},
    {"stripes", TextureKind::Stripes, [](const Mean& m) { return std::abs(m.r - 0.54f) < 0.05f; }},
    {"checker", TextureKind::Checker, [](const Mean& m) { return std::abs(m.r - 0.625f) < 0.03f; }},
    {"leaves", TextureKind::Leaves,
     [](const Mean& m) { return m.g > 1.4f * m.r && m.g > 1.8f * m.b && m.g < 0.5f; }},
};

TEST(ProceduralTextures, EachKindIsDeterministicOpaqueAndLooksItsPart) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    Image a = render::generateTexture(c.kind, 128);
    ASSERT_EQ(a.width, 128);
    ASSERT_EQ(a.height, 128);
    ASSERT_EQ(a.rgba.size(), 128u * 128u * 4u);
    // A second run must give the same bytes, so a generator may not depend on state left by the
    // first.
    EXPECT_EQ(a.rgba, render::generateTexture(c.kind, 128).rgba);
    for (std::size_t i = 3; i < a.rgba.size(); i += 4) ASSERT_EQ(a.rgba[i], 255);
    Mean m = mean(a);
    EXPECT_TRUE(c.looks(m)) << "mean " << m.r << " " << m.g << " " << m.b;
  }
}

// Tiling puts the last column next to the first: that seam must be no rougher than the texture
// itself, or repeated ground shows a grid.
TEST(ProceduralTextures, TilesWithoutVisibleSeams) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    Image img = render::generateTexture(c.kind, 256);
    float inside = 0.f;
    // Takes the roughest step between neighbours inside the tile, from columns 1 and 2 up to 254
    // and 255, as the yardstick for the wrap from 255 to 0.
    for (int x = 1; x < 255; ++x) inside = std::max(inside, columnDiff(img, x, x + 1));
    // The slack is one byte level of mean difference, which matters for smooth textures whose
    // inner steps are close to nothing.
    EXPECT_LE(columnDiff(img, 255, 0), inside + 1.f);
    float insideRows = 0.f;
    for (int y = 1; y < 255; ++y) insideRows = std::max(insideRows, rowDiff(img, y, y + 1));
    EXPECT_LE(rowDiff(img, 255, 0), insideRows + 1.f);
  }
}

TEST(ProceduralTextures, PaintedLinesAreBrightAtTheTileBordersOnly) {
  Image img = render::generateTexture(TextureKind::PaintedLines, 256);
  auto columnMean = [&](int x) {
    double s = 0;
    for (int y = 0; y < img.height; ++y) s += img.pixel(x, y)[0];
    return s / img.height / 255.0;
  };
  // Columns 2 and 253 each lie two in from their edge, so the paint must be on both sides of the
  // tile and meet itself when tiled.
  EXPECT_GT(columnMean(2), 0.7);
  EXPECT_GT(columnMean(253), 0.7);
  EXPECT_LT(columnMean(128), 0.45);
}

TEST(ProceduralTextures, SizesRoundUpToPowersOfTwoAndNoneIsOneWhitePixel) {
  // 100 goes up to 128, 0 becomes 1, and a request for 1048576 is held at 4096.
  EXPECT_EQ(render::generateTexture(TextureKind::Checker, 100).width, 128);
  EXPECT_EQ(render::generateTexture(TextureKind::Checker, 0).width, 1);
  EXPECT_EQ(render::generateTexture(TextureKind::Checker, 1 << 20).width, 4096);
  for (TextureKind plain : {TextureKind::None, TextureKind::Paint}) {
    Image none = render::generateTexture(plain);
    ASSERT_EQ(none.width, 1);
    EXPECT_EQ(none.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
  }
}

// The cloud layer: alpha is the density a cover threshold cuts, so it must span clear sky to
// thick cloud; the layer tiles across the sky without seams, and thick parts are shaded.
TEST(ProceduralTextures, CloudsSpanClearToThickTileAndShadeTheirFarSides) {
  Image c = render::generateClouds(256);
  ASSERT_EQ(c.width, 256);
  EXPECT_EQ(c.rgba, render::generateClouds(256).rgba);
  int clear = 0, thick = 0, shaded = 0;
  for (std::size_t i = 0; i < c.rgba.size(); i += 4) {
    // Each comparison adds 0 or 1. The clear and thick limits leave a band from 128 to 190 that
    // counts as neither.
    clear += c.rgba[i + 3] < 128;
    thick += c.rgba[i + 3] > 190;
    shaded += c.rgba[i] < 230;
    EXPECT_EQ(c.rgba[i], c.rgba[i + 1]);
  }
  const int n = 256 * 256;
  // Of 65536 pixels, more than 13107 must be clear, 1310 thick and 3276 shaded.
  EXPECT_GT(clear, n / 5);
  EXPECT_GT(thick, n / 50);
  EXPECT_GT(shaded, n / 20);
  auto alphaStep = [&](int x0, int y0, int x1, int y1) {
    return std::abs(int(c.pixel(x0, y0)[3]) - int(c.pixel(x1, y1)[3]));
  };
  int worstInside = 0, worstSeam = 0;
  for (int i = 0; i < 256; ++i) {
    // Only the step across the middle, 127 to 128, is the yardstick here, taken in both
    // directions; the 8 levels of slack below allow for the seam being compared with one line.
    worstInside = std::max({worstInside, alphaStep(127, i, 128, i), alphaStep(i, 127, i, 128)});
    worstSeam = std::max({worstSeam, alphaStep(255, i, 0, i), alphaStep(i, 255, i, 0)});
  }
  EXPECT_LE(worstSeam, worstInside + 8);
}

TEST(ProceduralTextures, HalvingAveragesBlocksAndStopsAtOnePixel) {
  // Red averages (0 + 255 + 100 + 100) / 4 = 113.75 and green 255 / 4 = 63.75, so the expected 114
  // and 64 also demand rounding, not truncation.
  Image img{2, 2, {0, 0, 0, 255, 255, 255, 255, 255, 100, 0, 0, 255, 100, 0, 0, 255}};
  Image h = render::halve(img);
  ASSERT_EQ(h.width, 1);
  ASSERT_EQ(h.height, 1);
  EXPECT_EQ(h.rgba, (std::vector<std::uint8_t>{114, 64, 64, 255}));
  // An odd width rounds down, 3 to 1, while a height of 1 has to stay 1 and not become 0.
  Image strip{3, 1, std::vector<std::uint8_t>(12, 200)};
  Image hs = render::halve(strip);
  EXPECT_EQ(hs.width, 1);
  EXPECT_EQ(hs.height, 1);
  EXPECT_EQ(render::halve(h).width, 1);
}

TEST(ProceduralTextures, TextDecalCarriesGlyphCoverageInAlpha) {
  if (!eng::fontAvailable(true)) GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  Image d = render::generateTextDecal("P3", 64, 256);
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.height, 64);
  EXPECT_LE(d.width, 256);
  int covered = 0;
  for (std::size_t i = 0; i < d.rgba.size(); i += 4) {
    // Colour is full even where alpha is 0; the glyphs show in alpha alone.
    EXPECT_EQ(d.rgba[i], 255);
    covered += d.rgba[i + 3] > 128;
  }
  EXPECT_GT(covered, 100);
  EXPECT_LT(covered, d.width * d.height / 2);
  // The edges stay clear: the text is centred with a margin.
  for (int y = 0; y < d.height; ++y) EXPECT_EQ(d.pixel(0, y)[3], 0);
  // A fixed width is kept exactly; a long word shrinks into it rather than being cut off.
  Image narrow = render::generateTextDecal("PARKINGGARAGE", 64, 96);
  ASSERT_EQ(narrow.width, 96);
  for (int y = 0; y < narrow.height; ++y) {
    EXPECT_EQ(narrow.pixel(0, y)[3], 0);
    EXPECT_EQ(narrow.pixel(95, y)[3], 0);
  }
}

TEST(ProceduralTextures, WithoutTheFontADecalIsEmptyAndSaysWhy) {
  eng::LogCapture log;
  eng::setLogEcho(false);
  eng::setFontDirectory("/nonexistent-font-dir");
  Image d = render::generateTextDecal("EXIT");
  // The second request must fail as the first did but add no further error, which the count below
  // checks.
  Image again = render::generateTextDecal("EXIT");
  eng::setFontDirectory({});
  eng::setLogEcho(true);
  EXPECT_TRUE(d.empty());
  EXPECT_TRUE(again.empty());
  int errors = 0;
  for (auto& e : log.entries()) errors += e.level == eng::LogLevel::Error;
  EXPECT_EQ(errors, 1) << "one line, not one per use";
  EXPECT_TRUE(log.contains("fonts-dejavu-core"));
}

}  // namespace
