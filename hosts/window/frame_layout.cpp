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

int status_rows(const pc::Screen& screen) {
  constexpr int k_text_rows = 25;
  return screen.height / k_text_rows * row_repeat(screen.mode);
}

std::vector<Piece> place_frame(Size frame, int status, Size window) {
  if (frame.width <= 0 || frame.height <= 0 || window.width <= 0 || window.height <= 0) return {};
  if (window.width >= frame.width && window.height >= frame.height) {
    const int scale = fitting_scale(frame, window);
    const Size out{frame.width * scale, frame.height * scale};
    return {Piece{
        {0, 0, frame.width, frame.height},
        {(window.width - out.width) / 2, (window.height - out.height) / 2, out.width, out.height}}};
  }
  const int width = std::min(frame.width, window.width);
  const int x = (window.width - width) / 2;
  if (window.height >= frame.height) {
    const int y = (window.height - frame.height) / 2;
    return {Piece{{0, 0, width, frame.height}, {x, y, width, frame.height}}};
  }
  status = std::clamp(status, 0, frame.height);
  if (window.height <= status) {
    // Not even the status row fits: its top rows.
    const int top = frame.height - status;
    return {Piece{{0, top, width, window.height}, {x, 0, width, window.height}}};
  }
  const int text = window.height - status;
  std::vector<Piece> pieces{Piece{{0, 0, width, text}, {x, 0, width, text}}};
  if (status > 0)
    pieces.push_back(Piece{{0, frame.height - status, width, status}, {x, text, width, status}});
  return pieces;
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
