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
  bool reduced = false;
};

TerminalReport xterm(int max_width, int max_height) {
  TerminalReport r;
  r.version = "XTerm(379)";
  r.sixel_max_width = max_width;
  r.sixel_max_height = max_height;
  return r;
}

TEST(Layout, LargestWholeScaleThatFitsElseReduced) {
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
      // The whole page reduced to the largest size of its shape that fits.
      {"too small: reduced",
       640,
       350,
       0x10,
       {60, 20, 10, 15},
       kitty,
       Protocol::kitty,
       1,
       1,
       548,
       300,
       true},
      {"mode 6 reduced in its shown shape",
       640,
       200,
       6,
       {60, 20, 10, 15},
       kitty,
       Protocol::kitty,
       1,
       1,
       480,
       300,
       true},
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
      {"sixel off the last row: reduced",
       640,
       400,
       0x74,
       {100, 20, 10, 20},
       TerminalReport{},
       Protocol::sixel,
       1,
       1,
       608,
       380,
       true},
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
       375,
       true},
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
    const PageFit p = fit_page(c.width, c.height, c.mode, area);
    EXPECT_EQ(p.x_scale, c.x_scale);
    EXPECT_EQ(p.y_scale, c.y_scale);
    EXPECT_EQ(p.out_width, c.out_width);
    EXPECT_EQ(p.out_height, c.out_height);
    EXPECT_EQ(p.reduced, c.reduced);
    // The size that shows the page exactly: its own, mode 6's rows twice.
    EXPECT_EQ(p.exact_width, c.width);
    EXPECT_EQ(p.exact_height, c.mode == 6 ? 2 * c.height : c.height);
  }
}

// The cell size from what the terminal tells, also where the window's pixels include some that
// no cell uses (xterm resized to no whole number of cells keeps the rest).
TEST(Layout, CellSizeFromTheReportsElseFromThePixels) {
  TerminalReport xterm_report;
  xterm_report.version = "XTerm(379)";
  TerminalReport cells_reported;
  cells_reported.cell_width = 9;
  cells_reported.cell_height = 18;
  const TerminalReport none;
  TerminalReport text_reported;
  text_reported.text_width = 416;
  text_reported.text_height = 296;
  const struct {
    const char* name;
    WindowSize size;
    const TerminalReport* report;
    int cell_width, cell_height;
  } cases[] = {
      {"CSI 16t wins", {50, 16, 450, 300}, &cells_reported, 9, 18},
      {"xterm started at 100 x 30 cells: its border counted",
       {100, 30, 1004, 604},
       &xterm_report,
       10,
       20},
      // xterm windows of 420 × 300, 660 × 300 and 500 × 330 pixels, 10 × 20 cells: 16, 16 and
      // 6 pixel rows left over, which the plain quotient would take for 21-pixel cells.
      {"xterm 420 x 300", {41, 14, 420, 300}, &xterm_report, 10, 20},
      {"xterm 660 x 300", {65, 14, 660, 300}, &xterm_report, 10, 20},
      {"xterm 500 x 330", {49, 16, 500, 330}, &xterm_report, 10, 20},
      {"xterm 420 x 300, 6 x 13 cells", {69, 22, 420, 300}, &xterm_report, 6, 13},
      {"CSI 14t with pixels left over", {41, 14, 0, 0}, &text_reported, 10, 20},
      {"another terminal: no border", {100, 30, 1000, 600}, &none, 10, 20},
      {"another terminal, a large window", {200, 61, 2000, 1220}, &none, 10, 20},
      {"pixels unknown", {80, 24, 0, 0}, &xterm_report, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalGeometry g = terminal_geometry(c.size, *c.report);
    EXPECT_EQ(g.columns, c.size.columns);
    EXPECT_EQ(g.rows, c.size.rows);
    EXPECT_EQ(g.cell_width, c.cell_width);
    EXPECT_EQ(g.cell_height, c.cell_height);
  }
  EXPECT_EQ(terminal_geometry({0, 0, 1000, 600}, xterm_report).cell_width, 0);
}

// Windows smaller than the page show all of it, reduced to the largest size of its shape that
// the cells allow: the status row, its last rows, is in view with every line above it.
TEST(Layout, SmallWindowsShowTheWholePageReduced) {
  TerminalReport xterm_report;
  xterm_report.version = "XTerm(379)";
  const struct {
    const char* name;
    Protocol protocol;
    int window_width, window_height;  // pixels, xterm's border of 2 included
    int cell_width, cell_height;      // as the terminal draws them
    std::uint8_t mode;
    int page_height;
  } cases[] = {
      {"xterm's default 80 x 24, default mode", Protocol::sixel, 484, 316, 6, 13, 6, 200},
      {"xterm's default 80 x 24, /t", Protocol::sixel, 484, 316, 6, 13, 0x74, 400},
      {"xterm 420 x 300, default mode", Protocol::sixel, 420, 300, 10, 20, 6, 200},
      {"xterm 660 x 300, /e", Protocol::sixel, 660, 300, 10, 20, 0x10, 350},
      {"xterm 500 x 330, /t", Protocol::sixel, 500, 330, 10, 20, 0x74, 400},
      {"kitty 450 x 300, /t", Protocol::kitty, 450, 300, 9, 18, 0x74, 400},
      {"kitty 400 x 260, default mode", Protocol::kitty, 400, 260, 8, 17, 6, 200},
      {"one text row", Protocol::kitty, 640, 36, 10, 36, 0x74, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool sixel = c.protocol == Protocol::sixel;
    const int border = sixel ? 4 : 0;
    TerminalReport report = sixel ? xterm_report : TerminalReport{};
    if (!sixel) {
      report.cell_width = c.cell_width;
      report.cell_height = c.cell_height;
    }
    const WindowSize size{(c.window_width - border) / c.cell_width,
                          (c.window_height - border) / c.cell_height, c.window_width,
                          c.window_height};
    const TerminalGeometry g = terminal_geometry(size, report);
    const PageFit p = fit_page(640, c.page_height, c.mode, image_area(g, report, c.protocol));
    ASSERT_TRUE(p.reduced);
    // Within the cells: above the last text row for sixel.
    const int visible_width = size.columns * c.cell_width;
    const int visible_height = (sixel ? size.rows - 1 : size.rows) * c.cell_height;
    EXPECT_LE(p.out_width, visible_width);
    EXPECT_LE(p.out_height, visible_height);
    // As large as can be: one side takes the whole of the cells' side, the other its share.
    const int shown_height = c.mode == 6 ? 2 * c.page_height : c.page_height;
    if (p.out_width == visible_width) {
      EXPECT_EQ(p.out_height, shown_height * visible_width / 640);
    } else {
      EXPECT_EQ(p.out_height, visible_height);
      EXPECT_EQ(p.out_width, 640 * visible_height / shown_height);
    }
    EXPECT_EQ(p.x_scale, 1);
    EXPECT_EQ(p.y_scale, 1);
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
      {"reduced page", 400, 0x74, {60, 20, 10, 15}, &kitty, Protocol::kitty, 0, 0, 0, 0},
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
  const std::vector<std::uint8_t> page(640 * 400);
  reduced_page::ReducedPage reduced;
  for (const Enlargement& c : cases) {
    SCOPED_TRACE(c.name);
    const Area area = image_area(c.geometry, *c.report, c.protocol);
    const Picture shown =
        place_page(page.data(), 640, c.height, fit_page(640, c.height, c.mode, area), reduced);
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
