// Eight pixels at a time: a row of one-byte colour numbers read as 64-bit words.
#pragma once

#include <cstdint>

namespace terminal {

inline constexpr std::uint64_t k_byte_ones = 0x0101010101010101;

// `colour` in each byte of a word.
constexpr std::uint64_t colour_bytes(std::uint8_t colour) {
  return colour * k_byte_ones;
}

// 1 in each byte of `word` that differs from the same byte of `colours`, 0 elsewhere.
constexpr std::uint64_t not_colour(std::uint64_t word, std::uint64_t colours) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
  const std::uint64_t x = word ^ colours;
  return (((x & low7) + low7) | x) >> 7 & k_byte_ones;
}

}  // namespace terminal
