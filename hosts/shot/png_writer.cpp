/*
 * Writes a screen as a PNG of 8-bit palette indices, so the pixels go out as they are stored, with
 * the 16 EGA colours as the palette. A failure sets `error` and returns false, and the file is
 * closed on every way out.
 */
#include "hosts/shot/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool write_screen_png(const std::string& path, const pc::Screen& screen, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // `info` is also null when `png` is, so one test covers both allocations.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  // libpng reports an error by jumping back here, so this must stand before the first call that
  // writes.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "PNG encoding failed";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width),
               static_cast<png_uint_32>(screen.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // The cast keeps the low 8 bits: 0xAA5500 >> 8 is 0xAA55, stored as 0x55.
    palette[i].red = static_cast<png_byte>(pc::k_ega_palette[i] >> 16);
    palette[i].green = static_cast<png_byte>(pc::k_ega_palette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(pc::k_ega_palette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < screen.height; ++y) {
    png_write_row(png, screen.pixels + static_cast<std::ptrdiff_t>(y) * screen.width);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // stdio buffers the output, so a full disk may show only at this flush; FileCloser drops what
  // fclose returns.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}
