/*
 * Sets up a page's picture at a whole-number scale and scans pictures for their colours, walking
 * image rows but source columns, so pixels cut off by a smaller output size are not counted.
 */
#include "hosts/terminal/picture.h"

#include <algorithm>
#include <array>

namespace terminal {

Picture whole_picture(const std::uint8_t* pixels, int width, int height, int x_scale, int y_scale) {
  Picture p;
  p.pixels = pixels;
  p.width = width;
  p.height = height;
  p.x_scale = x_scale;
  p.y_scale = y_scale;
  p.out_width = width * x_scale;
  p.out_height = height * y_scale;
  return p;
}

std::vector<std::uint8_t> colours_used(const Picture& picture) {
  std::array<bool, 256> seen{};
  // Rounded up, so a source pixel shown only in part still counts: 5 image columns at scale 2 read
  // 3 source pixels.
  const int columns = (picture.out_width + picture.x_scale - 1) / picture.x_scale;
  int last_row = -1;
  for (int out_y = 0; out_y < picture.out_height; ++out_y) {
    // Enlarged rows repeat their source row, so each is scanned once.
    if (picture.source_row(out_y) == last_row) continue;
    last_row = picture.source_row(out_y);
    const std::uint8_t* row = picture.row(out_y);
    for (int x = 0; x < columns; ++x) seen[row[x]] = true;
  }
  std::vector<std::uint8_t> used;
  for (std::size_t c = 0; c < seen.size(); ++c) {
    if (seen[c]) used.push_back(static_cast<std::uint8_t>(c));
  }
  return used;
}

FirstColours first_colours(const Picture& picture) {
  // Reads the first pixel unconditionally, so the picture must not be empty.
  FirstColours c{picture.row(0)[0], picture.row(0)[0]};
  const int columns = (picture.out_width + picture.x_scale - 1) / picture.x_scale;
  for (int y = 0; y < picture.out_height; ++y) {
    const std::uint8_t* row = picture.row(y);
    const std::uint8_t* other =
        std::find_if(row, row + columns, [&](std::uint8_t p) { return p != c.background; });
    if (other != row + columns) {
      c.foreground = *other;
      break;
    }
  }
  return c;
}

}  // namespace terminal
