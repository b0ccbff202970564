#include "hosts/web/rgba_frame.h"

#include <array>
#include <cstring>

#include "hosts/window/frame_layout.h"

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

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
    std::uint8_t bytes[8];
    std::memcpy(bytes, colours[i >> 4], 4);
    std::memcpy(bytes + 4, colours[i & 0x0F], 4);
    std::memcpy(&out[i], bytes, 8);
  }
  return out;
}

#ifdef __wasm_simd128__
// Sixteen pixels at a time: each colour number picks its R, G and B out of a 16-byte table, and
// the four planes are interleaved into 64 bytes of RGBA. Returns how many pixels it did.
std::size_t convert_wide(const std::uint8_t* in, std::size_t width, std::uint8_t* out) {
  alignas(16) std::uint8_t planes[3][16];
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t rgb = pc::k_ega_palette[i];
    planes[0][i] = static_cast<std::uint8_t>(rgb >> 16);
    planes[1][i] = static_cast<std::uint8_t>(rgb >> 8);
    planes[2][i] = static_cast<std::uint8_t>(rgb);
  }
  const v128_t reds = wasm_v128_load(planes[0]), greens = wasm_v128_load(planes[1]),
               blues = wasm_v128_load(planes[2]);
  const v128_t low_nibble = wasm_i8x16_splat(0x0F), opaque = wasm_i8x16_splat(-1);
  std::size_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const v128_t colour = wasm_v128_and(wasm_v128_load(in + x), low_nibble);
    const v128_t r = wasm_i8x16_swizzle(reds, colour), g = wasm_i8x16_swizzle(greens, colour),
                 b = wasm_i8x16_swizzle(blues, colour);
    const v128_t rg_low =
        wasm_i8x16_shuffle(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t rg_high =
        wasm_i8x16_shuffle(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const v128_t ba_low =
        wasm_i8x16_shuffle(b, opaque, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t ba_high =
        wasm_i8x16_shuffle(b, opaque, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    std::uint8_t* o = out + x * 4;
    wasm_v128_store(o, wasm_i16x8_shuffle(rg_low, ba_low, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(o + 16, wasm_i16x8_shuffle(rg_low, ba_low, 4, 12, 5, 13, 6, 14, 7, 15));
    wasm_v128_store(o + 32, wasm_i16x8_shuffle(rg_high, ba_high, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(o + 48, wasm_i16x8_shuffle(rg_high, ba_high, 4, 12, 5, 13, 6, 14, 7, 15));
  }
  return x;
}
#endif

}  // namespace

void draw_frame(const pc::Screen& screen, Frame& frame) {
  static const std::array<std::uint64_t, 256> k_pairs = rgba_pairs();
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
    std::size_t x = 0;
#ifdef __wasm_simd128__
    x = convert_wide(in, width, out);
#endif
    for (; x + 1 < width; x += 2) {
      const std::uint64_t two = k_pairs[(in[x] & 0x0Fu) << 4 | (in[x + 1] & 0x0Fu)];
      std::memcpy(out + x * 4, &two, 8);
    }
    if (x < width) std::memcpy(out + x * 4, &k_pairs[(in[x] & 0x0Fu) << 4], 4);
    for (std::size_t r = 1; r < repeat_rows; ++r) std::memcpy(out + row_bytes * r, out, row_bytes);
    out += row_bytes * repeat_rows;
  }
}

}  // namespace web
