#include "hosts/terminal/png_encoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "hosts/terminal/pixel_words.h"
#include "pc/screen.h"

namespace terminal {
namespace {

// Eight bytes of 0 or 1 as one byte, the first in the high bit: each byte's bit lands on its
// own place in the top byte of the product, with no two products overlapping.
std::uint8_t gather_bits(std::uint64_t ones) {
  return static_cast<std::uint8_t>((ones * 0x8040201008040201) >> 56);
}

// The row of source pixels that an output row shows, each repeated x_scale times and cut to
// out_width, then `pad` up to `width` and on to a whole number of 8; `wide` holds it when the
// source row itself will not do.
const std::uint8_t* output_row(const Picture& picture, int out_y, int width_in_all,
                               std::uint8_t pad, std::vector<std::uint8_t>& wide) {
  const std::uint8_t* row = picture.row(out_y);
  if (picture.x_scale == 1 && width_in_all == picture.out_width && width_in_all % 8 == 0) {
    return row;
  }
  const std::size_t width = static_cast<std::size_t>(picture.out_width);
  wide.resize((static_cast<std::size_t>(width_in_all) + 7) / 8 * 8);
  std::uint8_t* at = wide.data();
  std::uint8_t* const end = wide.data() + width;
  for (const std::uint8_t* p = row; at < end; ++p) {
    const std::size_t n =
        std::min(static_cast<std::size_t>(picture.x_scale), static_cast<std::size_t>(end - at));
    std::memset(at, *p, n);
    at += n;
  }
  std::fill(at, wide.data() + wide.size(), pad);
  return wide.data();
}

// The pixels of output row `y` to pack, or nullptr when they are those of the row packed last
// (an enlarged source row, or the padding below the picture): `out` holds a copy of it then.
const std::uint8_t* row_to_pack(const Picture& picture, int y, int width, std::uint8_t pad,
                                std::uint8_t* out, std::size_t stride, int& packed_source,
                                std::vector<std::uint8_t>& wide) {
  // Rows below the picture are padding, like the last one's padding.
  const int source = y < picture.out_height ? picture.source_row(y) : -2;
  if (source == packed_source) {
    std::memcpy(out, out - stride, stride);
    return nullptr;
  }
  packed_source = source;
  if (source != -2) return output_row(picture, y, width, pad, wide);
  wide.assign((static_cast<std::size_t>(width) + 7) / 8 * 8, pad);
  return wide.data();
}

// Two colours at most, one bit a pixel: index 1 where the pixel is `high`. False as soon as a
// third colour turns up (the colours are checked in the same pass as the packing).
bool pack_two_colours(const Picture& picture, const PngPixels& size, std::uint8_t low,
                      std::uint8_t high, std::uint8_t pad, std::vector<std::uint8_t>& rows,
                      std::vector<std::uint8_t>& wide) {
  const std::size_t stride = static_cast<std::size_t>(size.width + 7) / 8 + 1;
  const std::uint64_t low_bytes = colour_bytes(low), high_bytes = colour_bytes(high);
  const bool one_colour = low == high;
  std::uint64_t third = 0;
  Lanes third_lanes{};
  int packed_source = -1;
  for (int y = 0; y < size.height; ++y) {
    std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* line =
        row_to_pack(picture, y, size.width, pad, out, stride, packed_source, wide);
    if (line == nullptr) continue;
    out[0] = 0;  // filter type: none
    std::size_t i = 1;
    // Sixteen pixels at a time while the row has them (it is padded to a whole number of 8).
    for (; i + 2 <= stride; i += 2, line += 16) {
      const Lanes pixels = load_lanes(line);
      const auto is_high = reinterpret_cast<Lanes>(pixels == high);
      third_lanes |= ~is_high & reinterpret_cast<Lanes>(pixels != low);
      std::uint64_t halves[2];
      std::memcpy(halves, &is_high, sizeof halves);
      out[i] = one_colour ? std::uint8_t{0} : gather_bits(halves[0] & k_byte_ones);
      out[i + 1] = one_colour ? std::uint8_t{0} : gather_bits(halves[1] & k_byte_ones);
    }
    for (; i < stride; ++i, line += 8) {
      std::uint64_t word;
      std::memcpy(&word, line, 8);
      const std::uint64_t not_low = not_colour(word, low_bytes);
      const std::uint64_t not_high = not_colour(word, high_bytes);
      third |= not_low & not_high;
      out[i] = one_colour ? std::uint8_t{0} : gather_bits(not_high ^ k_byte_ones);
    }
    for (int lane = 0; lane < 16; ++lane) third |= third_lanes[lane];
    if (third != 0) return false;
  }
  return true;
}

// Any colours: `depth` bits a pixel, the index of each colour number in `index_of`.
void pack_indexed(const Picture& picture, const PngPixels& size, std::uint8_t pad,
                  const std::array<std::uint8_t, 256>& index_of, std::vector<std::uint8_t>& rows,
                  std::vector<std::uint8_t>& wide) {
  const int depth = size.depth, per_byte = 8 / depth;
  const std::size_t stride = static_cast<std::size_t>((size.width + per_byte - 1) / per_byte) + 1;
  int packed_source = -1;
  for (int y = 0; y < size.height; ++y) {
    std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* line =
        row_to_pack(picture, y, size.width, pad, out, stride, packed_source, wide);
    if (line == nullptr) continue;
    out[0] = 0;
    std::size_t at = 1;
    unsigned byte = 0;
    int filled = 0;
    for (int x = 0; x < size.width; ++x) {
      byte = byte << depth | index_of[line[x]];
      if (++filled == per_byte) {
        out[at++] = static_cast<std::uint8_t>(byte);
        byte = 0;
        filled = 0;
      }
    }
    if (filled > 0) out[at] = static_cast<std::uint8_t>(byte << (8 - filled * depth));
  }
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v >> 24),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  out.insert(out.end(), bytes, bytes + 4);
}

// Length, type, data and CRC; `data_length` bytes of data are already at the end of `out`
// after room for the length and type.
void close_chunk(std::vector<std::uint8_t>& out, std::size_t chunk_at, std::uint32_t data_length) {
  const std::uint8_t length[4] = {
      static_cast<std::uint8_t>(data_length >> 24), static_cast<std::uint8_t>(data_length >> 16),
      static_cast<std::uint8_t>(data_length >> 8), static_cast<std::uint8_t>(data_length)};
  std::memcpy(out.data() + chunk_at, length, 4);
  const std::uint32_t crc =
      libdeflate_crc32(0, out.data() + chunk_at + 4, std::size_t{data_length} + 4);
  put_u32(out, crc);
}

void open_chunk(std::vector<std::uint8_t>& out, const char* type) {
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), type, type + 4);
}

