// Prints what presenting a page costs: the bytes of a frame and the time to encode it, for sixel
// and kitty, at scale 1 and 2. Pages are volmi-shot PNGs given as arguments, or else dense
// stand-ins of glyph-like strokes in the three screen sizes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/terminal/kitty_encoder.h"
#include "hosts/terminal/layout.h"
#include "hosts/terminal/sixel_encoder.h"
#include "testing/terminal/image_oracle.h"

namespace {

using namespace terminal;

struct Page {
  std::string name;
  int width, height;
  std::uint8_t mode;
  std::vector<std::uint8_t> pixels;
};

template <typename Encode>
std::pair<std::size_t, double> measure(const Encode& encode) {
  constexpr int k_runs = 40;
  std::vector<double> times;
  std::size_t bytes = 0;
  for (int i = 0; i < k_runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    bytes = encode().size();
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::nth_element(times.begin(), times.begin() + k_runs / 2, times.end());
  return {bytes, times[k_runs / 2]};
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
    pages.push_back({argv[i], image.width, image.height, mode, std::move(image.pixels)});
  }
  if (pages.empty()) {
    const std::pair<int, std::uint8_t> sizes[] = {{200, 6}, {350, 0x10}, {400, 0x74}};
    for (const auto& [height, mode] : sizes) {
      pages.push_back({"strokes 640x" + std::to_string(height), 640, height, mode,
                       testing::make_page(640, height, {7}, 7)});
    }
  }
  std::printf("%-28s %5s %11s %11s %10s %10s\n", "page", "scale", "sixel bytes", "kitty bytes",
              "sixel us", "kitty us");
  for (const Page& page : pages) {
    for (const int scale : {1, 2}) {
      const int row_repeat = page.mode == 6 ? 2 : 1;
      const Picture picture =
          whole_picture(page.pixels.data(), page.width, page.height, scale, scale * row_repeat);
      const auto [sixel_bytes, sixel_us] = measure([&] { return encode_sixel(picture); });
      const auto [kitty_bytes, kitty_us] = measure([&] { return encode_kitty(picture); });
      std::printf("%-28s %5d %11zu %11zu %10.0f %10.0f\n", page.name.c_str(), scale, sixel_bytes,
                  kitty_bytes, sixel_us, kitty_us);
    }
  }
}
