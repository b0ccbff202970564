// The layer over a page: the page itself without one, inverted cells, the help panel in the
// PC's font, and the page and the kept pixels never written.
#include "hosts/frame_layer.h"

#include <gtest/gtest.h>

#include "pc/cp437_font.h"

namespace frame_layer {
namespace {

// A page of `width` × `height` with a pattern of both colours, so that every change shows.
std::vector<std::uint8_t> pattern(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i * 7 / 3) % 5 == 0 ? 7 : 0;
  return pixels;
}

pc::Screen screen_of(const std::vector<std::uint8_t>& pixels, int width, int height,
                     std::uint64_t generation = 1) {
  return pc::Screen{0x74, true, width, height, pixels.data(), generation};
}

std::uint8_t at(const pc::Screen& s, int x, int y) {
  return s.pixels[static_cast<std::size_t>(y * s.width + x)];
}

// Whether the 8 × 16 cell at pixel (x, y) shows character `c` of the font, lit in colour 7.
bool shows(const pc::Screen& s, int x, int y, std::uint8_t c) {
  const std::uint8_t* glyph = pc::k_cp437_8x16.glyphs + c * 16;
  for (int row = 0; row < 16; ++row) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool lit = (glyph[row] >> (7 - bit) & 1) != 0;
      if (at(s, x + bit, y + row) != (lit ? 7 : 0)) return false;
    }
  }
  return true;
}

TEST(FrameLayer, WithoutALayerThePageItself) {
  const auto pixels = pattern(640, 400);
  const pc::Screen page = screen_of(pixels, 640, 400, 5);
  FrameLayer frames;
  const pc::Screen& shown = frames.compose(page, {});
  EXPECT_EQ(&shown, &page);
  // A text screen has nothing to draw on.
  const pc::Screen text{};
  EXPECT_EQ(&frames.compose(text, Layer{{"help"}, {}}), &text);
}

TEST(FrameLayer, InvertedCellsAndOnlyThose) {
  const struct {
    const char* name;
    std::vector<CellRun> runs;
    int height;
  } cases[] = {
      {"one cell", {{0, 0, 1}}, 400},
      {"a run on the last line", {{23, 70, 10}}, 400},
      {"two runs", {{2, 5, 3}, {11, 0, 80}}, 200},
      {"cut at the edges", {{11, 78, 5}, {12, 0, 2}}, 200},  // line 12 is partly the status row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pixels = pattern(640, c.height);
    const auto before = pixels;
    FrameLayer frames;
    const pc::Screen& shown = frames.compose(screen_of(pixels, 640, c.height), Layer{{}, c.runs});
    EXPECT_EQ(pixels, before);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < 640; ++x) {
        bool inside = false;
        for (const CellRun& r : c.runs) {
          inside =
              inside || (y / 16 == r.line && x / 8 >= r.column && x / 8 < r.column + r.columns);
        }
        const std::uint8_t p = pixels[static_cast<std::size_t>(y * 640 + x)];
        ASSERT_EQ(at(shown, x, y), inside ? (p == 0 ? 7 : 0) : p) << x << "," << y;
      }
    }
  }
}

TEST(FrameLayer, APanelIsBoxedInTheFontOverTheMiddleOfThePage) {
  const std::vector<std::string> lines = {"h, F1   this help", "", "q, Q    quit"};
  for (const int height : {200, 350, 400}) {
    SCOPED_TRACE(height);
    const auto pixels = pattern(640, height);
    const auto before = pixels;
    FrameLayer frames;
    const pc::Screen& shown = frames.compose(screen_of(pixels, 640, height), Layer{lines, {}});
    EXPECT_EQ(pixels, before);
    const PanelBox box = panel_box(lines, 640, height);
    EXPECT_EQ(box.width, (17 + 4) * 8);
    EXPECT_EQ(box.height, 5 * 16);
    EXPECT_EQ(box.x % 8, 0);
    EXPECT_EQ(box.y % 16, 0);
    EXPECT_LE(std::abs(box.x + box.width / 2 - 320), 8);
    EXPECT_LE(std::abs(box.y + box.height / 2 - height / 2), 16);
    const int right = box.x + box.width - 8, bottom = box.y + box.height - 16;
    EXPECT_TRUE(shows(shown, box.x, box.y, 0xC9));
    EXPECT_TRUE(shows(shown, right, box.y, 0xBB));
    EXPECT_TRUE(shows(shown, box.x, bottom, 0xC8));
    EXPECT_TRUE(shows(shown, right, bottom, 0xBC));
    EXPECT_TRUE(shows(shown, box.x + 8, box.y, 0xCD));
    EXPECT_TRUE(shows(shown, box.x, box.y + 16, 0xBA));
    // The text a cell in from the box: line 1 and line 3; line 2 blank.
    EXPECT_TRUE(shows(shown, box.x + 16, box.y + 16, 'h'));
    EXPECT_TRUE(shows(shown, box.x + 16 + 8 * 16, box.y + 16, 'p'));
    EXPECT_TRUE(shows(shown, box.x + 16, box.y + 32, ' '));
    EXPECT_TRUE(shows(shown, box.x + 16, box.y + 48, 'q'));
    // Around the box the page is as it was.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 640; ++x) {
        const bool in_box =
            x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        if (!in_box) {
          ASSERT_EQ(at(shown, x, y), before[static_cast<std::size_t>(y * 640 + x)]);
        }
      }
    }
  }
}