// Measured on a dense 640 × 400 page (make bench, 32400 bytes of rows): zlib's default level 6
// makes 17063 bytes in 2.1 ms, its level 1 18184 bytes in 0.5 ms, Z_RLE 18984 bytes in 0.27 ms;
// libdeflate's level 1 makes 17260 bytes in 0.21 ms, its level 5 17059 bytes in 0.51 ms, its
// level 12 16331 bytes in 4.0 ms. Level 5 is the fastest that makes a page no larger than
// libpng at zlib's default did; level 1 would save 0.3 ms a page for 1.2 % more bytes.
constexpr int k_deflate_level = 5;

// One compressor, kept: allocating its tables for every frame costs more than using them.
libdeflate_compressor* compressor() {
  static libdeflate_compressor* const c = libdeflate_alloc_compressor(k_deflate_level);
  if (c == nullptr) throw std::bad_alloc();
  return c;
}

}  // namespace

void pack_png_pixels(const Picture& picture, PngPixels& pixels, int width, int height) {
  static thread_local std::vector<std::uint8_t> wide;
  pixels.width = std::max(width, picture.out_width);
  pixels.height = std::max(height, picture.out_height);
  const FirstColours first = first_colours(picture);
  const std::uint8_t low = std::min(first.background, first.foreground);
  const std::uint8_t high = std::max(first.background, first.foreground);
  // The rows and columns added around the page take colour 0, the one the PC clears its screen
  // to, where the page has it: its top-left pixel may be lit (a highlighted match there), and
  // padding of that colour would show as a bar beside the page.
  std::uint8_t pad = low == 0 ? low : first.background;
  const std::size_t rows = static_cast<std::size_t>(pixels.height);
  pixels.rows.resize(rows * (static_cast<std::size_t>(pixels.width + 7) / 8 + 1));
  if (pack_two_colours(picture, pixels, low, high, pad, pixels.rows, wide)) {
    pixels.depth = 1;
    pixels.colours.assign({low});
    if (high != low) pixels.colours.push_back(high);
    return;
  }
  pixels.colours = colours_used(picture);
  if (std::find(pixels.colours.begin(), pixels.colours.end(), 0) != pixels.colours.end()) pad = 0;
  std::array<std::uint8_t, 256> index_of{};
  for (std::size_t i = 0; i < pixels.colours.size(); ++i) {
    index_of[pixels.colours[i]] = static_cast<std::uint8_t>(i);
  }
  const std::size_t n = pixels.colours.size();
  pixels.depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  const int per_byte = 8 / pixels.depth;
  pixels.rows.resize(rows *
                     (static_cast<std::size_t>((pixels.width + per_byte - 1) / per_byte) + 1));
  pack_indexed(picture, pixels, pad, index_of, pixels.rows, wide);
}

