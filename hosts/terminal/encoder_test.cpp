// The encoders' images, decoded by tools written elsewhere, show exactly the page's pixels.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <regex>

#include "hosts/terminal/kitty_encoder.h"
#include "hosts/terminal/layout.h"
#include "hosts/terminal/sixel_encoder.h"
#include "pc/screen.h"
#include "testing/terminal/image_oracle.h"

namespace terminal {
namespace {

using namespace terminal::testing;

struct Case {
  const char* name;
  int width, height;
  std::vector<std::uint8_t> colours;  // besides 0
  int x_scale, y_scale;
  int out_width, out_height;  // 0: uncut
  bool placed = false;        // out_width × out_height is the area given to fit_page
};

const Case k_cases[] = {
    {"mode6_rows_doubled", 640, 200, {7}, 1, 2, 0, 0},
    {"ega_350", 640, 350, {7}, 1, 1, 0, 0},
    {"page_400_scaled_2", 640, 400, {7}, 2, 2, 0, 0},
    {"mode6_scale_2_cut", 640, 200, {7}, 2, 4, 999, 601},
    {"all_16_colours", 640, 400, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1, 1, 0, 0},
    {"three_colours_cut", 640, 350, {7, 15}, 1, 1, 637, 347},
    {"blank", 640, 400, {0}, 1, 1, 0, 0},
    // A window too small for the page: the page reduced, in grey levels of its colours.
    {"reduced", 640, 400, {7}, 1, 1, 480, 300, true},
    {"mode6_reduced_two_colours_of_text", 640, 200, {7, 15}, 1, 1, 400, 250, true},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Encoders : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    page = make_page(c.width, c.height, c.colours, 1234);
    palette.assign(std::begin(pc::k_ega_palette), std::end(pc::k_ega_palette));
    if (c.placed) {
      const PageFit fit =
          fit_page(c.width, c.height, c.height == 200 ? 6 : 0x74, Area{c.out_width, c.out_height});
      ASSERT_TRUE(fit.reduced);
      picture = place_page(page.data(), c.width, c.height, fit, reduced);
      ASSERT_EQ(picture.out_width, c.out_width);
      ASSERT_EQ(picture.out_height, c.out_height);
      // The reduced page's levels, each in its colour.
      palette.assign(reduced.palette.begin(), reduced.palette.end());
      expected = RgbImage{reduced.width, reduced.height, {}};
      for (const std::uint8_t level : reduced.pixels) expected.pixels.push_back(palette[level]);
    } else {
      picture = whole_picture(page.data(), c.width, c.height, c.x_scale, c.y_scale);
      if (c.out_width > 0) picture.out_width = c.out_width;
      if (c.out_height > 0) picture.out_height = c.out_height;
      expected = expected_image(page, c.width, c.x_scale, c.y_scale, picture.out_width,
                                picture.out_height);
    }
    dir = temporary_directory("encoder");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::vector<std::uint8_t> page;
  reduced_page::ReducedPage reduced;
  std::vector<std::uint32_t> palette;  // the colours the picture may have
  Picture picture;
  RgbImage expected;
  std::filesystem::path dir;
};

TEST_P(Encoders, SixelDecodesToThePage) {
  if (!have_program("sixel2png")) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  const std::string sixel = encode_sixel(picture);
  write_file(dir / "page.six", sixel);
  ASSERT_EQ(std::system(("sixel2png -i " + (dir / "page.six").string() + " -o " +
                         (dir / "page.png").string())
                            .c_str()),
            0);
  EXPECT_EQ(first_difference(snapped_to(read_png(dir / "page.png"), palette), expected), "");

  // Raster attributes with the image's size, one colour register per colour used.
  const std::string raster = "\x1bP0;1;0q\"1;1;" + std::to_string(picture.out_width) + ";" +
                             std::to_string(picture.out_height) + "#";
  EXPECT_EQ(sixel.rfind(raster, 0), 0u);
  std::size_t registers = 0;
  for (std::size_t at = sixel.find(";2;"); at != std::string::npos;
       at = sixel.find(";2;", at + 1)) {
    ++registers;
  }
  EXPECT_EQ(registers, colours_used(picture).size());
  // No band separator before the end; no run of 4 or more left unpacked.
  EXPECT_NE(sixel.substr(sixel.size() - 3), "-\x1b\\");
  EXPECT_FALSE(std::regex_search(sixel, std::regex(R"(([?-~])\1\1\1)")));
}

// Handed on in pieces as it is encoded: the same bytes in order, no piece smaller than the
// flush size but the last, and a frame begun before the image stays at its front.
TEST_P(Encoders, SixelInPiecesIsTheSameImage) {
  std::vector<std::string> pieces;
  std::string frame = "\x1b[H";
  append_sixel(picture, frame, [&](std::string& bytes) {
    pieces.push_back(bytes);
    bytes.clear();
  });
  pieces.push_back(frame);
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  EXPECT_EQ(joined, "\x1b[H" + encode_sixel(picture));
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
    EXPECT_GE(pieces[i].size(), k_sixel_flush_bytes) << i;
  // A large image goes in more than one piece.
  EXPECT_GE(pieces.size(), joined.size() > 2 * k_sixel_flush_bytes ? 2u : 1u);
}

// The kitty commands, each checked; their payloads joined and decoded by coreutils and libpng.
TEST_P(Encoders, KittyDecodesToThePage) {
  if (!have_program("base64")) GTEST_SKIP() << "base64 is not installed";
  const std::string commands = encode_kitty(picture);
  const std::regex command(R"(\x1b_G([^;]*);([A-Za-z0-9+/=]*)\x1b\\)");
  std::string payload;
  std::vector<std::string> keys;
  std::size_t covered = 0;
  for (auto it = std::sregex_iterator(commands.begin(), commands.end(), command);
       it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(static_cast<std::size_t>(it->position()), covered) << "bytes between commands";
    covered = static_cast<std::size_t>(it->position() + it->length());
    keys.push_back((*it)[1]);
    const std::string chunk = (*it)[2];
    EXPECT_LE(chunk.size(), k_kitty_chunk);
    if (!payload.empty()) {
      EXPECT_EQ(payload.size() % 4, 0u) << "a chunk that is not the last";
    }
    payload += chunk;
  }
  EXPECT_EQ(covered, commands.size());
  ASSERT_FALSE(keys.empty());
  const std::string first = "a=T,i=1,p=1,q=2,C=1,f=100";
  if (keys.size() == 1) {
    EXPECT_EQ(keys[0], first);
  } else {
    EXPECT_EQ(keys.front(), first + ",m=1");
    for (std::size_t i = 1; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i], "m=1,q=2");
    EXPECT_EQ(keys.back(), "m=0,q=2");
  }

