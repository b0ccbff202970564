// Turns a picture into one sixel image: a DCS string a sixel terminal draws at its cursor.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "hosts/terminal/picture.h"

namespace terminal {

// The whole DCS string, ESC P ... ESC \, appended to `frame`. Raster attributes sent; colour
// register n holds colour number n (its picture.rgb), defined for the colours used. Each band
// paints the background colour (the top-left pixel's) over all its pixels, then each other
// colour where it is, so every pixel is painted and a page of text costs little more than its
// lit pixels. Runs of 4 or more as !n, the rows below the picture in the last band left out,
// and no band separator after the last band.
// With a `sink`, the frame is handed to it whenever it holds k_sixel_flush_bytes or more after a
// band: the sink takes it all (leaving `frame` empty), so that the terminal can be reading the
// image while its later bands are encoded.
using FrameSink = std::function<void(std::string& frame)>;
inline constexpr std::size_t k_sixel_flush_bytes = 8192;
void append_sixel(const Picture& picture, std::string& frame, const FrameSink& sink = {});
std::string encode_sixel(const Picture& picture);

}  // namespace terminal
