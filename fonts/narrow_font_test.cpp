#include "fonts/narrow_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace {

// Every code with a built-in glyph, in table order.
std::vector<unsigned> all_codes() {
  std::vector<unsigned> codes;
  for (unsigned c = 0x20; c <= 0x7F; ++c) codes.push_back(c);
  for (unsigned c = 0xA0; c <= 0xDF; ++c) codes.push_back(c);
  return codes;
}

const NarrowGlyph& table_glyph(unsigned code) {
  return code >= 0xA0 ? katakana_glyphs.at(code - 0xA0) : roman_glyphs.at(code - 0x20);
}

// All rows or'ed together: the columns the glyph uses.
unsigned columns_used(const NarrowGlyph& g) {
  unsigned bits = 0;
  for (std::uint8_t row : g) bits |= row;
  return bits;
}

bool is_blank(const NarrowGlyph& g) {
  return columns_used(g) == 0;
}

// One horizontal stroke: the set pixels of the row are a single unbroken run.
bool is_one_run(unsigned row) {
  if (row == 0) return false;
  const unsigned run = row >> std::countr_zero(row);
  return (run & (run + 1)) == 0;
}

constexpr unsigned k_column7 = 0x01;

}  // namespace

TEST(NarrowFont, TablesEndWithTheLastCodeOfTheirRange) {
  ASSERT_EQ(roman_glyphs.size(), 96u);
  ASSERT_EQ(katakana_glyphs.size(), 64u);
  // 0x7F is blank; 0xDF is the ring of the semi-voiced mark.
  EXPECT_TRUE(is_blank(roman_glyphs.back()));
  const NarrowGlyph ring = {0x00, 0x60, 0x90, 0x90, 0x60};
  EXPECT_EQ(katakana_glyphs.back(), ring);
}

TEST(NarrowFont, FixedGlyphsHaveTheirExactBits) {
  struct Case {
    unsigned code;
    NarrowGlyph bits;
  };
  const Case cases[] = {
      {0x41, {0x00, 0x10, 0x28, 0x28, 0x44, 0x44, 0x44, 0x82, 0x82, 0x82, 0xFE, 0x82, 0x82, 0x82}},
      {0x5C, {0x00, 0x82, 0x82, 0x44, 0x44, 0x28, 0xFE, 0x10, 0x10, 0xFE, 0x10, 0x10, 0x10, 0x10}},
      {0xB1, {0x00, 0xFC, 0x04, 0x04, 0x04, 0x24, 0x28, 0x30, 0x20, 0x20, 0x20, 0x20, 0x40, 0x80}},
      {0x7E, {0x60, 0x92, 0x0C}},
      {0xDF, {0x00, 0x60, 0x90, 0x90, 0x60}},
      {0x7C,
       {0x00, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x10, 0x10, 0x10, 0x10,
        0x00}},
      {0x5F,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0xFE}},
  };
  for (const Case& c : cases) EXPECT_EQ(table_glyph(c.code), c.bits) << std::hex << c.code;
}

TEST(NarrowFont, OnlySpaceDeleteAndKatakanaSpaceAreBlank) {
  const std::set<unsigned> blank = {0x20, 0x7F, 0xA0};
  for (unsigned code : all_codes())
    EXPECT_EQ(is_blank(table_glyph(code)), blank.contains(code)) << std::hex << code;
}

TEST(NarrowFont, NoTwoCodesShareAGlyph) {
  for (unsigned a : all_codes()) {
    if (is_blank(table_glyph(a))) continue;
    for (unsigned b : all_codes()) {
      if (a != b) {
        EXPECT_NE(table_glyph(a), table_glyph(b)) << std::hex << a << " and " << b;
      }
    }
  }
}

// The edges of the cell are kept for the glyphs that need them, each of which does use its edge.
TEST(NarrowFont, CellEdgesAreUsedByExactlyTheirGlyphs) {
  struct Edge {
    const char* name;
    std::function<bool(const NarrowGlyph&)> used;
    std::set<unsigned> codes;
  };
  const Edge edges[] = {
      {"row 0",
       [](const NarrowGlyph& g) { return g[0] != 0; },
       {0x21, 0x22, 0x24, 0x27, 0x28, 0x29, 0x2F, 0x5B, 0x5D, 0x5E, 0x60,
        0x62, 0x64, 0x66, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x7B, 0x7D, 0x7E}},
      {"rows 14-15",
       [](const NarrowGlyph& g) { return (g[14] | g[15]) != 0; },
       {0x24, 0x28, 0x29, 0x2C, 0x2F, 0x3B, 0x5B, 0x5D, 0x5F, 0x67, 0x6A, 0x70, 0x71, 0x79, 0x7B,
        0x7C, 0x7D}},
      {"column 7",
       [](const NarrowGlyph& g) { return (columns_used(g) & k_column7) != 0; },
       {0x25, 0x26, 0x66, 0x77, 0x79}},
  };
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.name);
    for (unsigned code : all_codes())
      EXPECT_EQ(edge.used(table_glyph(code)), edge.codes.contains(code)) << std::hex << code;
  }
}

