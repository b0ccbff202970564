// Eight or sixteen pixels at a time: a row of one-byte colour numbers read as 64-bit words or
// as vectors.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace terminal {

// Byte i of a word read from memory is bits 8i to 8i + 7.
static_assert(std::endian::native == std::endian::little);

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

// Sixteen pixels as one value of GCC's and clang's vector types: SSE2 on x86-64, the machine's
// own vectors elsewhere. A comparison gives 0xFF in the lanes where it holds, 0 elsewhere.
using Lanes = std::uint8_t __attribute__((vector_size(16)));

inline Lanes load_lanes(const std::uint8_t* p) {
  Lanes lanes;
  std::memcpy(&lanes, p, sizeof lanes);
  return lanes;
}

// A word of bytes 0 or 1 as eight bits, byte i (the i-th in memory) in bit i: each byte's bit
// lands on its own place in the top byte of the product, with no two products overlapping.
constexpr std::uint8_t byte_bits(std::uint64_t ones) {
  return static_cast<std::uint8_t>((ones * 0x0102040810204080) >> 56);
}

}  // namespace terminal
