#include "hosts/terminal/png_encoder.h"

#include <png.h>
#include <algorithm>
#include <array>
#include <csetjmp>
#include <new>

#include "pc/screen.h"

namespace terminal {
namespace {

void append_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

}  // namespace

std::vector<std::uint8_t> encode_png(const Picture& picture) {
  const std::vector<std::uint8_t> used = colours_used(picture);
  std::array<std::uint8_t, 256> index_of{};
  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < used.size(); ++i) {
    index_of[used[i]] = static_cast<std::uint8_t>(i);
    const std::uint32_t rgb = pc::k_ega_palette[used[i] & 15];
    palette[i] = png_color{static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                           static_cast<png_byte>(rgb)};
  }
  const int depth = used.size() <= 2 ? 1 : used.size() <= 4 ? 2 : used.size() <= 16 ? 4 : 8;
  const int per_byte = 8 / depth;
  std::vector<png_byte> packed(
      static_cast<std::size_t>((picture.out_width + per_byte - 1) / per_byte));
  std::vector<std::uint8_t> out;
  out.reserve(16384);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  // libpng reports errors (only a failed allocation here) by longjmp; nothing below this point
  // owns memory of its own, so jumping back over it is safe.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &out, append_to_vector, flush_nothing);
  // Pages are runs and repeated rows: unfiltered they compress best (the PNG filters add noise
  // to 1-bit rows); zlib's slowest level gains only a few per cent over its default.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.out_width),
               static_cast<png_uint_32>(picture.out_height), depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_PLTE(png, info, palette.data(), used.empty() ? 1 : static_cast<int>(used.size()));
  png_write_info(png, info);

  // Each source row packed once, then written as often as it repeats.
  int packed_row = -1;
  for (int out_y = 0; out_y < picture.out_height; ++out_y) {
    if (picture.source_row(out_y) != packed_row) {
      packed_row = picture.source_row(out_y);
      std::fill(packed.begin(), packed.end(), png_byte{0});
      const std::uint8_t* row = picture.row(out_y);
      for (int x = 0; x < picture.out_width; ++x) {
        const unsigned index = index_of[row[x / picture.x_scale]];
        const int shift = 8 - depth - (x % per_byte) * depth;
        packed[static_cast<std::size_t>(x / per_byte)] |= static_cast<png_byte>(index << shift);
      }
    }
    png_write_row(png, packed.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace terminal
