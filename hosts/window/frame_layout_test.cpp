#include "hosts/window/frame_layout.h"

#include <gtest/gtest.h>

namespace window {
namespace {

// Mode 6's rows are drawn twice; the status row is the last of 25 text rows.
TEST(FrameLayout, ModeSixRowsAreDrawnTwiceTheStatusRowIsTheLastTextRow) {
  struct Case {
    std::uint8_t mode;
    int height;
    Size frame;
    int status_rows;
  };
  for (const Case c : {Case{6, 200, {640, 400}, 16}, Case{0x10, 350, {640, 350}, 14},
                       Case{0x74, 400, {640, 400}, 16}}) {
    pc::Screen screen;
    screen.mode = c.mode;
    screen.graphics = true;
    screen.width = 640;
    screen.height = c.height;
    EXPECT_EQ(frame_size(screen), c.frame) << int(c.mode);
    EXPECT_EQ(status_rows(screen), c.status_rows) << int(c.mode);
  }
}

TEST(FrameLayout, TheLargestWholeScaleThatFitsAtLeastOne) {
  struct Case {
    Size frame, bounds;
    int scale;
  };
  const Case cases[] = {
      {{640, 400}, {1920, 1080}, 2}, {{640, 350}, {1920, 1080}, 3}, {{640, 400}, {2560, 1600}, 4},
      {{640, 400}, {1280, 799}, 1},  {{640, 400}, {600, 300}, 1},   {{640, 400}, {0, 0}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitting_scale(c.frame, c.bounds), c.scale)
        << c.frame.width << "x" << c.frame.height << " in " << c.bounds.width << "x"
        << c.bounds.height;
  }
}

TEST(FrameLayout, WholeAndCentredWhereItFitsElseCutAboveTheStatusRow) {
  struct Case {
    const char* name;
    Size frame;
    int status;
    Size window;
    std::vector<Piece> pieces;
  };
  const Case cases[] = {
      {"exactly", {640, 400}, 16, {640, 400}, {{{0, 0, 640, 400}, {0, 0, 640, 400}}}},
      {"borders", {640, 400}, 16, {700, 420}, {{{0, 0, 640, 400}, {30, 10, 640, 400}}}},
      {"scale 2", {640, 350}, 14, {1400, 800}, {{{0, 0, 640, 350}, {60, 50, 1280, 700}}}},
      {"narrow", {640, 400}, 16, {500, 420}, {{{0, 0, 500, 400}, {0, 10, 500, 400}}}},
      {"low",
       {640, 400},
       16,
       {700, 300},
       {{{0, 0, 640, 284}, {30, 0, 640, 284}}, {{0, 384, 640, 16}, {30, 284, 640, 16}}}},
      {"small",
       {640, 350},
       14,
       {420, 100},
       {{{0, 0, 420, 86}, {0, 0, 420, 86}}, {{0, 336, 420, 14}, {0, 86, 420, 14}}}},
      {"just the status row", {640, 400}, 16, {640, 16}, {{{0, 384, 640, 16}, {0, 0, 640, 16}}}},
      {"less than the status row",
       {640, 400},
       16,
       {640, 10},
       {{{0, 384, 640, 10}, {0, 0, 640, 10}}}},
      {"no window", {640, 400}, 16, {0, 0}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(place_frame(c.frame, c.status, c.window), c.pieces) << c.name;
}

TEST(FrameLayout, PixelsTakeThePaletteColoursRowsRepeatedInModeSix) {
  const std::uint8_t pixels[] = {0, 7, 15, 1, 2, 12};
  for (const std::uint8_t mode : {std::uint8_t{6}, std::uint8_t{0x10}}) {
    pc::Screen screen;
    screen.mode = mode;
    screen.graphics = true;
    screen.width = 3;
    screen.height = 2;
    screen.pixels = pixels;
    const int repeat = mode == 6 ? 2 : 1;
    const std::vector<std::uint32_t> out = frame_pixels(screen);
    ASSERT_EQ(out.size(), std::size_t(3 * 2 * repeat));
    for (int y = 0; y < 2 * repeat; ++y) {
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(out[std::size_t(y * 3 + x)],
                  0xFF000000u | pc::k_ega_palette[pixels[y / repeat * 3 + x]])
            << int(mode) << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace window
