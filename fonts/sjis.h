// Shift-JIS pairs to glyphs of the kanji font files, with the substitutions for pairs that
// cannot be shown: the white square for a bad trail byte, the black square for a code that no
// font file here holds.
#pragma once

#include <cstdint>

// The JIS X 0208 linear index (row − 1) × 94 + (cell − 1), counted from the first glyph of the
// font file it is used with.
using GlyphIndex = std::uint16_t;

struct DoubleByteChar {
  std::uint16_t code = 0;  // the Shift-JIS code after substitutions
  bool in_k2 = false;      // the glyph comes from the K2 font file
  GlyphIndex index = 0;    // the glyph's index within that file
};

constexpr std::uint16_t k_white_square = 0x81A0;  // JIS X 0208 row 2 cell 2
constexpr std::uint16_t k_black_square = 0x81A1;  // JIS X 0208 row 2 cell 3
constexpr std::uint16_t k_first_level2 = 0x989F;  // row 48 cell 1
constexpr std::uint16_t k_last_level2 = 0xEAFC;   // row 84 cell 94
constexpr GlyphIndex k_k2_first_index = 4418;     // 47 rows of 94 in the K1 font file

// 0x81-0x9F and 0xE0-0xFC.
bool is_lead_byte(std::uint16_t value);
// `trail` is the next value of the text stream: 0-255, or -1 at its end.
DoubleByteChar decode_sjis_pair(std::uint16_t lead, std::int16_t trail, bool k2_open);
// For leads 0x81-0x9F, 0xE0-0xEA and trails 0x40-0x7E, 0x80-0xFC.
GlyphIndex sjis_to_glyph_index(std::uint16_t code);
