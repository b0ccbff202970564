// The picture of a graphics screen in the window: mode 6's 200 rows drawn twice each to keep the
// glyphs' shape, then enlarged by a whole number.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/screen.h"

namespace window {

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// How many window rows each screen row takes at scale 1.
int row_repeat(std::uint8_t mode);
// The picture at scale 1.
Size frame_size(const pc::Screen& screen);
// The largest whole scale at which `frame` fits in `bounds`; at least 1, also when the bounds are
// unknown (0) or too small.
int fitting_scale(Size frame, Size bounds);
// The picture at scale 1 as 0xAARRGGBB pixels, row by row, in the colours of the EGA palette.
std::vector<std::uint32_t> frame_pixels(const pc::Screen& screen);

}  // namespace window
