// Test support: pages with known pixels, and readings of images by tools written elsewhere
// (libpng, libsixel's sixel2png, coreutils' base64).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace terminal::testing {

// RGB pixels, row by row.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// A page of colour numbers: glyph-like strokes in `colours` (cycled), on colour 0.
std::vector<std::uint8_t> make_page(int width, int height, const std::vector<std::uint8_t>& colours,
                                    unsigned seed);

// What the page looks like enlarged by x_scale × y_scale and cut to out_width × out_height.
RgbImage expected_image(const std::vector<std::uint8_t>& page, int width, int x_scale, int y_scale,
                        int out_width, int out_height);

// The image with each pixel replaced by the EGA colour within 1% per channel of it (sixel
// colour registers are percentages, so 0xAA arrives as 67% = 0xAB); 0xFF000000 where none is.
RgbImage snapped_to_palette(const RgbImage& image);
// The same for any colours (a reduced page's grey levels).
RgbImage snapped_to(const RgbImage& image, const std::vector<std::uint32_t>& colours);

// Decodes a PNG file with libpng; empty image when it cannot.
RgbImage read_png(const std::filesystem::path& file);

// Decodes a sixel image (DCS to ST) with sixel2png, in the directory `work`, snapped to the
// palette; empty image when it cannot.
RgbImage decode_sixel(const std::string& sixel, const std::filesystem::path& work);

// The same, in the colours sixel2png gives (a reduced page's grey levels).
RgbImage decode_sixel_colours(const std::string& sixel, const std::filesystem::path& work);

// The image of kitty graphics commands (their base64 payloads joined: a PNG), decoded by
// coreutils' base64 and libpng in `work`; empty image when it cannot.
RgbImage decode_kitty(const std::string& commands, const std::filesystem::path& work);

// A page of `width` × `height` colour numbers, each row shown `row_repeat` times, reduced to
// `shown`'s pixels from (x, y) on, `out_width` × `out_height` of them: the first page pixel that
// is lit (not colour 0) and yet overlaps a pixel of `background` there, as text ("" when none).
std::string first_lost_pixel(const std::vector<std::uint8_t>& page, int width, int height,
                             int row_repeat, const RgbImage& shown, int x, int y, int out_width,
                             int out_height, std::uint32_t background = 0);

// An 8-bit palette PNG as volmi-shot writes its pages: the palette index of each pixel, which
// is its colour number. Empty when the file is no such PNG.
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
IndexedImage read_indexed_png(const std::filesystem::path& file);

struct PngHeader {
  int bit_depth = 0, colour_type = -1, palette_entries = 0;
};
PngHeader read_png_header(const std::filesystem::path& file);

// A fresh directory under the system's temporary one.
std::filesystem::path temporary_directory(const std::string& name);

void write_file(const std::filesystem::path& file, const std::string& bytes);
std::string read_file(const std::filesystem::path& file);

// The first mismatch as text ("" when equal), for a readable failure.
std::string first_difference(const RgbImage& actual, const RgbImage& expected);

// Whether an executable is on PATH.
bool have_program(const std::string& name);

// What a shell command writes on its standard output.
std::string output_of(const std::string& command);

}  // namespace terminal::testing
