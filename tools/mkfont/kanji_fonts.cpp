/*
 * Draws each character's glyph through a GlyphSource and copies it to the offset slot_of gives, in
 * buffers that start zeroed, so whatever is skipped stays blank. draw_kanji_fonts runs first and
 * records the row 13 cells it could not draw; fill_row_13 then works through that list with a
 * second font.
 */
#include "tools/mkfont/kanji_fonts.h"

#include <algorithm>

namespace mkfont {
namespace {

void put(KanjiFonts& fonts, JisCell c, const WideGlyph& glyph) {
  const Slot slot = slot_of(c);
  auto& file = slot.file == KanjiFile::k1 ? fonts.k1 : fonts.k2;
  std::copy(glyph.begin(), glyph.end(), file.begin() + static_cast<long>(slot.offset));
}

}  // namespace

KanjiFonts draw_kanji_fonts(GlyphSource& source, const JisTable& table) {
  KanjiFonts fonts;
  for (int row = 1; row <= k_last_row; ++row) {
    for (int cell = 1; cell <= k_cells_per_row; ++cell) {
      const JisCell c{row, cell};
      const auto unicode = table.unicode(c);
      if (!unicode) continue;
      const auto glyph = source.render(c, *unicode);
      if (!glyph) continue;
      // Counted before the blanking below, so a font's space glyph still adds to the total.
      ++fonts.found;
      // Row 1 cell 1 is the ideographic space: blank whatever the font draws there.
      if (row == 1 && cell == 1) continue;
      put(fonts, c, *glyph);
    }
  }
  // The standard leaves row 13 empty, so the loop above skipped it and `found` excludes these
  // characters.
  for (int cell = 1; cell <= k_cells_per_row; ++cell) {
    const auto unicode = row_13_character(cell);
    if (!unicode) continue;
    const auto glyph = source.render({k_row_13, cell}, *unicode);
    if (glyph) {
      ++fonts.row_13_found;
      put(fonts, {k_row_13, cell}, *glyph);
    } else {
      fonts.row_13_missing.push_back(cell);
    }
  }
  return fonts;
}

int fill_row_13(KanjiFonts& fonts, GlyphSource& fill) {
  int filled = 0;
  std::vector<int> still_missing;
  for (int cell : fonts.row_13_missing) {
    // The dereference relies on the list holding only cells for which row_13_character has a
    // value.
    const auto glyph = fill.render({k_row_13, cell}, *row_13_character(cell));
    if (!glyph) {
      still_missing.push_back(cell);
      continue;
    }
    put(fonts, {k_row_13, cell}, *glyph);
    ++filled;
  }
  // Replaced only after the loop, which is still iterating over the old list.
  fonts.row_13_missing = std::move(still_missing);
  return filled;
}

}  // namespace mkfont
