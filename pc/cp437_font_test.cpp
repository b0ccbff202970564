#include "pc/cp437_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace pc {
namespace {

constexpr int k_width = 8;

bool ink(const CharacterFont& font, int code, int x, int y) {
  return (font.glyphs[code * font.height + y] >> (7 - x) & 1) != 0;
}

int ink_count(const CharacterFont& font, int code) {
  int count = 0;
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < k_width; ++x) count += ink(font, code, x, y) ? 1 : 0;
  }
  return count;
}

// The first and the last row with ink, counted from the top.
std::pair<int, int> ink_rows(const CharacterFont& font, int code) {
  int top = font.height, bottom = -1;
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < k_width; ++x) {
      if (ink(font, code, x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  return {top, bottom};
}

// A row as a bit mask of columns, a column as a bit mask of rows.
unsigned row_bits(const CharacterFont& font, int code, int y) {
  return font.glyphs[code * font.height + y];
}
unsigned column_bits(const CharacterFont& font, int code, int x) {
  unsigned bits = 0;
  for (int y = 0; y < font.height; ++y) bits |= (ink(font, code, x, y) ? 1u : 0u) << y;
  return bits;
}

int set_bits(unsigned bits) {
  int n = 0;
  for (; bits; bits &= bits - 1) ++n;
  return n;
}

class Cp437Font : public ::testing::TestWithParam<const CharacterFont*> {
 protected:
  const CharacterFont& font() const { return *GetParam(); }
};

TEST(Cp437Fonts, CellHeightsAreThoseOfTheirModes) {
  EXPECT_EQ(k_cp437_8x8.height, 8);
  EXPECT_EQ(k_cp437_8x14.height, 14);
  EXPECT_EQ(k_cp437_8x16.height, 16);
}

TEST_P(Cp437Font, OnlyNulSpaceAndFfAreBlank) {
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(ink_count(font(), code) == 0, blank) << "code 0x" << std::hex << code;
  }
}

TEST_P(Cp437Font, PrintableAsciiGlyphsAreAllDifferent) {
  for (int a = 0x21; a < 0x7F; ++a) {
    for (int b = a + 1; b < 0x7F; ++b) {
      bool same = true;
      for (int y = 0; y < font().height && same; ++y) {
        same = row_bits(font(), a, y) == row_bits(font(), b, y);
      }
      EXPECT_FALSE(same) << "'" << static_cast<char>(a) << "' and '" << static_cast<char>(b) << "'";
    }
  }
}

// The line each box-drawing character draws through its up, down, left and right edges:
// 0 none, 1 single, 2 double.
struct BoxCharacter {
  int code;
  std::array<int, 4> arms;
};
constexpr BoxCharacter k_box_characters[] = {
    {0xB3, {1, 1, 0, 0}}, {0xB4, {1, 1, 1, 0}}, {0xB5, {1, 1, 2, 0}}, {0xB6, {2, 2, 1, 0}},
    {0xB7, {0, 2, 1, 0}}, {0xB8, {0, 1, 2, 0}}, {0xB9, {2, 2, 2, 0}}, {0xBA, {2, 2, 0, 0}},
    {0xBB, {0, 2, 2, 0}}, {0xBC, {2, 0, 2, 0}}, {0xBD, {2, 0, 1, 0}}, {0xBE, {1, 0, 2, 0}},
    {0xBF, {0, 1, 1, 0}}, {0xC0, {1, 0, 0, 1}}, {0xC1, {1, 0, 1, 1}}, {0xC2, {0, 1, 1, 1}},
    {0xC3, {1, 1, 0, 1}}, {0xC4, {0, 0, 1, 1}}, {0xC5, {1, 1, 1, 1}}, {0xC6, {1, 1, 0, 2}},
    {0xC7, {2, 2, 0, 1}}, {0xC8, {2, 0, 0, 2}}, {0xC9, {0, 2, 0, 2}}, {0xCA, {2, 0, 2, 2}},
    {0xCB, {0, 2, 2, 2}}, {0xCC, {2, 2, 0, 2}}, {0xCD, {0, 0, 2, 2}}, {0xCE, {2, 2, 2, 2}},
    {0xCF, {1, 0, 2, 2}}, {0xD0, {2, 0, 1, 1}}, {0xD1, {0, 1, 2, 2}}, {0xD2, {0, 2, 1, 1}},
    {0xD3, {2, 0, 0, 1}}, {0xD4, {1, 0, 0, 2}}, {0xD5, {0, 1, 0, 2}}, {0xD6, {0, 2, 0, 1}},
    {0xD7, {2, 2, 1, 1}}, {0xD8, {1, 1, 2, 2}}, {0xD9, {1, 0, 1, 0}}, {0xDA, {0, 1, 0, 1}},
};

// Each edge crosses as many lines as the character draws through it, and a line of one style
// crosses every edge at the same place, so any two neighbouring characters join.
TEST_P(Cp437Font, BoxLinesCrossTheirEdgesWhereTheirNeighboursContinueThem) {
  const int last_row = font().height - 1;
  for (int style = 1; style <= 2; ++style) {
    std::vector<unsigned> vertical, horizontal;  // crossings of the top/bottom, left/right edges
    for (const BoxCharacter& box : k_box_characters) {
      const unsigned edges[4] = {
          row_bits(font(), box.code, 0), row_bits(font(), box.code, last_row),
          column_bits(font(), box.code, 0), column_bits(font(), box.code, k_width - 1)};
      for (int arm = 0; arm < 4; ++arm) {
        EXPECT_EQ(set_bits(edges[arm]), box.arms[static_cast<std::size_t>(arm)])
            << "code 0x" << std::hex << box.code << " edge " << arm;
        if (box.arms[static_cast<std::size_t>(arm)] == style) {
          (arm < 2 ? vertical : horizontal).push_back(edges[arm]);
        }
      }
    }
    ASSERT_FALSE(vertical.empty());
    ASSERT_FALSE(horizontal.empty());
    for (unsigned crossing : vertical) EXPECT_EQ(crossing, vertical.front()) << "style " << style;
    for (unsigned crossing : horizontal)
      EXPECT_EQ(crossing, horizontal.front()) << "style " << style;
  }
}

// Characters laid out in cells, drawn into one picture with a paper margin of one pixel.
class Picture {
 public:
  Picture(const CharacterFont& font, const std::vector<std::string>& lines)
      : width_(static_cast<int>(lines.front().size()) * k_width + 2),
        height_(static_cast<int>(lines.size()) * font.height + 2),
        ink_(static_cast<std::size_t>(width_ * height_)) {
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
      const std::string& line = lines[static_cast<std::size_t>(row)];
      for (int col = 0; col < static_cast<int>(line.size()); ++col) {
        const int code = static_cast<unsigned char>(line[static_cast<std::size_t>(col)]);
        for (int y = 0; y < font.height; ++y) {
          for (int x = 0; x < k_width; ++x) {
            at(1 + col * k_width + x, 1 + row * font.height + y) = ink(font, code, x, y);
          }
        }
      }
    }
  }

  // Regions of ink touching along pixel sides, or of paper touching at sides or corners: a line
  // with a notch in it, even at a corner, lets the paper either side of it meet.
  int regions(bool of_ink) const {
    std::vector<bool> seen(ink_.size());
    int count = 0;
    for (int start = 0; start < width_ * height_; ++start) {
      if (seen[static_cast<std::size_t>(start)] ||
          ink_[static_cast<std::size_t>(start)] != of_ink) {
        continue;
      }
      ++count;
      std::vector<int> stack{start};
      seen[static_cast<std::size_t>(start)] = true;
      while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if (of_ink && dx != 0 && dy != 0) continue;
            const int x = p % width_ + dx, y = p / width_ + dy;
            if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
            const auto n = static_cast<std::size_t>(y * width_ + x);
            if (seen[n] || ink_[n] != of_ink) continue;
            seen[n] = true;
            stack.push_back(y * width_ + x);
          }
        }
      }
    }
    return count;
  }

 private:
  std::vector<bool>::reference at(int x, int y) {
    return ink_[static_cast<std::size_t>(y * width_ + x)];
  }

  int width_, height_;
  std::vector<bool> ink_;
};