// Written here rather than with libpng, which compresses only through zlib: the chunks are a
// few lines, and the compression is where the time goes.
std::vector<std::uint8_t> encode_png(const Picture& picture, int width, int height) {
  static thread_local PngPixels pixels;
  pack_png_pixels(picture, pixels, width, height);

  std::vector<std::uint8_t> out;
  libdeflate_compressor* const c = compressor();
  const std::size_t bound = libdeflate_zlib_compress_bound(c, pixels.rows.size());
  out.reserve(8 + 25 + 12 + 3 * 256 + 12 + bound + 12);
  static constexpr std::uint8_t k_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), k_signature, k_signature + 8);

  std::size_t chunk = out.size();
  open_chunk(out, "IHDR");
  put_u32(out, static_cast<std::uint32_t>(pixels.width));
  put_u32(out, static_cast<std::uint32_t>(pixels.height));
  // Bit depth, colour type 3 (palette), deflate, filters of method 0, no interlace.
  const std::uint8_t header[5] = {static_cast<std::uint8_t>(pixels.depth), 3, 0, 0, 0};
  out.insert(out.end(), header, header + 5);
  close_chunk(out, chunk, 13);

  chunk = out.size();
  open_chunk(out, "PLTE");
  for (const std::uint8_t colour : pixels.colours) {
    const std::uint32_t rgb = picture.rgb(colour);
    const std::uint8_t entry[3] = {static_cast<std::uint8_t>(rgb >> 16),
                                   static_cast<std::uint8_t>(rgb >> 8),
                                   static_cast<std::uint8_t>(rgb)};
    out.insert(out.end(), entry, entry + 3);
  }
  close_chunk(out, chunk, static_cast<std::uint32_t>(3 * pixels.colours.size()));

  chunk = out.size();
  open_chunk(out, "IDAT");
  const std::size_t data_at = out.size();
  out.resize(data_at + bound);
  const std::size_t compressed = libdeflate_zlib_compress(c, pixels.rows.data(), pixels.rows.size(),
                                                          out.data() + data_at, bound);
  if (compressed == 0) throw std::bad_alloc();  // cannot happen within the bound
  out.resize(data_at + compressed);
  close_chunk(out, chunk, static_cast<std::uint32_t>(compressed));

  chunk = out.size();
  open_chunk(out, "IEND");
  close_chunk(out, chunk, 0);
  return out;
}

}  // namespace terminal
