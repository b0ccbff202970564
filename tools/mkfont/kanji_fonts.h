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
  int found = 0;  // assigned characters the font has a glyph for
};

// Every assigned cell of rows 1-84 gets the font's glyph; empty cells and characters the font
// lacks stay blank.
KanjiFonts draw_kanji_fonts(GlyphSource& source, const JisTable& table);

}  // namespace mkfont
