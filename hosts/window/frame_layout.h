// The picture of a graphics screen in the window: mode 6's 200 rows drawn twice each to keep the
// glyphs' shape, then enlarged by a whole number, or reduced to fit a window too small for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/reduced_page.h"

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

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
// Where the picture goes in a window of `window` pixels, centred: whole, at the largest whole
// scale that fits; in a window too small for scale 1, reduced to the largest size of its shape
// that fits (the whole page, in grey levels: no text is lost). Nothing when the window has no
// pixels.
struct Placement {
  Rect to;
  bool reduced = false;
  bool operator==(const Placement&) const = default;
};
std::optional<Placement> place_frame(Size frame, Size window);
// The picture at scale 1 as 0xAARRGGBB pixels, row by row, in the colours of the EGA palette.
std::vector<std::uint32_t> frame_pixels(const pc::Screen& screen);
// A reduced picture as 0xAARRGGBB pixels, row by row, in its own colours.
std::vector<std::uint32_t> reduced_pixels(const reduced_page::ReducedPage& reduced);
// What the window title adds while the page is reduced: the window size that shows it exactly.
std::string reduced_title(Size frame);

}  // namespace window
