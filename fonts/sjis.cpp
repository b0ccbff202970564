#include "fonts/sjis.h"

bool is_lead_byte(std::uint16_t value) {
  return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
}

DoubleByteChar decode_sjis_pair(std::uint16_t lead, std::int16_t trail_value, bool k2_open) {
  // Every test is unsigned 16-bit: the end of the stream behaves as 0xFFFF.
  auto trail = static_cast<std::uint16_t>(trail_value);
  if (static_cast<std::uint16_t>(lead << 8) > 0xEA00) {  // leads 0xEB-0xFC: no such rows
    lead = 0x81;
    trail = 0xA1;
  }
  DoubleByteChar ch;
  ch.code = (trail < 0x40 || trail == 0x7F || trail > 0xFC)
                ? k_white_square
                : static_cast<std::uint16_t>(lead << 8 | trail);
  const bool level2 = ch.code >= k_first_level2 && ch.code <= k_last_level2;
  if (level2 && !k2_open) ch.code = k_black_square;
  ch.in_k2 = level2 && k2_open;
  ch.index = sjis_to_glyph_index(ch.code);
  if (ch.in_k2) ch.index = static_cast<GlyphIndex>(ch.index - k_k2_first_index);
  return ch;
}

GlyphIndex sjis_to_glyph_index(std::uint16_t code) {
  const unsigned lead = code >> 8, trail = code & 0xFF;
  // Each lead byte covers two rows of 94: 188 consecutive indexes; trail 0x7F is not used.
  const unsigned rows_pair = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
  const unsigned cell = trail <= 0x7E ? trail - 0x40 : trail - 0x41;
  return static_cast<GlyphIndex>(188 * rows_pair + cell);
}
