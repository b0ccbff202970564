// For the tests: reads BDF and PCF fonts directly, without FreeType, and places each glyph in a
// 16 x 16 cell the way the font describes it, so that what volmi-mkfont draws can be checked
// against a reading of the font that shares none of its code.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "fonts/glyphs.h"

namespace mkfont::reference {

// Glyphs by the font's char code, the baseline FONT_ASCENT rows below the cell's top, the bearing
// from the glyph's own metrics, clipped to the cell. Throws std::runtime_error on a bad file.
using CellGlyphs = std::map<std::uint32_t, WideGlyph>;

CellGlyphs read_bdf(const std::string& path);
CellGlyphs read_pcf(const std::string& path);  // .pcf or .pcf.gz

}  // namespace mkfont::reference
