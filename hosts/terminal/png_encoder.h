// Turns a picture into a palette PNG held in memory: the smallest lossless form kitty takes.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/terminal/picture.h"

namespace terminal {

// A picture's pixels as a palette PNG's image data before compression.
struct PngPixels {
  int depth = 1;                      // bits a pixel: 1, 2, 4 or 8
  std::vector<std::uint8_t> colours;  // the colour number of each palette index, ascending
  std::vector<std::uint8_t> rows;     // each row: filter type 0, then the packed indices
};

// Packs the picture's rows (leftmost pixel in the high bits), with as few bits a pixel as its
// colours need; `pixels` keeps its storage from one call to the next.
void pack_png_pixels(const Picture& picture, PngPixels& pixels);

// An indexed-colour PNG of the picture: one palette entry per colour used (EGA palette), 1, 2, 4
// or 8 bits a pixel, whichever holds them.
std::vector<std::uint8_t> encode_png(const Picture& picture);

}  // namespace terminal
