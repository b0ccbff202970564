#include "tools/mkfont/kanji_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <utility>

#include "tools/mkfont/reference_fonts.h"

namespace mkfont {
namespace {

// The layout of the two files, written out again here rather than taken from slot_of.
const std::vector<std::uint8_t>& file_of(const KanjiFonts& fonts, JisCell c) {
  return c.row < 48 ? fonts.k1 : fonts.k2;
}
std::size_t offset_of(JisCell c) {
  const int first_row = c.row < 48 ? 1 : 48;
  return 32 * static_cast<std::size_t>((c.row - first_row) * 94 + c.cell - 1);
}

WideGlyph glyph_at(const KanjiFonts& fonts, JisCell c) {
  WideGlyph g{};
  const auto& file = file_of(fonts, c);
  std::copy_n(file.begin() + static_cast<long>(offset_of(c)), 32, g.begin());
  return g;
}

void put(KanjiFonts& fonts, JisCell c, const WideGlyph& g) {
  auto& file = c.row < 48 ? fonts.k1 : fonts.k2;
  std::copy(g.begin(), g.end(), file.begin() + static_cast<long>(offset_of(c)));
}

std::string hex(const WideGlyph& g) {
  std::ostringstream s;
  for (auto b : g) s << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
  return s.str();
}

// Empty when both file pairs hold the same bytes; else where they first differ.
std::string first_difference(const KanjiFonts& actual, const KanjiFonts& expected) {
  if (actual.k1.size() != k_k1_bytes || actual.k2.size() != k_k2_bytes) return "wrong file size";
  for (int row = 1; row <= 84; ++row) {
    for (int cell = 1; cell <= 94; ++cell) {
      const WideGlyph got = glyph_at(actual, {row, cell}), want = glyph_at(expected, {row, cell});
      if (got != want) {
        return "row " + std::to_string(row) + " cell " + std::to_string(cell) + ": got " +
               hex(got) + ", want " + hex(want);
      }
    }
  }
  return "";
}

struct FixtureCase {
  std::vector<const char*> files;  // the BDF font and the same font as PCF
  Encoding encoding;
  std::vector<std::pair<std::uint32_t, JisCell>> placed;  // the font's char code, its cell
  int found;
};

const FixtureCase k_fixtures[] = {
    // Also has ink at row 1 cell 1, which must stay blank, and a glyph in row 13, which JIS X
    // 0208 leaves empty and CP932 fills (①).
    {{"tools/mkfont/testdata/jis_sample.bdf", "tools/mkfont/testdata/jis_sample.pcf"},
     Encoding::jis,
     {{0x2422, {4, 2}}, {0x3021, {16, 1}}, {0x5021, {48, 1}}, {0x7426, {84, 6}}, {0x2D21, {13, 1}}},
     5},
    // Also has 'A', which is not in JIS X 0208; U+2014 stands in for U+2015 at row 1 cell 29.
    {{"tools/mkfont/testdata/unicode_sample.bdf", "tools/mkfont/testdata/unicode_sample.pcf.gz"},
     Encoding::unicode,
     {{0x3042, {4, 2}}, {0x4E9C, {16, 1}}, {0x5F0C, {48, 1}}, {0x2014, {1, 29}}},
     4},
};

TEST(KanjiFonts, BitmapFixturesLandInTheirCellsAndNowhereElse) {
  const JisTable table;
  for (const auto& fixture : k_fixtures) {
    // The glyphs to expect, read from the BDF file.
    const reference::CellGlyphs glyphs = reference::read_bdf(fixture.files.front());
    KanjiFonts expected;
    for (const auto& [code, cell] : fixture.placed) {
      const WideGlyph& g = glyphs.at(code);
      ASSERT_NE(g, WideGlyph{}) << "fixture glyph " << code << " is blank";
      put(expected, cell, g);
    }
    for (const char* file : fixture.files) {
      SCOPED_TRACE(file);
      GlyphSource source(file);
      EXPECT_EQ(source.encoding(), fixture.encoding);
      EXPECT_FALSE(source.outline());
      const KanjiFonts fonts = draw_kanji_fonts(source, table);
      EXPECT_EQ(fonts.found, fixture.found);
      EXPECT_EQ(first_difference(fonts, expected), "");
    }
  }
}

TEST(KanjiFonts, BitmapGlyphsSitWhereTheirBoundingBoxesSay) {
  // jis_sample.bdf: FONT_ASCENT 14, and the top left pixel of every glyph is inked. A glyph with
  // BBX w h x y has its top row at 14 - (y + h) and its left column at x.
  struct Box {
    JisCell cell;
    int top, left, height, width;
  };
  const Box boxes[] = {
      {{4, 2}, 0, 0, 16, 16},  // BBX 16 16 0 -2
      {{16, 1}, 6, 3, 7, 11},  // BBX 11 7 3 1
      {{84, 6}, 12, 8, 4, 8},  // BBX 8 4 8 -2
  };
  const JisTable table;
  GlyphSource source("tools/mkfont/testdata/jis_sample.bdf");
  const KanjiFonts fonts = draw_kanji_fonts(source, table);
  for (const Box& b : boxes) {
    const WideGlyph g = glyph_at(fonts, b.cell);
    auto inked = [&](int y, int x) {
      return (g[static_cast<std::size_t>(2 * y + x / 8)] >> (7 - x % 8) & 1) != 0;
    };
    EXPECT_TRUE(inked(b.top, b.left)) << "row " << b.cell.row << " cell " << b.cell.cell;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool inside =
            y >= b.top && y < b.top + b.height && x >= b.left && x < b.left + b.width;
        if (!inside) {
          EXPECT_FALSE(inked(y, x))
              << "row " << b.cell.row << " cell " << b.cell.cell << " pixel " << x << "," << y;
        }
      }
    }
  }
}

