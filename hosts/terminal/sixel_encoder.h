// Turns a picture into one sixel image: a DCS string a sixel terminal draws at its cursor.
#pragma once

#include <string>

#include "hosts/terminal/picture.h"

namespace terminal {

// The whole DCS string, ESC P ... ESC \. One colour register per colour used (EGA palette),
// every pixel painted, raster attributes sent, runs of 4 or more as !n, the rows below the
// picture in the last band left out, and no band separator after the last band.
std::string encode_sixel(const Picture& picture);

}  // namespace terminal
