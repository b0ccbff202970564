// Turns a picture into a palette PNG held in memory: the smallest lossless form kitty takes.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/terminal/picture.h"

namespace terminal {

// An indexed-colour PNG of the picture: one palette entry per colour used (EGA palette), 1, 2, 4
// or 8 bits a pixel, whichever holds them.
std::vector<std::uint8_t> encode_png(const Picture& picture);

}  // namespace terminal
