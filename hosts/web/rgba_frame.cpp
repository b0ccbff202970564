#include "hosts/web/rgba_frame.h"

#include <array>
#include <cstring>

#include "hosts/window/frame_layout.h"

namespace web {
namespace {

// Each colour number as the four bytes R, G, B, 255.
std::array<std::array<std::uint8_t, 4>, 16> rgba_palette() {
  std::array<std::array<std::uint8_t, 4>, 16> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint32_t rgb = pc::k_ega_palette[i];
    out[i] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
              static_cast<std::uint8_t>(rgb), 0xFF};
  }
  return out;
}

}  // namespace

void draw_frame(const pc::Screen& screen, Frame& frame) {
  static const auto k_palette = rgba_palette();
  const window::Size size = window::frame_size(screen);
  const int repeat = window::row_repeat(screen.mode);
  frame.width = size.width;
  frame.height = size.height;
  const std::size_t row_bytes = static_cast<std::size_t>(size.width) * 4;
  frame.rgba.resize(row_bytes * static_cast<std::size_t>(size.height));
  if (screen.pixels == nullptr) return;
  const auto width = static_cast<std::size_t>(screen.width);
  const auto repeat_rows = static_cast<std::size_t>(repeat);
  std::uint8_t* out = frame.rgba.data();
  for (int y = 0; y < screen.height; ++y) {
    const std::uint8_t* in = screen.pixels + static_cast<std::size_t>(y) * width;
    std::uint8_t* row = out;
    for (int x = 0; x < screen.width; ++x, row += 4)
      std::memcpy(row, k_palette[in[x] & 0x0F].data(), 4);
    for (std::size_t r = 1; r < repeat_rows; ++r) std::memcpy(out + row_bytes * r, out, row_bytes);
    out += row_bytes * repeat_rows;
  }
}

}  // namespace web