TEST(FrameLayer, LinesThatDoNotFitBelowEachOtherStandSideBySide) {
  std::vector<std::string> lines;
  for (char c = 'a'; c <= 'n'; ++c) lines.push_back(std::string(1, c) + " line");  // 14 lines
  // 640 × 200: 12 rows of cells, 10 inside the box.
  const PanelBox box = panel_box(lines, 640, 200);
  EXPECT_EQ(box.height, 12 * 16);
  EXPECT_EQ(box.width, (6 + 2 + 6 + 4) * 8);
  const auto pixels = pattern(640, 200);
  FrameLayer frames;
  const pc::Screen& shown = frames.compose(screen_of(pixels, 640, 200), Layer{lines, {}});
  EXPECT_TRUE(shows(shown, box.x + 16, box.y + 16, 'a'));
  EXPECT_TRUE(shows(shown, box.x + 16, box.y + 10 * 16, 'j'));
  EXPECT_TRUE(shows(shown, box.x + 16 + 8 * 8, box.y + 16, 'k'));
  EXPECT_TRUE(shows(shown, box.x + 16 + 8 * 8, box.y + 4 * 16, 'n'));
  // A panel fits the page however long its lines: cut at the box.
  const PanelBox wide = panel_box({std::string(200, 'x')}, 640, 200);
  EXPECT_EQ(wide.x, 0);
  EXPECT_EQ(wide.width, 640);
}

TEST(FrameLayer, AFrameChangesItsGenerationWhenThePageOrTheLayerDoes) {
  const auto pixels = pattern(640, 400);
  FrameLayer frames;
  const Layer help{{"help"}, {}};
  const std::uint64_t first = frames.compose(screen_of(pixels, 640, 400, 3), help).generation;
  EXPECT_NE(first, 3u);
  EXPECT_EQ(frames.compose(screen_of(pixels, 640, 400, 3), help).generation, first);
  const std::uint64_t page_changed =
      frames.compose(screen_of(pixels, 640, 400, 4), help).generation;
  EXPECT_NE(page_changed, first);
  const std::uint64_t layer_changed =
      frames.compose(screen_of(pixels, 640, 400, 4), Layer{{"help"}, {{0, 0, 1}}}).generation;
  EXPECT_NE(layer_changed, page_changed);
  EXPECT_NE(layer_changed, first);
}

}  // namespace
}  // namespace frame_layer

namespace frame_layer {
namespace {

// A row of text over the status row: in reverse video, in the font of each mode's text cells,
// from column 0; the rest of the page as it was.
TEST(FrameLayer, ARowOverTheStatusRowInTheModesFont) {
  const struct {
    int height;
    const pc::CharacterFont* font;
  } cases[] = {{200, &pc::k_cp437_8x8}, {350, &pc::k_cp437_8x14}, {400, &pc::k_cp437_8x16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const auto pixels = pattern(640, c.height);
    FrameLayer frames;
    Layer layer;
    layer.row = "/ab";
    const pc::Screen& shown = frames.compose(screen_of(pixels, 640, c.height), layer);
    const int top = c.height / 25 * 24;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < 640; ++x) {
        std::uint8_t want = pixels[static_cast<std::size_t>(y * 640 + x)];
        if (y >= top && x < 3 * 8) {
          const auto ch = static_cast<std::uint8_t>(layer.row[static_cast<std::size_t>(x / 8)]);
          const std::uint8_t bits = c.font->glyphs[ch * c.font->height + (y - top)];
          want = (bits >> (7 - x % 8) & 1) != 0 ? 0 : 7;
        }
        ASSERT_EQ(at(shown, x, y), want) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace frame_layer
