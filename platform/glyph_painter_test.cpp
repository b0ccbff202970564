// The painter against a recording stand-in for plot_pixel: the calls, their order and count.
#include "platform/glyph_painter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Plot = std::pair<int, int>;  // (y, x), in call order
std::vector<Plot> plots;

}  // namespace

void plot_pixel(std::uint16_t y, std::uint16_t x) {
  plots.emplace_back(y, x);
}

namespace {

class GlyphPainter : public ::testing::Test {
 protected:
  void SetUp() override { plots.clear(); }
};

TEST_F(GlyphPainter, BlankGlyphsMakeNoCall) {
  draw_narrow_glyph(3, 10, NarrowGlyph{});
  draw_wide_glyph(3, 10, WideGlyph{});
  EXPECT_TRUE(plots.empty());
}

TEST_F(GlyphPainter, FullGlyphsLightTheirWholeCellInReadingOrder) {
  NarrowGlyph narrow;
  narrow.fill(0xFF);
  draw_narrow_glyph(2, 5, narrow);
  ASSERT_EQ(plots.size(), 128u);
  for (std::size_t i = 0; i < plots.size(); ++i)
    EXPECT_EQ(plots[i], Plot(32 + int(i) / 8, 40 + int(i) % 8)) << i;

  plots.clear();
  WideGlyph wide;
  wide.fill(0xFF);
  draw_wide_glyph(1, 78, wide);
  ASSERT_EQ(plots.size(), 256u);
  for (std::size_t i = 0; i < plots.size(); ++i)
    EXPECT_EQ(plots[i], Plot(16 + int(i) / 16, 624 + int(i) % 16)) << i;
}

TEST_F(GlyphPainter, BitsMapToTheirPixels) {
  struct Case {
    bool wide;
    int byte;
    std::uint8_t value;
    std::uint16_t line, column;
    std::vector<Plot> expected;
  };
  const Case cases[] = {
      {true, 0, 0x80, 0, 0, {{0, 0}}},           // wide top-left corner
      {true, 1, 0x01, 0, 0, {{0, 15}}},          // wide top-right corner
      {true, 31, 0x01, 0, 0, {{15, 15}}},        // wide bottom-right corner
      {true, 30, 0x80, 2, 3, {{47, 24}}},        // wide bottom-left corner, moved
      {false, 0, 0x81, 0, 0, {{0, 0}, {0, 7}}},  // left before right
      {false, 0, 0x80, 0, 79, {{0, 632}}},       // narrow in the last column
      {false, 15, 0x01, 11, 79, {{191, 639}}},   // last pixel above mode 6's status row
  };
  for (const Case& c : cases) {
    plots.clear();
    if (c.wide) {
      WideGlyph g{};
      g[static_cast<std::size_t>(c.byte)] = c.value;
      draw_wide_glyph(c.line, c.column, g);
    } else {
      NarrowGlyph g{};
      g[static_cast<std::size_t>(c.byte)] = c.value;
      draw_narrow_glyph(c.line, c.column, g);
    }
    EXPECT_EQ(plots, c.expected) << "byte " << c.byte << " value " << int(c.value);
  }
}

TEST_F(GlyphPainter, DrawingOverALitCellAddsOnlyTheNewBits) {
  NarrowGlyph first{}, second{};
  first[4] = 0xF0;
  second[4] = 0x3C;
  draw_narrow_glyph(0, 0, first);
  draw_narrow_glyph(0, 0, second);
  // One call per set bit of each glyph, nothing for a clear bit: no background is painted.
  const std::vector<Plot> expected = {{4, 0}, {4, 1}, {4, 2}, {4, 3},
                                      {4, 2}, {4, 3}, {4, 4}, {4, 5}};
  EXPECT_EQ(plots, expected);
}

}  // namespace
