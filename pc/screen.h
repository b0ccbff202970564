// What the display shows, as hosts read it.
#pragma once

#include <cstdint>

namespace pc {

// One byte per pixel: the colour number 0-15 of the EGA palette.
struct Screen {
  std::uint8_t mode = 3;                 // BIOS mode number now in force, without bit 7
  bool graphics = false;                 // false: the host's own text screen (the start mode)
  int width = 0, height = 0;             // in pixels; 0 in a text mode
  const std::uint8_t* pixels = nullptr;  // width × height colour numbers, row by row from the top
  std::uint64_t generation = 0;          // changes whenever a pixel may have changed
};

// The 16 standard EGA colours as 0xRRGGBB.
inline constexpr std::uint32_t k_ega_palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace pc
