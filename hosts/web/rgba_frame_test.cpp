#include "hosts/web/rgba_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace web {
namespace {

// Every colour number in every mode: the bytes R, G, B, 255 of its EGA colour, mode 6's rows
// twice each, the other modes' once.
TEST(RgbaFrame, EachPixelIsItsColourInRgbaAndModeSixRowsTwice) {
  struct Case {
    std::uint8_t mode;
    int width, height, repeat;
  };
  const Case cases[] = {{6, 640, 200, 2}, {0x10, 640, 350, 1}, {0x74, 640, 400, 1}, {6, 3, 2, 2}};
  Frame frame;  // one frame for all: a smaller picture after a larger one
  for (const Case& c : cases) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width * c.height));
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    const pc::Screen screen{c.mode, true, c.width, c.height, pixels.data(), 1};
    draw_frame(screen, frame);
    ASSERT_EQ(frame.width, c.width);
    ASSERT_EQ(frame.height, c.height * c.repeat);
    ASSERT_EQ(frame.rgba.size(), static_cast<std::size_t>(c.width * c.height * c.repeat * 4));
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const std::uint32_t rgb =
            pc::k_ega_palette[pixels[static_cast<std::size_t>(y / c.repeat * c.width + x)]];
        const std::uint8_t* p = &frame.rgba[static_cast<std::size_t>((y * frame.width + x) * 4)];
        const std::vector<unsigned> got{p[0], p[1], p[2], p[3]};
        const std::vector<unsigned> want{rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF, 255};
        ASSERT_EQ(got, want) << "mode " << int(c.mode) << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace web
