// Puts glyph bitmaps on the graphics screen, one plot_pixel per set bit, in reading order.
// No background, no clipping: the callers keep line and column inside the page.
#pragma once

#include <cstdint>

#include "fonts/glyphs.h"

void draw_narrow_glyph(std::uint16_t line, std::uint16_t column, const NarrowGlyph& glyph);
void draw_wide_glyph(std::uint16_t line, std::uint16_t column, const WideGlyph& glyph);
