// The picture of a graphics screen as a canvas takes it: RGBA bytes, mode 6's rows twice each
// (as in the window), at scale 1; the page enlarges it.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/screen.h"

namespace web {

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4 bytes, row by row from the top
};

// Fills `frame` with what `screen` shows; its buffer is kept from call to call.
void draw_frame(const pc::Screen& screen, Frame& frame);

}  // namespace web