  write_file(dir / "page.b64", payload);
  ASSERT_EQ(
      std::system(("base64 -d " + (dir / "page.b64").string() + " > " + (dir / "page.png").string())
                      .c_str()),
      0);
  EXPECT_EQ(first_difference(read_png(dir / "page.png"), expected), "");
  const PngHeader header = read_png_header(dir / "page.png");
  const std::size_t used = colours_used(picture).size();
  EXPECT_EQ(header.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(header.palette_entries, static_cast<int>(used));
  EXPECT_EQ(header.bit_depth, used <= 2 ? 1 : used <= 4 ? 2 : 4);
}

// The page kitty enlarges itself: sent at scale 1, padded with the background to the size whose
// enlargement fills the cells, placed over them with c= and r=. The padding stays the background
// when the page's top-left pixel is lit, as when a highlighted match begins the page.
TEST(KittyEnlargedByTheTerminal, PaddedPageOverItsCells) {
  if (!have_program("base64")) GTEST_SKIP() << "base64 is not installed";
  struct Padded {
    const char* name;
    int height;
    std::vector<std::uint8_t> colours;
    CellPlacement cells;
    bool top_left_lit;
  };
  const Padded cases[] = {
      {"mode6_exact", 200, {7}, {64, 20, 640, 200}, false},
      {"page_400_padded_below", 400, {7}, {128, 44, 640, 418}, false},
      {"three_colours_padded_both_ways", 350, {7, 15}, {130, 38, 650, 361}, false},
      {"lit_top_left_padded_below", 400, {7}, {128, 44, 640, 418}, true},
      {"lit_top_left_three_colours", 350, {7, 15}, {130, 38, 650, 361}, true},
  };
  const std::filesystem::path dir = temporary_directory("kitty-cells");
  ASSERT_FALSE(dir.empty());
  for (const Padded& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> page = make_page(640, c.height, c.colours, 99);
    if (c.top_left_lit) page[0] = c.colours.back();
    const Picture picture = whole_picture(page.data(), 640, c.height, 1, 1);
    std::string commands;
    append_kitty(picture, commands, &c.cells);
    const std::string keys =
        "\x1b_Ga=T,i=1,p=1,q=2,C=1,f=100,c=" + std::to_string(c.cells.columns) +
        ",r=" + std::to_string(c.cells.rows);
    EXPECT_EQ(commands.rfind(keys, 0), 0u);
    std::string payload;
    const std::regex command(R"(\x1b_G[^;]*;([A-Za-z0-9+/=]*)\x1b\\)");
    for (auto it = std::sregex_iterator(commands.begin(), commands.end(), command);
         it != std::sregex_iterator(); ++it) {
      payload += (*it)[1];
    }
    write_file(dir / "page.b64", payload);
    ASSERT_EQ(std::system(
                  ("base64 -d " + (dir / "page.b64").string() + " > " + (dir / "page.png").string())
                      .c_str()),
              0);
    RgbImage expected{c.cells.width, c.cells.height, {}};
    for (int y = 0; y < c.cells.height; ++y) {
      for (int x = 0; x < c.cells.width; ++x) {
        const bool inside = x < 640 && y < c.height;
        expected.pixels.push_back(
            pc::k_ega_palette[inside ? page[static_cast<std::size_t>(y * 640 + x)] : 0]);
      }
    }
    EXPECT_EQ(first_difference(read_png(dir / "page.png"), expected), "");
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Pages, Encoders, ::testing::ValuesIn(k_cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace terminal
