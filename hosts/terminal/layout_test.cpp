// Scale and placement of the page for the terminal's size.
#include "hosts/terminal/layout.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

struct Case {
  const char* name;
  int width, height;
  std::uint8_t mode;
  TerminalGeometry geometry;
  TerminalReport report;
  Protocol protocol;
  int x_scale, y_scale, out_width, out_height;
};

TerminalReport xterm(int max_width, int max_height) {
  TerminalReport r;
  r.version = "XTerm(379)";
  r.sixel_max_width = max_width;
  r.sixel_max_height = max_height;
  return r;
}

TEST(Layout, LargestWholeScaleThatFitsElseCut) {
  const TerminalReport kitty;
  const Case cases[] = {
      {"unknown size: as it is", 640, 400, 0x74, {}, kitty, Protocol::kitty, 1, 1, 640, 400},
      {"mode 6 rows doubled",
       640,
       200,
       6,
       {100, 30, 10, 20},
       kitty,
       Protocol::kitty,
       1,
       2,
       640,
       400},
      {"HiDPI kitty", 640, 400, 0x74, {100, 45, 20, 40}, kitty, Protocol::kitty, 3, 3, 1920, 1200},
      {"HiDPI mode 6", 640, 200, 6, {100, 45, 20, 40}, kitty, Protocol::kitty, 3, 6, 1920, 1200},
      {"too small: cut", 640, 350, 0x10, {60, 20, 10, 15}, kitty, Protocol::kitty, 1, 1, 600, 300},
      // Sixel keeps off the last text row.
      {"sixel off the last row",
       640,
       400,
       0x74,
       {128, 41, 10, 20},
       TerminalReport{},
       Protocol::sixel,
       2,
       2,
       1280,
       800},
      {"sixel scale 2 would touch it",
       640,
       400,
       0x74,
       {128, 40, 10, 20},
       TerminalReport{},
       Protocol::sixel,
       1,
       1,
       640,
       400},
      {"sixel last row cut",
       640,
       400,
       0x74,
       {100, 20, 10, 20},
       TerminalReport{},
       Protocol::sixel,
       1,
       1,
       640,
       380},
      // xterm's graphics limit bounds the scale.
      {"xterm in display mode keeps off the last row too",
       640,
       400,
       0x74,
       {100, 30, 6, 13},
       xterm(600, 390),
       Protocol::sixel,
       1,
       1,
       600,
       377},
      {"xterm limit",
       640,
       400,
       0x74,
       {200, 60, 10, 20},
       xterm(1000, 1000),
       Protocol::sixel,
       1,
       1,
       640,
       400},
      {"xterm larger limit",
       640,
       400,
       0x74,
       {200, 60, 10, 20},
       xterm(1300, 1000),
       Protocol::sixel,
       2,
       2,
       1280,
       800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Area area = image_area(c.geometry, c.report, c.protocol);
    const Picture p = place_page(nullptr, c.width, c.height, c.mode, area);
    EXPECT_EQ(p.x_scale, c.x_scale);
    EXPECT_EQ(p.y_scale, c.y_scale);
    EXPECT_EQ(p.out_width, c.out_width);
    EXPECT_EQ(p.out_height, c.out_height);
  }
}

// kitty enlarges an enlarged page itself when the enlargement can fill whole cells.
TEST(Layout, TerminalEnlargesInWholeCells) {
  TerminalReport kitty;
  kitty.version = "kitty(0.26.5)";
  TerminalReport other_kitty_protocol;
  other_kitty_protocol.version = "WezTerm 20230712";
  struct Enlargement {
    const char* name;
    int height;
    std::uint8_t mode;
    TerminalGeometry geometry;
    const TerminalReport* report;
    Protocol protocol;
    int columns, rows, width, height_sent;  // 0: the picture is sent enlarged
  };
  const Enlargement cases[] = {
      {"mode 6 rows doubled, exact cells",
       200,
       6,
       {100, 40, 10, 20},
       &kitty,
       Protocol::kitty,
       64,
       20,
       640,
       200},
      {"scale 2 padded to whole cells",
       400,
       0x74,
       {140, 47, 10, 19},
       &kitty,
       Protocol::kitty,
       128,
       44,
       640,
       418},
      {"mode 6 at scale 2 padded",
       200,
       6,
       {140, 47, 10, 19},
       &kitty,
       Protocol::kitty,
       128,
       44,
       640,
       209},
      {"scale 1: nothing to enlarge",
       400,
       0x74,
       {100, 40, 10, 20},
       &kitty,
       Protocol::kitty,
       0,
       0,
       0,
       0},
      {"padding would not fit", 400, 0x74, {140, 43, 10, 19}, &kitty, Protocol::kitty, 0, 0, 0, 0},
      {"cut page", 400, 0x74, {60, 20, 10, 15}, &kitty, Protocol::kitty, 0, 0, 0, 0},
      {"no cell size", 200, 6, {100, 40, 0, 0}, &kitty, Protocol::kitty, 0, 0, 0, 0},
      {"another terminal",
       200,
       6,
       {100, 40, 10, 20},
       &other_kitty_protocol,
       Protocol::kitty,
       0,
       0,
       0,
       0},
      {"sixel", 200, 6, {100, 41, 10, 20}, &kitty, Protocol::sixel, 0, 0, 0, 0},
  };
  for (const Enlargement& c : cases) {
    SCOPED_TRACE(c.name);
    const Area area = image_area(c.geometry, *c.report, c.protocol);
    const Picture shown = place_page(nullptr, 640, c.height, c.mode, area);
    const std::optional<CellPlacement> cells =
        terminal_enlargement(shown, c.geometry, *c.report, c.protocol);
    ASSERT_EQ(cells.has_value(), c.columns > 0);
    if (!cells) continue;
    EXPECT_EQ(cells->columns, c.columns);
    EXPECT_EQ(cells->rows, c.rows);
    EXPECT_EQ(cells->width, c.width);
    EXPECT_EQ(cells->height, c.height_sent);
    // The enlargement fills the cells exactly.
    EXPECT_EQ(cells->width * shown.x_scale, cells->columns * c.geometry.cell_width);
    EXPECT_EQ(cells->height * shown.y_scale, cells->rows * c.geometry.cell_height);
  }
}

}  // namespace
}  // namespace terminal
