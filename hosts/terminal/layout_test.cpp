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

}  // namespace
}  // namespace terminal
