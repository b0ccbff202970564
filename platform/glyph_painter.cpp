/*
 * Turns glyph bitmaps into pixels: a text cell position is scaled to the pixel of its top-left
 * corner, then the sixteen rows are walked downwards and each row byte goes to a shared helper
 * that plots its set bits.
 */
#include "platform/glyph_painter.h"

#include "platform/video.h"

namespace {

constexpr std::uint16_t k_cell_width = 8, k_cell_height = 16;

// Plots the set bits of one row byte, leftmost (bit 7) first, from pixel column x.
void plot_row_byte(std::uint16_t y, std::uint16_t x, std::uint8_t bits) {
  for (int b = 7; b >= 0; --b) {
    if (bits & (1u << b)) plot_pixel(y, static_cast<std::uint16_t>(x + 7 - b));
  }
}

}  // namespace

void draw_narrow_glyph(std::uint16_t line, std::uint16_t column, const NarrowGlyph& glyph) {
  const auto y0 = static_cast<std::uint16_t>(k_cell_height * line);
  const auto x0 = static_cast<std::uint16_t>(k_cell_width * column);
  for (std::size_t i = 0; i < 16; ++i)
    plot_row_byte(static_cast<std::uint16_t>(y0 + i), x0, glyph[i]);
}

void draw_wide_glyph(std::uint16_t line, std::uint16_t column, const WideGlyph& glyph) {
  const auto y0 = static_cast<std::uint16_t>(k_cell_height * line);
  const auto x0 = static_cast<std::uint16_t>(k_cell_width * column);
  for (std::size_t i = 0; i < 16; ++i) {
    const auto y = static_cast<std::uint16_t>(y0 + i);
    plot_row_byte(y, x0, glyph[2 * i]);
    // The second byte of each pair is the right half: row 15 takes byte 30 at x0 and byte 31 at x0
    // + 8.
    plot_row_byte(y, static_cast<std::uint16_t>(x0 + 8), glyph[2 * i + 1]);
  }
}
