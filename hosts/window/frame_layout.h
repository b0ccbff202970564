// The picture of a graphics screen in the window: mode 6's 200 rows drawn twice each to keep the
// glyphs' shape, then enlarged by a whole number, or cut to a window too small for it.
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
// Rows of the picture at scale 1 that hold the status row, the last of the screen's 25 text rows.
int status_rows(const pc::Screen& screen);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
// A part of the picture at scale 1 and where it goes in the window.
struct Piece {
  Rect from, to;
  bool operator==(const Piece&) const = default;
};
// Where the picture goes in a window of `window` pixels: whole, centred, at the largest whole
// scale that fits; in a window too small for scale 1, at scale 1 from the left (centred where
// the width allows), cut at the bottom but with its last `status` rows kept at the window's
// bottom, so that the prompts stay in view. Nothing when the window has no pixels.
std::vector<Piece> place_frame(Size frame, int status, Size window);
// The picture at scale 1 as 0xAARRGGBB pixels, row by row, in the colours of the EGA palette.
std::vector<std::uint32_t> frame_pixels(const pc::Screen& screen);

}  // namespace window
