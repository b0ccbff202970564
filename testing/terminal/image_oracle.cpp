/*
 * Makes pages with known pixels, works out the picture they should give, and turns images from
 * outside programs back into pixels to compare. The sixel and kitty decoders share one route:
 * write the bytes into the work directory, run a command-line tool on them, and load the resulting
 * PNG through read_png. An image that can't be decoded comes back with zero size, which a
 * comparison reports as a size mismatch. The decoders reuse fixed file names, so decodings that
 * overlap in time need separate directories.
 */
#include "testing/terminal/image_oracle.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "pc/screen.h"

namespace terminal::testing {

// The same arguments and seed give the same page, since the standard fixes the sequence of
// std::mt19937. `colours` must not be empty, because its size is a divisor and its last entry
// marks the edges; both sides must be at least 1.
std::vector<std::uint8_t> make_page(int width, int height, const std::vector<std::uint8_t>& colours,
                                    unsigned seed) {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height));
  std::mt19937 random(seed);
  // 8×16 cells, each with a few horizontal and vertical strokes of one colour, some cells empty,
  // and single pixels at the corners and the edges (the rows the last sixel band masks).
  std::size_t next_colour = 0;
  for (int cell_y = 0; cell_y < height; cell_y += 16) {
    for (int cell_x = 0; cell_x < width; cell_x += 8) {
      if (random() % 5 == 0) continue;
      const std::uint8_t c = colours[next_colour++ % colours.size()];
      const int strokes = static_cast<int>(random() % 4) + 1;
      for (int s = 0; s < strokes; ++s) {
        const bool across = random() % 2 == 0;
        const int at = static_cast<int>(random() % (across ? 16 : 8));
        const int from = static_cast<int>(random() % 4),
                  to = from + 3 + static_cast<int>(random() % 9);
        // A stroke starts at 0 to 3 and takes 3 to 11 steps, so i reaches at most 13. Down the
        // cell that fits in 16 rows; across it i % 8 wraps: from 3 up to but not including 10 sets
        // columns 3 to 7, then 0 and 1.
        for (int i = from; i < to; ++i) {
          const int x = cell_x + (across ? i % 8 : at), y = cell_y + (across ? at : i % 16);
          if (x < width && y < height) page[static_cast<std::size_t>(y * width + x)] = c;
        }
      }
    }
  }
  const std::uint8_t last = colours.back();
  page[0] = last;
  page[static_cast<std::size_t>(width - 1)] = last;
  for (int x = 0; x < width; x += 3)
    page[static_cast<std::size_t>((height - 1) * width + x)] = last;
  return page;
}

// Enlarges by integer division: at scales 2 and 2, shown pixel (5,3) reads page pixel (2,1). The
// output must not reach past the enlarged page, and each page value must be an index into the
// palette.
RgbImage expected_image(const std::vector<std::uint8_t>& page, int width, int x_scale, int y_scale,
                        int out_width, int out_height) {
  RgbImage image{out_width, out_height, {}};
  for (int y = 0; y < out_height; ++y) {
    for (int x = 0; x < out_width; ++x) {
      image.pixels.push_back(
          pc::k_ega_palette[page[static_cast<std::size_t>((y / y_scale) * width + x / x_scale)]]);
    }
  }
  return image;
}

RgbImage snapped_to_palette(const RgbImage& image) {
  return snapped_to(image, std::vector<std::uint32_t>(std::begin(pc::k_ega_palette),
                                                      std::end(pc::k_ega_palette)));
}

RgbImage snapped_to(const RgbImage& image, const std::vector<std::uint32_t>& colours) {
  RgbImage out = image;
  for (std::uint32_t& pixel : out.pixels) {
    // The marker has bits above 0xRRGGBB, so it equals no such colour and a stray pixel can't pass
    // as a match. When several colours are close enough, the last in the list wins.
    std::uint32_t snapped = 0xFF000000;
    for (const std::uint32_t colour : colours) {
      bool close = true;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>(pixel >> shift & 0xFF),
                  b = static_cast<int>(colour >> shift & 0xFF);
        // Each channel may be off by 3, a little over 1% of 255: 0xAB against 0xAA differs by 1
        // and passes, 0xAF differs by 5 and does not.
        close = close && std::abs(a - b) <= 3;
      }
      if (close) snapped = colour;
    }
    pixel = snapped;
  }
  return out;
}

RgbImage read_png(const std::filesystem::path& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str())) return {};
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return {};
  RgbImage image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    image.pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 |
                           rgb[i + 2]);
  }
  return image;
}

RgbImage decode_sixel_colours(const std::string& sixel, const std::filesystem::path& work) {
  const std::filesystem::path in = work / "frame.six", out = work / "frame.png";
  write_file(in, sixel);
  // A frame.png left by an earlier call must go, or it would be read as this image if the tool
  // succeeded without writing one.
  std::filesystem::remove(out);
  const std::string command = "sixel2png -i '" + in.string() + "' -o '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  return read_png(out);
}

