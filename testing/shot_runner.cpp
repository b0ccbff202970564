/*
 * Runs the screenshot program and turns the pages it writes into something a test can compare.
 * `run_shot` joins the two argument lists and hands them to the process runner; `read_page`
 * decodes a PNG into colour numbers, and the text, glyph and pixel-count helpers work on that
 * decoded page alone. The indexed glyphs go the other way: they make font data whose glyphs carry
 * their own number, so that a page shows which one was drawn.
 */
#include "testing/shot_runner.h"

#include "testing/process_runner.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir(const std::filesystem::path& parent) {
  // mkdtemp replaces the six X's in place, so it needs a mutable string; the changed text is the
  // real path.
  std::string pattern = (parent / "volmi-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
  const auto file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes have left its buffer
  // before the path is returned.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::filesystem::path memory_directory() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

namespace {

std::string shot_binary() {
  return program_path("hosts/shot/volmi-shot");
}

}  // namespace

ShotResult run_shot(const std::vector<std::string>& shot_args,
                    const std::vector<std::string>& viewer_args, const std::filesystem::path& cwd) {
  std::vector<std::string> args{shot_binary()};
  args.insert(args.end(), shot_args.begin(), shot_args.end());
  args.emplace_back("--");
  args.insert(args.end(), viewer_args.begin(), viewer_args.end());
  ProcessOptions options;
  options.cwd = cwd;
  ProcessResult r = run_process(args, options);
  return ShotResult{r.status, std::move(r.out), std::move(r.err)};
}

std::optional<Page> read_page(const std::filesystem::path& png) {
  // Read with the classic interface: the palette indexes are the colour numbers, untouched.
  std::FILE* file = std::fopen(png.c_str(), "rb");
  if (!file) return std::nullopt;
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(reader);
  Page page;
  bool ok = false;
  // libpng reports an error by jumping back here with a non-zero value. `ok` is then still false,
  // and the clean-up below runs for success and failure alike.
  if (setjmp(png_jmpbuf(reader)) == 0) {
    png_init_io(reader, file);
    png_read_info(reader, info);
    // Any other kind of PNG leaves `ok` false and gives no page.
    if (png_get_color_type(reader, info) == PNG_COLOR_TYPE_PALETTE &&
        png_get_bit_depth(reader, info) == 8) {
      page.width = static_cast<int>(png_get_image_width(reader, info));
      page.height = static_cast<int>(png_get_image_height(reader, info));
      page.pixels.resize(static_cast<std::size_t>(page.width * page.height));
      for (int y = 0; y < page.height; ++y)
        png_read_row(reader, page.pixels.data() + y * page.width, nullptr);
      ok = true;
    }
  }
  png_destroy_read_struct(&reader, &info, nullptr);
  std::fclose(file);
  if (!ok) return std::nullopt;
  return page;
}

std::string text_row(const Page& page, int row, const pc::CharacterFont& font) {
  std::string text;
  const int h = font.height;
  for (int col = 0; col < 80; ++col) {
    char found = '?';
    for (int i = 0; i < 256 && found == '?'; ++i) {
      // Codes 32 to 255 are tried first, then 0 to 31.
      const int c = (i + ' ') % 256;  // a blank cell reads as a space
      bool same = true;
      for (int r = 0; r < h && same; ++r) {
        for (int b = 0; b < 8 && same; ++b) {
          // A glyph takes h bytes, one per row, with the leftmost pixel in bit 7: for h = 16, code
          // 65 starts at byte 1040.
          const bool ink = font.glyphs[c * h + r] & (0x80 >> b);
          same = page.at(col * 8 + b, row * h + r) == (ink ? 7 : 0);
        }
      }
      if (same) found = static_cast<char>(c);
    }
    text.push_back(found);
  }
  return text;
}

namespace {

bool shows_bits(const Page& page, int x0, int y0, int width, const std::uint8_t* rows) {
  const int bytes_per_row = width / 8;
  for (int r = 0; r < 16; ++r) {
    for (int x = 0; x < width; ++x) {
      // For a wide glyph, x = 9 in row 2 reads byte 2 * 2 + 1 = 5 with mask 0x40.
      const bool ink = rows[r * bytes_per_row + x / 8] & (0x80 >> (x % 8));
      if (page.at(x0 + x, y0 + r) != (ink ? 7 : 0)) return false;
    }
  }
  return true;
}

}  // namespace

bool shows_narrow(const Page& page, int line, int column, const NarrowGlyph& glyph) {
  return shows_bits(page, column * 8, line * 16, 8, glyph.data());
}

bool shows_wide(const Page& page, int line, int column, const WideGlyph& glyph) {
  return shows_bits(page, column * 8, line * 16, 16, glyph.data());
}

int lit_pixels(const Page& page, int x, int y, int width, int height) {
  int n = 0;
  for (int yy = y; yy < y + height; ++yy)
    for (int xx = x; xx < x + width; ++xx) n += page.at(xx, yy) != 0;
  return n;
}

WideGlyph indexed_glyph(int index) {
  WideGlyph g{};
  // The index is stored high byte first: 300 gives 0x01, 0x2C. The rest varies with index and
  // position, cut to a byte: byte 2 is 300 * 7 + 2 = 2102, which leaves 0x36.
  g[0] = static_cast<std::uint8_t>(index >> 8);
  g[1] = static_cast<std::uint8_t>(index);
  for (std::size_t i = 2; i < g.size(); ++i)
    g[i] = static_cast<std::uint8_t>(static_cast<std::size_t>(index) * 7 + i);
  g[31] |= 0x01;  // never blank
  return g;
}

std::string indexed_font_file(int glyphs, int first) {
  std::string file;
  for (int i = 0; i < glyphs; ++i) {
    const WideGlyph g = indexed_glyph(first + i);
    file.append(reinterpret_cast<const char*>(g.data()), g.size());
  }
  return file;
}

}  // namespace testing_support
