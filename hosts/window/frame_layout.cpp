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
  return std::max(1, std::min(bounds.width / frame.width, bounds.height / frame.height));
}

std::vector<std::uint32_t> frame_pixels(const pc::Screen& screen) {
  const Size size = frame_size(screen);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) *
                                 static_cast<std::size_t>(size.height));
  if (screen.pixels == nullptr) return out;
  const int repeat = row_repeat(screen.mode);
  const auto width = static_cast<std::size_t>(screen.width);
  for (int y = 0; y < size.height; ++y) {
    const std::uint8_t* row = screen.pixels + static_cast<std::size_t>(y / repeat) * width;
    std::uint32_t* to = out.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) to[x] = 0xFF000000u | pc::k_ega_palette[row[x] & 0x0F];
  }
  return out;
}

}  // namespace window
