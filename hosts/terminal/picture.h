// A page as a terminal receives it: the emulated screen's pixels enlarged by whole numbers, or a
// reduced page's grey levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/screen.h"

namespace terminal {

struct Picture {
  const std::uint8_t* pixels = nullptr;  // width × height colour numbers 0-15, row by row
  int width = 0, height = 0;             // of the source, in pixels
  int x_scale = 1, y_scale = 1;          // each source pixel becomes x_scale × y_scale pixels
  int out_width = 0, out_height = 0;     // of the image sent; at most width × x_scale etc.
  // 0xRRGGBB of each colour number (16 entries): a reduced page's own; the EGA colours if null.
  const std::uint32_t* palette = nullptr;

  std::uint32_t rgb(std::uint8_t colour) const {
    return (palette != nullptr ? palette : pc::k_ega_palette)[colour & 15];
  }
  // The source row that image row `out_y` shows.
  int source_row(int out_y) const { return out_y / y_scale; }
  const std::uint8_t* row(int out_y) const {
    return pixels + static_cast<std::size_t>(source_row(out_y)) * static_cast<std::size_t>(width);
  }
  std::uint8_t at(int out_x, int out_y) const { return row(out_y)[out_x / x_scale]; }
};

// A picture the terminal enlarges itself: sent at scale 1, padded to `width` × `height` with its
// background, and shown `x_scale` × `y_scale` times as large over `columns` × `rows` cells,
// which that enlargement fills exactly.
struct CellPlacement {
  int columns = 0, rows = 0;
  int width = 0, height = 0;
};

// A picture of the whole source at the given scale, nothing cut.
Picture whole_picture(const std::uint8_t* pixels, int width, int height, int x_scale, int y_scale);

// The colour numbers the picture's visible pixels use, ascending.
std::vector<std::uint8_t> colours_used(const Picture& picture);

// The top-left pixel's colour (a page's background) and the first other colour from the top
// (its text), or the background twice when the picture has one colour. Pages with more colours
// have these two among them.
struct FirstColours {
  std::uint8_t background, foreground;
};
FirstColours first_colours(const Picture& picture);

}  // namespace terminal
