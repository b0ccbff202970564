// Turns a picture into a palette PNG held in memory: the smallest lossless form kitty takes.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/terminal/picture.h"

namespace terminal {

// A picture's pixels as a palette PNG's image data before compression.
struct PngPixels {
  int width = 0, height = 0;          // of the PNG: the picture's, or more with padding
  int depth = 1;                      // bits a pixel: 1, 2, 4 or 8
  std::vector<std::uint8_t> colours;  // the colour number of each palette index, ascending
  std::vector<std::uint8_t> rows;     // each row: filter type 0, then the packed indices
};

// Packs the picture's rows (leftmost pixel in the high bits), with as few bits a pixel as its
// colours need, padded with its background colour (its top-left pixel's) to `width` × `height`
// when these are larger; `pixels` keeps its storage from one call to the next.
void pack_png_pixels(const Picture& picture, PngPixels& pixels, int width = 0, int height = 0);

// An indexed-colour PNG of the picture: one palette entry per colour used (its picture.rgb), 1, 2,
// 4 or 8 bits a pixel, whichever holds them; padded as pack_png_pixels does.
std::vector<std::uint8_t> encode_png(const Picture& picture, int width = 0, int height = 0);

}  // namespace terminal
