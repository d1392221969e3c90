/*
 * Checks text measuring mostly by comparing measurements with each other, not with fixed pixel
 * widths, so the font's exact metrics matter little. The measuring tests share a fixture that
 * skips them when a font face cannot be found. The decoder test stands apart from that fixture,
 * since turning UTF-8 bytes into code points needs no font.
 */
#include <gtest/gtest.h>

#include "platform/host/render_font.h"
#include "platform/log.h"
#include "platform/text_metrics.h"

namespace {

class TextMetrics : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two calls ask for the regular and the bold face; one test measures bold text, so both
    // must be there.
    if (!eng::fontAvailable(false) || !eng::fontAvailable(true))
      GTEST_SKIP() << "DejaVu Sans is not installed";
  }
};

TEST_F(TextMetrics, WidthGrowsWithTextAndScalesWithSize) {
  auto a = eng::measureText("Park", 20.f);
  auto b = eng::measureText("Parking", 20.f);
  auto big = eng::measureText("Parking", 40.f);
  EXPECT_GT(a.width, 10.f);
  EXPECT_GT(b.width, a.width);
  EXPECT_NEAR(big.width, 2.f * b.width, 2.f);
  EXPECT_EQ(b.lines, 1);
  EXPECT_NEAR(b.height, eng::lineHeight(20.f), 1e-3f);
  EXPECT_GT(eng::measureText("Parking", 20.f, true).width, b.width) << "bold is wider";
}

TEST_F(TextMetrics, NewlinesAndWrappingMakeLines) {
  auto two = eng::measureText("Level\nComplete", 20.f);
  EXPECT_EQ(two.lines, 2);
  EXPECT_NEAR(two.height, 2.f * eng::lineHeight(20.f), 1e-3f);
  EXPECT_NEAR(two.width, eng::measureText("Complete", 20.f).width, 1e-3f);

  const char* sentence = "Park the car between the lines without touching the cones";
  float full = eng::measureText(sentence, 20.f).width;
  // No line may be wider than a third of the full width, so fewer than three lines cannot hold the
  // sentence.
  auto wrapped = eng::measureText(sentence, 20.f, false, full / 3.f);
  EXPECT_GE(wrapped.lines, 3);
  EXPECT_LE(wrapped.width, full / 3.f);
  // A word wider than the wrap width stays whole on its own line.
  auto longWord = eng::measureText("Supercalifragilistic ok", 20.f, false, 30.f);
  EXPECT_EQ(longWord.lines, 2);
  EXPECT_GT(longWord.width, 30.f);
}

TEST_F(TextMetrics, EdgeInputsMeasureSafely) {
  EXPECT_EQ(eng::measureText("", 20.f).width, 0.f);
  EXPECT_EQ(eng::measureText("abc", 0.f).width, 0.f);
  EXPECT_EQ(eng::measureText("abc", -5.f).lines, 0);
  // Broken UTF-8 becomes replacement characters instead of reading past the end.
  auto broken = eng::measureText(std::string("ok\xE2\x82", 4), 20.f);
  EXPECT_GT(broken.width, eng::measureText("ok", 20.f).width);
  // The newline opens a second line even with nothing after it.
  auto trailingNewline = eng::measureText("a\n", 20.f);
  EXPECT_EQ(trailingNewline.lines, 2);
}

TEST(TextCodepoints, Utf8DecodesAndRejectsMalformedSequences) {
  struct Case {
    std::string bytes;
    std::vector<int> codepoints;
  };
  // E2 28 A1 gives three results: 28 does not continue E2, so E2 alone is replaced, 28 is read
  // afresh as '(' and A1, which cannot start a character, is replaced too.
  const Case cases[] = {
      {"A", {'A'}},
      {"\xC3\xA4", {0xE4}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x9A\x97", {0x1F697}},
      {"\xC3", {0xFFFD}},
      {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}},
      {"\xFF"
       "b",
       {0xFFFD, 'b'}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    // nextCodepoint moves i past the bytes it used; the loop has no step of its own and ends only
    // because of that.
    for (std::size_t i = 0; i < c.bytes.size();)
      got.push_back(eng::font::nextCodepoint(c.bytes, i));
    EXPECT_EQ(got, c.codepoints) << c.bytes;
  }
}

}  // namespace