// Frames drawn from box characters: every line closes up with no gap and no stray end, so the
// picture splits into exactly the expected strokes and enclosed areas.
TEST_P(Cp437Font, BoxFramesCloseUp) {
  struct Frame {
    const char* what;
    std::vector<std::string> lines;
    int strokes, paper_regions;
  };
  const Frame frames[] = {
      // Two rings; outside, between the rings, inside.
      {"double box", {"\xC9\xCD\xCD\xCD\xBB", "\xBA   \xBA", "\xC8\xCD\xCD\xCD\xBC"}, 2, 3},
      {"single box", {"\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"}, 1, 2},
      // The outer ring and one ring round each of the four rooms; the channel between them.
      {"double grid",
       {"\xC9\xCD\xCB\xCD\xBB", "\xBA \xBA \xBA", "\xCC\xCD\xCE\xCD\xB9", "\xBA \xBA \xBA",
        "\xC8\xCD\xCA\xCD\xBC"},
       5,
       6},
      {"single grid",
       {"\xDA\xC4\xC2\xC4\xBF", "\xB3 \xB3 \xB3", "\xC3\xC4\xC5\xC4\xB4", "\xB3 \xB3 \xB3",
        "\xC0\xC4\xC1\xC4\xD9"},
       1,
       5},
      // One stroke; outside, four rooms, and the double lines' channels: whole along the frame,
      // cut in two by the single line crossing the middle one.
      {"double horizontals",
       {"\xD5\xCD\xD1\xCD\xB8", "\xB3 \xB3 \xB3", "\xC6\xCD\xD8\xCD\xB5", "\xB3 \xB3 \xB3",
        "\xD4\xCD\xCF\xCD\xBE"},
       1,
       9},
      {"double verticals",
       {"\xD6\xC4\xD2\xC4\xB7", "\xBA \xBA \xBA", "\xC7\xC4\xD7\xC4\xB6", "\xBA \xBA \xBA",
        "\xD3\xC4\xD0\xC4\xBD"},
       1,
       9},
  };
  for (const Frame& frame : frames) {
    const Picture picture(font(), frame.lines);
    EXPECT_EQ(picture.regions(true), frame.strokes) << frame.what;
    EXPECT_EQ(picture.regions(false), frame.paper_regions) << frame.what;
  }
}

