// A page reduced to a smaller size: its shape kept, every reduced pixel the share of its area
// that lit page pixels cover, no lit pixel lost.
#include "hosts/reduced_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "pc/screen.h"

namespace reduced_page {
namespace {

TEST(ReducedPage, FittingSizeKeepsTheShape) {
  const struct {
    Size shape, bounds, expected;
  } cases[] = {
      {{640, 400}, {480, 299}, {478, 299}},  // xterm's 80 × 24 of 6 × 13, the last row left out
      {{640, 400}, {480, 400}, {480, 300}},  // narrower than the page, tall enough
      {{640, 400}, {640, 399}, {638, 399}},  // one row short
      {{640, 350}, {400, 260}, {400, 218}}, {{640, 400}, {1, 1}, {1, 1}},
      {{640, 400}, {3, 1}, {1, 1}},  // less than a pixel high: one pixel all the same
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitting_size(c.shape, c.bounds), c.expected)
        << c.bounds.width << "x" << c.bounds.height;
  }
}

// Pages drawn as text: '#' colour 7, '+' colour 15, '.' colour 0.
std::vector<std::uint8_t> page_of(const std::vector<std::string>& rows) {
  std::vector<std::uint8_t> page;
  for (const std::string& row : rows) {
    for (const char c : row) page.push_back(c == '#' ? 7 : c == '+' ? 15 : 0);
  }
  return page;
}

TEST(ReducedPage, EachPixelIsTheShareOfItsAreaThatIsLit) {
  const struct {
    const char* name;
    std::vector<std::string> page;
    int row_repeat;
    Size out;
    std::vector<std::uint8_t> expected;  // indices; one other colour: index = level 1-15
  } cases[] = {
      {"half of each pixel lit", {"#.#.", ".#.#", "#.#.", ".#.#"}, 1, {2, 2}, {8, 8, 8, 8}},
      {"all lit and none", {"##..", "##..", "##..", "##.."}, 1, {2, 2}, {15, 0, 15, 0}},
      // Page pixel 1 of 3 is split between the two reduced ones: 2/3 and 0 of the first.
      {"a pixel split", {"#.."}, 1, {2, 1}, {10, 0}},
      {"the split falls in the lit pixel", {".#."}, 1, {2, 1}, {5, 5}},
      // Mode 6's rows count twice: one lit row of two shown rows is half.
      {"rows drawn twice", {"#", "."}, 2, {1, 2}, {15, 0}},
      {"rows drawn twice, halved", {"##", ".."}, 2, {1, 1}, {8}},
      // One pixel in a hundred: the faintest level, never the background.
      {"a dot",
       {"#.........", "..........", "..........", "..........", "..........", "..........",
        "..........", "..........", "..........", ".........."},
       1,
       {1, 1},
       {1}},
  };
  ReducedPage r;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> page = page_of(c.page);
    const int width = static_cast<int>(c.page[0].size());
    reduce(page.data(), width, static_cast<int>(c.page.size()), c.row_repeat, c.out, r);
    EXPECT_EQ(r.width, c.out.width);
    EXPECT_EQ(r.height, c.out.height);
    EXPECT_EQ(r.pixels, c.expected);
    EXPECT_EQ(r.colours, 16);
    EXPECT_EQ(r.palette[0], 0x000000u);
    EXPECT_EQ(r.palette[15], pc::k_ega_palette[7]);
  }
}

// The levels are steps of light between background and text: rising, the full level the text's
// colour, half the light at the middle (brighter in sRGB than half of 0xAA).
TEST(ReducedPage, LevelsAreStepsOfLight) {
  const std::vector<std::uint8_t> page = page_of({"#."});
  ReducedPage r;
  reduce(page.data(), 2, 1, 1, {1, 1}, r);
  for (std::size_t i = 1; i < 16; ++i) {
    for (int shift = 0; shift <= 16; shift += 8) {
      EXPECT_GT(r.palette[i] >> shift & 0xFF, r.palette[i - 1] >> shift & 0xFF) << i;
    }
  }
  const auto light = [](std::uint32_t rgb) { return std::pow((rgb & 0xFF) / 255.0, 2.2); };
  EXPECT_NEAR(light(r.palette[8]) / light(r.palette[15]), 8.0 / 15, 0.03);
  EXPECT_GT(r.palette[8] & 0xFF, 0xAAu / 2);
}

TEST(ReducedPage, MoreColoursShareThePalette) {
  // Background: the commonest colour, here the text's grey; the lit pixels are colour 0 and 15.
  const std::vector<std::uint8_t> page = page_of({"##+#", "##..", "####", "++#+"});
  ReducedPage r;
  reduce(page.data(), 4, 4, 1, {2, 2}, r);
  // Two other colours, 7 levels each: colour 0 in indices 1-7, colour 15 in 8-14.
  EXPECT_EQ(r.colours, 15);
  EXPECT_EQ(r.palette[0], pc::k_ega_palette[7]);
  EXPECT_EQ(r.palette[7], pc::k_ega_palette[0]);
  EXPECT_EQ(r.palette[14], pc::k_ega_palette[15]);
  // Top left: nothing but grey. Top right: one 15 and two 0 of four, 3/4 lit, colour 0 most.
  // Bottom left: two 15 of four. Bottom right: one 15 of four.
  const std::vector<std::uint8_t> expected{0, 1 + 4, 8 + 3, 8 + 1};
  EXPECT_EQ(r.pixels, expected);
}

// Random pages at the sizes terminals give: no lit page pixel lies under a reduced pixel of the
// background, and the light of the whole page is kept, give or take the rounding of each pixel.
TEST(ReducedPage, NoLitPixelIsLostAndTheLightIsKept) {
  const struct {
    int width, height, row_repeat;
    Size out;
  } cases[] = {
      {640, 400, 1, {478, 299}}, {640, 200, 2, {478, 299}}, {640, 350, 1, {400, 218}},
      {640, 400, 1, {101, 63}},  {64, 40, 1, {63, 39}},
  };
  std::mt19937 random(7);
  ReducedPage r;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                 std::to_string(c.out.width) + "x" + std::to_string(c.out.height));
    std::vector<std::uint8_t> page(static_cast<std::size_t>(c.width * c.height));
    long lit = 0;
    for (auto& p : page) {
      p = random() % 9 == 0 ? 7 : 0;
      lit += p != 0;
    }
    reduce(page.data(), c.width, c.height, c.row_repeat, c.out, r);
    const int tall = c.height * c.row_repeat;
    for (int y = 0; y < tall; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (page[static_cast<std::size_t>(y / c.row_repeat * c.width + x)] == 0) continue;
        // The reduced pixels this page pixel overlaps.
        for (int oy = y * c.out.height / tall; oy <= ((y + 1) * c.out.height - 1) / tall; ++oy) {
          for (int ox = x * c.out.width / c.width; ox <= ((x + 1) * c.out.width - 1) / c.width;
               ++ox) {
            ASSERT_NE(r.pixels[static_cast<std::size_t>(oy * c.out.width + ox)], 0)
                << "page (" << x << "," << y << ") under reduced (" << ox << "," << oy << ")";
          }
        }
      }
    }
    double levels = 0;
    for (const std::uint8_t p : r.pixels) levels += p / 15.0;
    const double expected = static_cast<double>(lit) * c.out.width * c.out.height /
                            (static_cast<double>(c.width) * c.height);
    EXPECT_NEAR(levels, expected, static_cast<double>(r.pixels.size()) * 0.5 / 15 + 1);
  }
}

}  // namespace
}  // namespace reduced_page
