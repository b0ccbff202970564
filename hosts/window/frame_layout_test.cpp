/*
 * Checks the layout arithmetic and the pixel conversion on small hand-made screens, with no window
 * opened. The size and placement tests compare whole structs through their defaulted equality, so
 * a wrong offset fails as surely as a wrong size. The pixel tests build their expected colours
 * from the same palettes the code reads, so they check the lookup and not the colour values.
 */
#include "hosts/window/frame_layout.h"

#include <gtest/gtest.h>

namespace window {
namespace {

// Mode 6's rows are drawn twice.
TEST(FrameLayout, ModeSixRowsAreDrawnTwice) {
  struct Case {
    std::uint8_t mode;
    int height;
    Size frame;
  };
  // The last two modes show that the doubling hangs on the mode number and not on the height or
  // width.
  for (const Case c :
       {Case{6, 200, {640, 400}}, Case{0x10, 350, {640, 350}}, Case{0x74, 400, {640, 400}}}) {
    pc::Screen screen;
    screen.mode = c.mode;
    screen.graphics = true;
    screen.width = 640;
    screen.height = c.height;
    EXPECT_EQ(frame_size(screen), c.frame) << int(c.mode);
  }
}

// The scale is the smaller of two whole quotients: 1280x799 holds 640x400 twice across but only
// once down, so 1. Bounds of 0 give quotients of 0, which are raised to 1.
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

// Offsets are half the space left over. For "scale 2", 1400 - 1280 leaves 60 at each side and 800
// - 700 leaves 50. For "narrow", 500 wide gives 312.5 rows, cut to 312, and 420 - 312 leaves 54
// above.
TEST(FrameLayout, WholeAndCentredWhereItFitsElseReducedToFit) {
  struct Case {
    const char* name;
    Size frame;
    Size window;
    std::optional<Placement> placement;
  };
  const Case cases[] = {
      {"exactly", {640, 400}, {640, 400}, Placement{{0, 0, 640, 400}, false}},
      {"borders", {640, 400}, {700, 420}, Placement{{30, 10, 640, 400}, false}},
      {"scale 2", {640, 350}, {1400, 800}, Placement{{60, 50, 1280, 700}, false}},
      // Smaller than the page: the whole page, its shape kept, as large as fits.
      {"narrow", {640, 400}, {500, 420}, Placement{{0, 54, 500, 312}, true}},
      {"low", {640, 400}, {700, 300}, Placement{{110, 0, 480, 300}, true}},
      {"one row short", {640, 350}, {640, 349}, Placement{{1, 0, 638, 349}, true}},
      {"tiny", {640, 400}, {16, 10}, Placement{{0, 0, 16, 10}, true}},
      {"no window", {640, 400}, {0, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(place_frame(c.frame, c.window), c.placement) << c.name;
}

// A reduced page in its own colours; the title then names the size that shows it exactly.
TEST(FrameLayout, ReducedPixelsTakeTheirOwnPalette) {
  const std::uint8_t page[] = {7, 0, 0, 0};
  reduced_page::ReducedPage reduced;
  reduced_page::reduce(page, 2, 2, 1, {1, 1}, reduced);
  ASSERT_EQ(reduced.pixels.size(), 1u);
  EXPECT_EQ(reduced_pixels(reduced),
            std::vector<std::uint32_t>{0xFF000000u | reduced.palette[reduced.pixels[0]]});
  // One set pixel among four must still leave a trace in the single pixel they become.
  EXPECT_NE(reduced.pixels[0], 0);
  EXPECT_EQ(reduced_title({640, 400}), " (reduced: 640\u00d7400 pixels show it exactly)");
}

TEST(FrameLayout, PixelsTakeThePaletteColoursRowsRepeatedInModeSix) {
  // Two rows of three, with differing values so that a swapped row or column shows up.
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
        // Dividing y by the repeat finds the source row: in mode 6, y 2 and 3 both read the second
        // one, from index 3.
        EXPECT_EQ(out[std::size_t(y * 3 + x)],
                  0xFF000000u | pc::k_ega_palette[pixels[y / repeat * 3 + x]])
            << int(mode) << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace window
