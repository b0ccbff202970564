/*
 * Turns a screen of one colour number per byte into RGBA rows. A table built once gives the bytes
 * for two pixels at a time; draw_frame sizes the buffer, converts each screen row once and copies
 * the finished row where the mode repeats it.
 */
#include "hosts/web/rgba_frame.h"

#include <array>
#include <cstring>

#include "hosts/window/frame_layout.h"

namespace web {
namespace {

// Two neighbouring colour numbers (the first one's in the high nibble) as the eight bytes R, G,
// B, 255, R, G, B, 255 in memory: a page of 640 × 400 converts in half the steps.
std::array<std::uint64_t, 256> rgba_pairs() {
  std::array<std::uint8_t[4], 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint32_t rgb = pc::k_ega_palette[i];
    colours[i][0] = static_cast<std::uint8_t>(rgb >> 16);
    colours[i][1] = static_cast<std::uint8_t>(rgb >> 8);
    colours[i][2] = static_cast<std::uint8_t>(rgb);
    colours[i][3] = 0xFF;
  }
  std::array<std::uint64_t, 256> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Put together byte by byte and copied with memcpy, so the order in memory is the same on any
    // byte order of the machine.
    std::uint8_t bytes[8];
    std::memcpy(bytes, colours[i >> 4], 4);
    std::memcpy(bytes + 4, colours[i & 0x0F], 4);
    std::memcpy(&out[i], bytes, 8);
  }
  return out;
}

}  // namespace

void draw_frame(const pc::Screen& screen, Frame& frame) {
  static const std::array<std::uint64_t, 256> k_pairs = rgba_pairs();
  const window::Size size = window::frame_size(screen);
  const int repeat = window::row_repeat(screen.mode);
  frame.width = size.width;
  frame.height = size.height;
  const std::size_t row_bytes = static_cast<std::size_t>(size.width) * 4;
  frame.rgba.resize(row_bytes * static_cast<std::size_t>(size.height));
  // The size is already set here, so width, height and buffer length agree even for a screen
  // without pixels.
  if (screen.pixels == nullptr) return;
  const auto width = static_cast<std::size_t>(screen.width);
  const auto repeat_rows = static_cast<std::size_t>(repeat);
  std::uint8_t* out = frame.rgba.data();
  for (int y = 0; y < screen.height; ++y) {
    const std::uint8_t* in = screen.pixels + static_cast<std::size_t>(y) * width;
    std::size_t x = 0;
    for (; x + 1 < width; x += 2) {
      // The masks keep the index below 256: colours 0x0C and 0x0A give entry 0xCA.
      const std::uint64_t two = k_pairs[(in[x] & 0x0Fu) << 4 | (in[x + 1] & 0x0Fu)];
      std::memcpy(out + x * 4, &two, 8);
    }
    // An odd width leaves one pixel over: it goes in the high nibble, and only the first four
    // bytes of the entry are taken, as eight would run past the row.
    if (x < width) std::memcpy(out + x * 4, &k_pairs[(in[x] & 0x0Fu) << 4], 4);
    for (std::size_t r = 1; r < repeat_rows; ++r) std::memcpy(out + row_bytes * r, out, row_bytes);
    out += row_bytes * repeat_rows;
  }
}

}  // namespace web