RgbImage decode_sixel(const std::string& sixel, const std::filesystem::path& work) {
  return snapped_to_palette(decode_sixel_colours(sixel, work));
}

RgbImage decode_kitty(const std::string& commands, const std::filesystem::path& work) {
  std::string payload;
  for (std::size_t at = commands.find("\x1b_G"); at != std::string::npos;
       at = commands.find("\x1b_G", at + 1)) {
    const std::size_t data = commands.find(';', at), end = commands.find("\x1b\\", at);
    // Both searches start at this command, so a ';' beyond the terminator belongs to a later one.
    // A single command without a payload therefore makes the whole result empty.
    if (data == std::string::npos || end == std::string::npos || data > end) return {};
    // The payloads are joined before decoding because they are pieces of one base64 text: chunks
    // QUJD and REVG become QUJDREVG.
    payload.append(commands, data + 1, end - data - 1);
  }
  const std::filesystem::path in = work / "frame.b64", out = work / "frame.png";
  write_file(in, payload);
  std::filesystem::remove(out);
  const std::string command = "base64 -d '" + in.string() + "' > '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  return read_png(out);
}

std::string first_lost_pixel(const std::vector<std::uint8_t>& page, int width, int height,
                             int row_repeat, const RgbImage& shown, int x, int y, int out_width,
                             int out_height, std::uint32_t background) {
  if (x + out_width > shown.width || y + out_height > shown.height) return "the image is cut";
  const int tall = height * row_repeat;
  // Rows are counted after repetition, also in the message. With tall 400 and out_height 300, row
  // 1 overlaps shown rows 300 / 400 = 0 to 599 / 400 = 1, and a lit pixel must leave no background
  // in either.
  for (int row = 0; row < tall; ++row) {
    for (int column = 0; column < width; ++column) {
      if (page[static_cast<std::size_t>(row / row_repeat * width + column)] == 0) continue;
      // The shown pixels that this page pixel overlaps, in proportion.
      for (int oy = row * out_height / tall; oy <= ((row + 1) * out_height - 1) / tall; ++oy) {
        for (int ox = column * out_width / width; ox <= ((column + 1) * out_width - 1) / width;
             ++ox) {
          if (shown.at(x + ox, y + oy) != background) continue;
          return "page pixel (" + std::to_string(column) + "," + std::to_string(row) +
                 ") is lit, shown pixel (" + std::to_string(ox) + "," + std::to_string(oy) +
                 ") is background";
        }
      }
    }
  }
  return "";
}

IndexedImage read_indexed_png(const std::filesystem::path& file) {
  IndexedImage image;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Declared ahead of setjmp: libpng reports an error by jumping back there, and the vector must
  // still be destroyed normally on return.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
      png_set_packing(png);  // 1, 2 and 4-bit indices as one byte each
      png_read_update_info(png, info);
      image.width = static_cast<int>(png_get_image_width(png, info));
      image.height = static_cast<int>(png_get_image_height(png, info));
      image.pixels.resize(static_cast<std::size_t>(image.width) *
                          static_cast<std::size_t>(image.height));
      for (int y = 0; y < image.height; ++y) {
        rows.push_back(image.pixels.data() +
                       static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width));
      }
      png_read_image(png, rows.data());
    }
  } else {
    image = IndexedImage{};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return image;
}

// Reads only the chunks ahead of the pixel data. A file that can't be opened or parsed leaves the
// defaults, and one without a palette leaves palette_entries at 0.
PngHeader read_png_header(const std::filesystem::path& file) {
  PngHeader header;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return header;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    header.bit_depth = png_get_bit_depth(png, info);
    header.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    png_get_PLTE(png, info, &palette, &header.palette_entries);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return header;
}

std::filesystem::path temporary_directory(const std::string& name) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("volmi-" + name + "-XXXXXX")).string();
  // mkdtemp creates the directory and writes its name over the X's in `pattern`, which then is the
  // result. An empty path means failure; removing the directory is left to the caller.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A file that does not exist reads as an empty string, so callers can poll for one that is still
// to be written.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string first_difference(const RgbImage& actual, const RgbImage& expected) {
  std::ostringstream s;
  if (actual.width != expected.width || actual.height != expected.height) {
    s << "size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
      << expected.height;
    return s.str();
  }
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (actual.at(x, y) != expected.at(x, y)) {
        s << std::hex << "pixel (" << std::dec << x << "," << y << ") is " << std::hex
          << actual.at(x, y) << ", expected " << expected.at(x, y);
        return s.str();
      }
    }
  }
  return "";
}

std::string output_of(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    // Reads to the end of the output before pclose; the command's exit status is dropped, and a
    // failed popen gives an empty string.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace terminal::testing
