// Eight pixels of a character cell's row as one byte, the way the glyphs are written: bit 7 for
// the leftmost pixel, a bit set where the pixel is not colour 0. The page history and the
// reading of a page's text look at a screen this way, a word of eight pixels at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace cell_bits {

static_assert(std::endian::native == std::endian::little);

// The eight pixels from `pixels` on.
inline std::uint8_t row_bits(const std::uint8_t* pixels) {
  std::uint64_t word;
  std::memcpy(&word, pixels, sizeof word);
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
  // The top bit of each byte: set where the byte is not 0 (no carry crosses a byte).
  const std::uint64_t lit = (((word & low7) + low7) | word) & ~low7;
  // Byte i (pixel i from the left, the lowest byte first) lands on bit 7 − i of the top byte.
  return static_cast<std::uint8_t>(((lit >> 7) * 0x8040201008040201u) >> 56);
}

}  // namespace cell_bits
