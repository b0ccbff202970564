// The contents of k1font16.fnt and k2font16.fnt, drawn from one font.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mkfont/glyph_source.h"
#include "tools/mkfont/jis_table.h"

namespace mkfont {

inline constexpr const char* k_k1_name = "k1font16.fnt";
inline constexpr const char* k_k2_name = "k2font16.fnt";

struct KanjiFonts {
  std::vector<std::uint8_t> k1 = std::vector<std::uint8_t>(k_k1_bytes);
  std::vector<std::uint8_t> k2 = std::vector<std::uint8_t>(k_k2_bytes);
  int found = 0;                    // assigned characters the font has a glyph for
  int row_13_found = 0;             // characters of row 13 the font has
  std::vector<int> row_13_missing;  // the cells of row 13 whose characters it lacks
};

// Every assigned cell of rows 1-84 gets the font's glyph, and so does every character of row 13
// (row_13_character); empty cells and characters the font lacks stay blank.
KanjiFonts draw_kanji_fonts(GlyphSource& source, const JisTable& table);

// The characters of row 13 that `fonts` lack, drawn from `fill` (an outline font, when the
// bitmap font has no row 13); how many it had.
int fill_row_13(KanjiFonts& fonts, GlyphSource& fill);

}  // namespace mkfont
