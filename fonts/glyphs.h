// The two bitmap types the viewer draws.
#pragma once

#include <array>
#include <cstdint>

// An 8 × 16 single-byte glyph: byte r is pixel row r from the top; bit 7 is the leftmost pixel.
using NarrowGlyph = std::array<std::uint8_t, 16>;

// A 16 × 16 double-byte glyph, also the record of both kanji font files: row r is bytes 2r (left
// eight pixels) and 2r + 1 (right eight pixels); bit 7 is the leftmost pixel of each byte.
using WideGlyph = std::array<std::uint8_t, 32>;
