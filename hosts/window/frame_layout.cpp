/*
 * Works out how large a screen's picture is, where it goes in the window and which colours its
 * pixels have. The sizes from frame_size() are the input of place_frame(), which picks whole
 * scaling or reduction; its result tells which of the two pixel functions suits the picture.
 * Nothing is kept between calls.
 */
#include "hosts/window/frame_layout.h"

#include <algorithm>

namespace window {

int row_repeat(std::uint8_t mode) {
  return mode == 6 ? 2 : 1;
}

Size frame_size(const pc::Screen& screen) {
  return Size{screen.width, screen.height * row_repeat(screen.mode)};
}

int fitting_scale(Size frame, Size bounds) {
  if (frame.width <= 0 || frame.height <= 0) return 1;
  // The tighter direction decides: 640x400 in 1920x1080 allows 3 across but 2 down, so 2.
  return std::max(1, std::min(bounds.width / frame.width, bounds.height / frame.height));
}

std::optional<Placement> place_frame(Size frame, Size window) {
  if (frame.width <= 0 || frame.height <= 0 || window.width <= 0 || window.height <= 0) {
    return std::nullopt;
  }
  Placement p;
  Size out;
  // Both sides must fit at scale 1, since fitting_scale() returns 1 even for a window that is too
  // small.
  if (window.width >= frame.width && window.height >= frame.height) {
    const int scale = fitting_scale(frame, window);
    out = Size{frame.width * scale, frame.height * scale};
  } else {
    const reduced_page::Size size =
        reduced_page::fitting_size({frame.width, frame.height}, {window.width, window.height});
    out = Size{size.width, size.height};
    p.reduced = true;
  }
  // An odd pixel left over goes to the right or bottom, as the halves round down.
  p.to =
      Rect{(window.width - out.width) / 2, (window.height - out.height) / 2, out.width, out.height};
  return p;
}

std::vector<std::uint32_t> frame_pixels(const pc::Screen& screen) {
  const Size size = frame_size(screen);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) *
                                 static_cast<std::size_t>(size.height));
  // Without pixels the picture keeps its full size, with each value 0.
  if (screen.pixels == nullptr) return out;
  const int repeat = row_repeat(screen.mode);
  const auto width = static_cast<std::size_t>(screen.width);
  for (int y = 0; y < size.height; ++y) {
    // In mode 6, output rows 0 and 1 both read screen row 0.
    const std::uint8_t* row = screen.pixels + static_cast<std::size_t>(y / repeat) * width;
    std::uint32_t* to = out.data() + static_cast<std::size_t>(y) * width;
    // The mask keeps the index within 16 colours; the top byte makes the pixel opaque.
    for (std::size_t x = 0; x < width; ++x) to[x] = 0xFF000000u | pc::k_ega_palette[row[x] & 0x0F];
  }
  return out;
}

std::vector<std::uint32_t> reduced_pixels(const reduced_page::ReducedPage& reduced) {
  std::vector<std::uint32_t> out(reduced.pixels.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = 0xFF000000u | reduced.palette[reduced.pixels[i] & 0x0F];
  }
  return out;
}

std::string reduced_title(Size frame) {
  return " (reduced: " + std::to_string(frame.width) + "\u00d7" + std::to_string(frame.height) +
         " pixels show it exactly)";
}

}  // namespace window
