#include "tools/mkfont/kanji_fonts.h"

#include <algorithm>

namespace mkfont {

KanjiFonts draw_kanji_fonts(GlyphSource& source, const JisTable& table) {
  KanjiFonts fonts;
  for (int row = 1; row <= k_last_row; ++row) {
    for (int cell = 1; cell <= k_cells_per_row; ++cell) {
      const JisCell c{row, cell};
      const auto unicode = table.unicode(c);
      if (!unicode) continue;
      const auto glyph = source.render(c, *unicode);
      if (!glyph) continue;
      ++fonts.found;
      // Row 1 cell 1 is the ideographic space: blank whatever the font draws there.
      if (row == 1 && cell == 1) continue;
      const Slot slot = slot_of(c);
      auto& file = slot.file == KanjiFile::k1 ? fonts.k1 : fonts.k2;
      std::copy(glyph->begin(), glyph->end(), file.begin() + static_cast<long>(slot.offset));
    }
  }
  return fonts;
}

}  // namespace mkfont