TEST(NarrowFont, CapitalsDigitsAndKatakanaStayInRows1To13AndColumns0To6) {
  std::vector<unsigned> codes;
  for (unsigned c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (unsigned c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (unsigned c = 0xA0; c <= 0xDF; ++c) codes.push_back(c);
  for (unsigned code : codes) {
    const NarrowGlyph& g = table_glyph(code);
    EXPECT_EQ(g[0] | g[14] | g[15], 0) << std::hex << code;
    EXPECT_EQ(columns_used(g) & k_column7, 0u) << std::hex << code;
  }
}

// Marks drawn in a band of rows: every row of the band is used and no row outside it.
TEST(NarrowFont, MarksFillTheirRowsAndNoOthers) {
  struct Case {
    unsigned code;
    unsigned first, last;
  };
  const Case cases[] = {
      {0x60, 0, 2},    // grave accent
      {0xA1, 10, 13},  // ideographic full stop
      {0xA4, 10, 13},  // ideographic comma
      {0xA5, 6, 8},    // middle dot
      {0xB0, 6, 6},    // prolonged sound mark
      {0xDE, 1, 3},    // voiced sound mark
      {0xDF, 1, 4},    // semi-voiced sound mark
  };
  for (const Case& c : cases) {
    const NarrowGlyph& g = table_glyph(c.code);
    for (unsigned r = 0; r < 16; ++r)
      EXPECT_EQ(g[r] != 0, r >= c.first && r <= c.last)
          << std::hex << c.code << std::dec << " row " << r;
  }
}

TEST(NarrowFont, ProlongedSoundMarkIsOneLine) {
  EXPECT_TRUE(is_one_run(table_glyph(0xB0)[6]));
  EXPECT_GE(std::popcount(static_cast<unsigned>(table_glyph(0xB0)[6])), 5);
}

TEST(NarrowFont, FullStopIsAHollowRing) {
  const NarrowGlyph& g = table_glyph(0xA1);
  EXPECT_TRUE(is_one_run(g[10]));
  EXPECT_TRUE(is_one_run(g[13]));
  EXPECT_FALSE(is_one_run(g[11]));
  EXPECT_FALSE(is_one_run(g[12]));
}

TEST(NarrowFont, VoicedSoundMarkIsTwoTicks) {
  for (unsigned r = 1; r <= 3; ++r)
    EXPECT_EQ(std::popcount(static_cast<unsigned>(table_glyph(0xDE)[r])), 2) << "row " << r;
}

// The opening bracket is exactly a top-left corner in the upper part of the cell, the closing one
// exactly a bottom-right corner in the lower part; they meet the middle row 7 at most.
TEST(NarrowFont, CornerBracketsAreCorners) {
  struct Bounds {
    unsigned top = 16, bottom = 0, left_bit = 0, right_bit = 0;
  };
  auto bounds = [](const NarrowGlyph& g) {
    Bounds b;
    for (unsigned r = 0; r < 16; ++r) {
      if (g[r] == 0) continue;
      b.top = std::min(b.top, r);
      b.bottom = std::max(b.bottom, r);
    }
    const unsigned cols = columns_used(g);
    b.left_bit = std::bit_floor(cols);
    b.right_bit = cols & (~cols + 1);
    return b;
  };
  // Every column from the leftmost to the rightmost one used.
  auto full_run = [](const Bounds& b) { return (b.left_bit << 1) - b.right_bit; };
  const NarrowGlyph& open = table_glyph(0xA2);
  const Bounds o = bounds(open);
  ASSERT_LT(o.top, o.bottom);
  EXPECT_LE(o.bottom, 7u);
  ASSERT_GT(o.left_bit, o.right_bit);
  EXPECT_EQ(open[o.top], full_run(o)) << "the top row is the whole width";
  for (unsigned r = o.top + 1; r <= o.bottom; ++r) EXPECT_EQ(open[r], o.left_bit) << "row " << r;

  const NarrowGlyph& close = table_glyph(0xA3);
  const Bounds c = bounds(close);
  ASSERT_LT(c.top, c.bottom);
  EXPECT_GE(c.top, 7u);
  ASSERT_GT(c.left_bit, c.right_bit);
  EXPECT_EQ(close[c.bottom], full_run(c)) << "the bottom row is the whole width";
  for (unsigned r = c.top; r < c.bottom; ++r) EXPECT_EQ(close[r], c.right_bit) << "row " << r;
}

TEST(NarrowFont, LookupCopiesTheGlyphOfEveryCodeOfBothRanges) {
  for (unsigned code : all_codes()) {
    NarrowGlyph cell;
    cell.fill(0xA5);  // so a blank glyph must really be copied
    lookup_narrow_glyph(static_cast<std::uint16_t>(code), cell);
    EXPECT_EQ(cell, table_glyph(code)) << std::hex << code;
  }
}

TEST(NarrowFont, LookupLeavesTheCellOfOtherCodesAlone) {
  const std::uint16_t codes[] = {0x00, 0x1F, 0x80, 0x9F, 0xE0, 0xFF, 0x100, 0x120, 0x1A0, 0xFFFF};
  NarrowGlyph pattern;
  for (unsigned i = 0; i < pattern.size(); ++i)
    pattern[i] = static_cast<std::uint8_t>(0x3C ^ i * 17);
  for (std::uint16_t code : codes) {
    NarrowGlyph cell = pattern;
    lookup_narrow_glyph(code, cell);
    EXPECT_EQ(cell, pattern) << std::hex << code;
  }
}
