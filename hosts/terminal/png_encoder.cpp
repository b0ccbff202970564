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

// What the libpng calls work on. It lives outside the function that calls setjmp, so that no
// object with a destructor is on the stack a longjmp unwinds.
struct PngJob {
  const Picture* picture;
  int depth;
  const std::array<std::uint8_t, 256>* index_of;
  const std::array<png_color, 256>* palette;
  int palette_size;
  std::vector<png_byte>* packed;
  std::vector<std::uint8_t>* out;
};

void write_png(png_structp png, png_infop info, const PngJob& job) {
  const Picture& picture = *job.picture;
  png_set_write_fn(png, job.out, append_to_vector, flush_nothing);
  // Pages are runs and repeated rows: unfiltered they compress best (the PNG filters add noise
  // to 1-bit rows); zlib's slowest level gains only a few per cent over its default.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.out_width),
               static_cast<png_uint_32>(picture.out_height), job.depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_PLTE(png, info, job.palette->data(), job.palette_size);
  png_write_info(png, info);

  // Each source row packed once, then written as often as it repeats.
  const int per_byte = 8 / job.depth;
  std::vector<png_byte>& packed = *job.packed;
  int packed_row = -1;
  for (int out_y = 0; out_y < picture.out_height; ++out_y) {
    if (picture.source_row(out_y) != packed_row) {
      packed_row = picture.source_row(out_y);
      std::fill(packed.begin(), packed.end(), png_byte{0});
      const std::uint8_t* row = picture.row(out_y);
      for (int x = 0; x < picture.out_width; ++x) {
        const unsigned index = (*job.index_of)[row[x / picture.x_scale]];
        const int shift = 8 - job.depth - (x % per_byte) * job.depth;
        packed[static_cast<std::size_t>(x / per_byte)] |= static_cast<png_byte>(index << shift);
      }
    }
    png_write_row(png, packed.data());
  }
  png_write_end(png, nullptr);
}

// libpng reports errors (only a failed allocation here) by longjmp back to this frame, which
// holds nothing that a jump could leave half changed.
bool write_png_guarded(png_structp png, png_infop info, const PngJob& job) {
  if (setjmp(png_jmpbuf(png))) return false;
  write_png(png, info, job);
  return true;
}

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
  const PngJob job{
      &picture, depth, &index_of, &palette, used.empty() ? 1 : static_cast<int>(used.size()),
      &packed,  &out};
  const bool written = info != nullptr && write_png_guarded(png, info, job);
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::bad_alloc();
  return out;
}

}  // namespace terminal
