// The BIOS character fonts of the text cells: code page 437, 256 characters, 8 pixels wide.
#pragma once

#include <cstdint>

namespace pc {

struct CharacterFont {
  int height;                  // pixel rows per character: 8, 14 or 16
  const std::uint8_t* glyphs;  // character c: `height` bytes from glyphs + c × height, top row
                               // first, bit 7 the leftmost pixel
};

extern const CharacterFont k_cp437_8x8;   // mode 6
extern const CharacterFont k_cp437_8x14;  // mode 0x10
extern const CharacterFont k_cp437_8x16;  // mode 0x74

}  // namespace pc