// Installed 16-pixel JIS fonts, compared cell by cell with a reading of the PCF file itself.
class InstalledFont : public testing::TestWithParam<const char*> {};

TEST_P(InstalledFont, EveryCharacterMatchesTheFontsOwnBitmap) {
  const std::string path = GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
  const JisTable table;
  GlyphSource source(path);
  EXPECT_EQ(source.encoding(), Encoding::jis);
  const KanjiFonts fonts = draw_kanji_fonts(source, table);
  EXPECT_EQ(fonts.found, k_assigned_characters);

  const reference::CellGlyphs glyphs = reference::read_pcf(path);
  // First level 1 kanji, first level 2 kanji, a hiragana: the reading itself found them.
  for (std::uint32_t code : {0x3021u, 0x5021u, 0x2422u}) {
    ASSERT_TRUE(glyphs.contains(code));
    ASSERT_NE(glyphs.at(code), WideGlyph{});
  }
  KanjiFonts expected;
  int in_font = 0;
  for (int row = 1; row <= 84; ++row) {
    for (int cell = 1; cell <= 94; ++cell) {
      const auto code = static_cast<std::uint32_t>((row + 0x20) << 8 | (cell + 0x20));
      if (!table.assigned({row, cell}) || !glyphs.contains(code)) continue;
      ++in_font;
      if (row != 1 || cell != 1) put(expected, {row, cell}, glyphs.at(code));
    }
  }
  EXPECT_EQ(in_font, k_assigned_characters);
  EXPECT_EQ(glyph_at(fonts, {1, 1}), WideGlyph{});
  EXPECT_EQ(first_difference(fonts, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Misc, InstalledFont,
                         testing::Values("/usr/share/fonts/X11/misc/j90-16.pcf.gz",
                                         "/usr/share/fonts/X11/misc/shnmk16.pcf.gz"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           std::string name = std::filesystem::path(param.param).stem().stem();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace mkfont

namespace mkfont {
namespace {

// Row 13 from an outline font where the bitmap font lacks it: each character the outline font
// draws lands in its cell, as that font draws it; what the bitmap font has stays its own, and
// nothing else of the files changes.
TEST(KanjiFonts, RowThirteenIsFilledFromAnotherFont) {
  const char* outline = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  if (!std::filesystem::exists(outline)) GTEST_SKIP() << outline << " is not installed";
  const JisTable table;
  GlyphSource bitmap("tools/mkfont/testdata/jis_sample.bdf");
  KanjiFonts fonts = draw_kanji_fonts(bitmap, table);
  const KanjiFonts before = fonts;
  const std::vector<int> missing = fonts.row_13_missing;
  EXPECT_EQ(fonts.row_13_found + static_cast<int>(missing.size()), k_row_13_characters);
  EXPECT_GE(missing.size(), 80u);  // the fixture has one or two of them
  GlyphSource fill(outline);
  const int filled = fill_row_13(fonts, fill);
  EXPECT_GE(filled, 78);  // IPAGothic lacks a few
  EXPECT_EQ(fonts.row_13_missing.size(), missing.size() - std::size_t(filled));
  int drawn = 0;
  for (int cell = 1; cell <= 94; ++cell) {
    const auto c = row_13_character(cell);
    const bool was_missing = std::find(missing.begin(), missing.end(), cell) != missing.end();
    const auto from_fill = c && was_missing ? fill.render({13, cell}, *c) : std::nullopt;
    const WideGlyph want = from_fill.value_or(glyph_at(before, {13, cell}));
    EXPECT_EQ(glyph_at(fonts, {13, cell}), want) << "cell " << cell;
    drawn += from_fill.has_value();
    put(fonts, {13, cell}, glyph_at(before, {13, cell}));
  }
  EXPECT_EQ(drawn, filled);
  EXPECT_EQ(first_difference(fonts, before), "");  // only row 13 changed
  EXPECT_EQ(row_13_character(1), U'\u2460');       // ①
  EXPECT_EQ(row_13_character(74), U'\u3231');      // ㈱
}

}  // namespace
}  // namespace mkfont
