// The built-in 8 × 16 font of the single-byte codes: JIS-Roman at 0x20-0x7F (ASCII with the yen
// sign at 0x5C and a wave at the top of the cell at 0x7E) and the JIS X 0201 half-width katakana
// and marks at 0xA0-0xDF.
#pragma once

#include <array>
#include <cstdint>

#include "fonts/glyphs.h"

// Codes 0x20-0x7F: the glyph of code c is entry c − 0x20.
extern const std::array<NarrowGlyph, 96> roman_glyphs;
// Codes 0xA0-0xDF: the glyph of code c is entry c − 0xA0.
extern const std::array<NarrowGlyph, 64> katakana_glyphs;

// Copies the built-in glyph of `code` into `cell`: 0xA0-0xDF from katakana_glyphs, else 0x20-0x7F
// from roman_glyphs; any other code leaves `cell` exactly as it was.
void lookup_narrow_glyph(std::uint16_t code, NarrowGlyph& cell);