TEST_P(Cp437Font, BlocksFillTheirPartOfTheCell) {
  const int h = font().height;
  struct Block {
    int code;
    bool (*inside)(int x, int y, int height);
  };
  const Block blocks[] = {
      {0xDB, [](int, int, int) { return true; }},
      {0xDC, [](int, int y, int height) { return y >= height / 2; }},
      {0xDD, [](int x, int, int) { return x < k_width / 2; }},
      {0xDE, [](int x, int, int) { return x >= k_width / 2; }},
      {0xDF, [](int, int y, int height) { return y < height / 2; }},
  };
  for (const Block& block : blocks) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < k_width; ++x) {
        EXPECT_EQ(ink(font(), block.code, x, y), block.inside(x, y, h))
            << "code 0x" << std::hex << block.code << " at " << std::dec << x << "," << y;
      }
    }
  }
  // ◘ and ◙ are • and ○ in reverse.
  for (auto [reversed, plain] : {std::pair{0x08, 0x07}, std::pair{0x0A, 0x09}}) {
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(row_bits(font(), reversed, y), ~row_bits(font(), plain, y) & 0xFFu) << reversed;
    }
  }
}

TEST_P(Cp437Font, ShadesDarkenInTurn) {
  const int light = ink_count(font(), 0xB0), medium = ink_count(font(), 0xB1),
            dark = ink_count(font(), 0xB2), full = ink_count(font(), 0xDB);
  EXPECT_LT(light, medium);
  EXPECT_EQ(medium * 2, full);
  EXPECT_LT(medium, dark);
  EXPECT_LT(dark, full);
}

// Letters stand on one baseline, descenders hang at least two rows below it, lowercase is shorter
// than capitals, and every letter and digit leaves a column free at one side of its cell.
TEST_P(Cp437Font, LettersShareABaselineAndKeepApart) {
  const auto [cap_top, baseline] = ink_rows(font(), 'H');
  for (const char c : std::string("ABDEHIKLMNPRTUVWXZacemnorsuvwxz0123456789")) {
    EXPECT_EQ(ink_rows(font(), c).second, baseline) << c;
  }
  for (const char c : std::string("gjpqy"))
    EXPECT_GE(ink_rows(font(), c).second, baseline + 2) << c;
  for (const char c : std::string("acemnorsuvwxz"))
    EXPECT_GT(ink_rows(font(), c).first, cap_top) << c;
  for (int c = 0; c < 256; ++c) {
    const bool alphanumeric =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alphanumeric) continue;
    EXPECT_TRUE(column_bits(font(), c, 0) == 0 || column_bits(font(), c, k_width - 1) == 0)
        << static_cast<char>(c);
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, Cp437Font,
                         ::testing::Values(&k_cp437_8x8, &k_cp437_8x14, &k_cp437_8x16),
                         [](const ::testing::TestParamInfo<const CharacterFont*>& param) {
                           return "cells_8x" + std::to_string(param.param->height);
                         });

}  // namespace
}  // namespace pc
