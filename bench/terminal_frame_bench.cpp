// Prints what presenting a page costs: for each page and scale, the bytes of a sixel image, of
// a PNG and of the kitty commands that carry it, and the time to encode each; img2sixel's
// encoding of the same page beside them (its time is that of the whole process). Then a whole
// frame (placed, reduced where the area is smaller than the page, encoded) at a normal size and
// at the sizes of small terminals. Then the deflate compressors on the first page's PNG rows,
// at each level and strategy: the figures the PNG encoder's choice rests on. Pages are volmi-shot
// PNGs given as arguments, or else dense stand-ins of glyph-like strokes in the three screen sizes.
#include <libdeflate.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/terminal/kitty_encoder.h"
#include "hosts/terminal/layout.h"
#include "hosts/terminal/png_encoder.h"
#include "hosts/terminal/sixel_encoder.h"
#include "testing/terminal/image_oracle.h"

namespace {

using namespace terminal;
using Clock = std::chrono::steady_clock;

struct Page {
  std::string name, file;
  int width, height;
  std::uint8_t mode;
  std::vector<std::uint8_t> pixels;
};

// The median time of `runs` calls in microseconds, and the size of what the last one made.
template <typename Encode>
std::pair<std::size_t, double> measure(const Encode& encode, int runs = 41) {
  std::vector<double> times;
  std::size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    bytes = encode();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return {bytes, times[static_cast<std::size_t>(runs / 2)]};
}

// img2sixel on the page file enlarged to width × height: bytes, and milliseconds for the
// process (start-up included). 0 bytes if it could not run.
std::pair<std::size_t, double> img2sixel(const Page& page, int width, int height) {
  if (page.file.empty() || std::system("command -v img2sixel >/dev/null 2>&1") != 0) return {0, 0};
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / "volmi-bench-img2sixel.six";
  const std::string command = "img2sixel -d none -r nearest -w " + std::to_string(width) + " -h " +
                              std::to_string(height) + " -o '" + out.string() + "' '" + page.file +
                              "'";
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return {0, 0};
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  const std::size_t bytes = std::filesystem::file_size(out);
  std::filesystem::remove(out);
  return {bytes, times[2]};
}

// Whole frames as the terminal session makes them, in areas that fit the page and smaller ones:
// the time to reduce (0 where the page fits), to place and encode as sixel and as kitty.
void frames_by_area(const std::vector<Page>& pages) {
  const struct {
    const char* name;
    Area area;
  } areas[] = {
      {"fits (1000x600)", {1000, 600}},
      {"xterm 80x24 of 6x13", {480, 299}},
      {"kitty 400x260", {400, 260}},
      {"a quarter (320x200)", {320, 200}},
  };
  std::printf("\n%-30s %-22s %9s %8s %9s %8s %9s %8s\n", "page", "area", "image", "reduce us",
              "sixel B", "frame us", "kitty B", "frame us");
  reduced_page::ReducedPage reduced;
  for (const Page& page : pages) {
    for (const auto& a : areas) {
      const PageFit fit = fit_page(page.width, page.height, page.mode, a.area);
      const auto [unused, reduce_us] = measure([&] {
        if (fit.reduced) place_page(page.pixels.data(), page.width, page.height, fit, reduced);
        return std::size_t{0};
      });
      std::string frame;
      const auto [sixel_bytes, sixel_us] = measure([&] {
        const Picture picture =
            place_page(page.pixels.data(), page.width, page.height, fit, reduced);
        frame.clear();
        append_sixel(picture, frame);
        return frame.size();
      });
      const auto [kitty_bytes, kitty_us] = measure([&] {
        const Picture picture =
            place_page(page.pixels.data(), page.width, page.height, fit, reduced);
        return encode_kitty(picture).size();
      });
      const std::string image =
          std::to_string(fit.out_width) + "x" + std::to_string(fit.out_height);
      std::printf("%-30s %-22s %9s %8.0f %9zu %8.0f %9zu %8.0f\n", page.name.c_str(), a.name,
                  image.c_str(), fit.reduced ? reduce_us : 0.0, sixel_bytes, sixel_us, kitty_bytes,
                  kitty_us);
      (void)unused;
    }
  }
}

void compare_deflate(const Page& page) {
  const int row_repeat = page.mode == 6 ? 2 : 1;
  const Picture picture = whole_picture(page.pixels.data(), page.width, page.height, 1, row_repeat);
  PngPixels pixels;
  pack_png_pixels(picture, pixels);
  const std::vector<std::uint8_t>& raw = pixels.rows;
  std::printf("\ndeflate of %s's PNG rows (%zu bytes, %d bit a pixel): bytes, us\n",
              page.name.c_str(), raw.size(), pixels.depth);
  std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(raw.size())) + 1024);
  const std::pair<int, const char*> strategies[] = {
      {Z_DEFAULT_STRATEGY, "default"}, {Z_FILTERED, "filtered"}, {Z_RLE, "rle"}};
  for (const auto& [strategy_number, name] : strategies) {
    const int strategy = strategy_number;  // a copy a lambda can capture
    std::printf("  zlib %-9s", name);
    for (int level = 1; level <= 9; ++level) {
      const auto [bytes, us] = measure([&] {
        z_stream z{};
        deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
        z.next_in = const_cast<Bytef*>(raw.data());
        z.avail_in = static_cast<uInt>(raw.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        const std::size_t n = z.total_out;
        deflateEnd(&z);
        return n;
      });
      std::printf(" %d:%zu/%.0f", level, bytes, us);
    }
    std::printf("\n");
  }
  std::printf("  libdeflate    ");
  for (int level = 1; level <= 12; ++level) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    const auto [bytes, us] = measure([&] {
      return libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size());
    });
    libdeflate_free_compressor(c);
    std::printf(" %d:%zu/%.0f", level, bytes, us);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Page> pages;
  for (int i = 1; i < argc; ++i) {
    testing::IndexedImage image = testing::read_indexed_png(argv[i]);
    if (image.width == 0) {
      std::fprintf(stderr, "volmi_terminal_bench: %s is no palette PNG\n", argv[i]);
      return 2;
    }
    const std::uint8_t mode = image.height == 200 ? 6 : image.height == 350 ? 0x10 : 0x74;
    pages.push_back({argv[i], argv[i], image.width, image.height, mode, std::move(image.pixels)});
  }
  if (pages.empty()) {
    const std::pair<int, std::uint8_t> sizes[] = {{200, 6}, {350, 0x10}, {400, 0x74}};
    for (const auto& [height, mode] : sizes) {
      pages.push_back({"strokes 640x" + std::to_string(height), "", 640, height, mode,
                       testing::make_page(640, height, {7}, 7)});
    }
  }
  std::printf("%-30s %5s %9s %8s %9s %8s %9s %8s %11s %8s\n", "page", "scale", "sixel B",
              "sixel us", "PNG B", "PNG us", "kitty B", "kitty us", "img2sixel B", "ms");
  for (const Page& page : pages) {
    for (const int scale : {1, 2, 3}) {
      const int row_repeat = page.mode == 6 ? 2 : 1;
      const Picture picture =
          whole_picture(page.pixels.data(), page.width, page.height, scale, scale * row_repeat);
      std::string frame;
      const auto [sixel_bytes, sixel_us] = measure([&] {
        frame.clear();
        append_sixel(picture, frame);
        return frame.size();
      });
      const auto [png_bytes, png_us] = measure([&] { return encode_png(picture).size(); });
      const auto [kitty_bytes, kitty_us] = measure([&] { return encode_kitty(picture).size(); });
      const auto [reference_bytes, reference_ms] =
          img2sixel(page, picture.out_width, picture.out_height);
      std::printf("%-30s %5d %9zu %8.0f %9zu %8.0f %9zu %8.0f %11zu %8.1f\n", page.name.c_str(),
                  scale, sixel_bytes, sixel_us, png_bytes, png_us, kitty_bytes, kitty_us,
                  reference_bytes, reference_ms);
    }
  }
  frames_by_area(pages);
  compare_deflate(pages.back());
}
