// volmi in real terminals under Xvfb, paging back (keys and the wheel) and following the window:
// an earlier page shown exactly as volmi-shot's, told by a mark beside it and (xterm, kitty) the
// window title, the user's title given back; xterm grown after start gets the larger scale; small
// windows show the whole page reduced. Skips when Xvfb, the terminal, xdotool or ImageMagick's
// import are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "hosts/reduced_page.h"
#include "testing/terminal/terminal_under_x.h"

namespace terminal {
namespace {

using namespace std::chrono_literals;
using namespace terminal::testing;

// The page as the terminal shows it, enlarged.
RgbImage shown_page(const IndexedImage& page, int x_scale, int y_scale) {
  return expected_image(page.pixels, page.width, x_scale, y_scale, page.width * x_scale,
                        page.height * y_scale);
}

// How many colours the screen has in a rectangle: 1 where nothing is drawn.
std::size_t colours_in(const RgbImage& screen, int x, int y, int width, int height) {
  std::set<std::uint32_t> colours;
  for (int row = y; row < std::min(y + height, screen.height); ++row) {
    for (int column = x; column < std::min(x + width, screen.width); ++column) {
      colours.insert(screen.at(column, row));
    }
  }
  return colours.size();
}

struct PagingCase {
  const char* name;
  const char* terminal;
  bool title;  // the window title tells where the page shown is (a title stack keeps the user's)
};

void PrintTo(const PagingCase& c, std::ostream* os) {
  *os << c.name;
}

class RealTerminalPaging : public ::testing::TestWithParam<PagingCase> {};

// One key and what it shows: the volmi-shot page after `shot_keys`, page `page`, an earlier
// page if `where` says which.
struct Step {
  const char* xdotool;
  const char* shot_keys;
  int page;
  const char* where;
};

TEST_P(RealTerminalPaging, EarlierPagesExactlyWithTheMarkAndTheTitle) {
  TerminalUnderX x;
  Launch launch{GetParam().terminal, "/t"};
  launch.name = std::string("paging-") + GetParam().name;
  const std::string why = x.start(launch);
  if (!why.empty()) GTEST_SKIP() << why;
  const Step steps[] = {
      {"", "", 1, ""},
      {"space", "space", 2, ""},
      {"b", "", 1, "page 1 of 2, back"},
      {"space", "space", 2, ""},  // back onto the live page, not turned
      {"space", "space,space", 3, ""},
      // One wheel notch is one page, whatever the terminal would make of it without reports.
      {"wheel-down", "space,space,space", 4, ""},
      {"wheel-up", "space,space", 3, "page 3 of 4, back"},
      {"wheel-down", "space,space,space", 4, ""},
      {"Prior", "space,space", 3, "page 3 of 4, back"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("after ") + (*s.xdotool ? s.xdotool : "nothing"));
    const std::string key = s.xdotool;
    if (key == "wheel-up" || key == "wheel-down") {
      x.click(key == "wheel-up" ? 4 : 5);
    } else if (!key.empty()) {
      x.type(key);
    }
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(x.wait_for_quiet_screen()) << x.file("trace.txt");
    const IndexedImage page = x.shot_page(s.shot_keys);
    ASSERT_GT(page.width, 0);
    std::pair<int, int> at;
    ASSERT_EQ(x.compare_screen(shown_page(page, 1, 1), &at), "");
    // The mark: in the text row below the image, where nothing else is drawn.
    const auto [cell_width, cell_height] = x.cell_size();
    const int below = at.second + (page.height + cell_height - 1) / cell_height * cell_height;
    const std::size_t colours =
        colours_in(x.screen(), at.first, below, 19 * cell_width, cell_height);
    const std::string where = s.where;
    if (where.empty()) {
      EXPECT_EQ(colours, 1u) << "a mark on the live page";
    } else {
      EXPECT_GT(colours, 1u) << "no mark";
    }
    const std::string title = x.window_title();
    if (GetParam().title) {
      EXPECT_EQ(title.rfind("volmi: ", 0), 0u) << title;
      EXPECT_NE(title.find(" page " + std::to_string(s.page) + " "), std::string::npos) << title;
    } else {
      EXPECT_EQ(title, TerminalUnderX::k_user_title);
    }
  }
  x.type("shift+q");  // on an earlier page: quits as at the prompt
  ASSERT_TRUE(wait_until([&] { return !x.file("status.txt").empty(); }, 10s));
  EXPECT_EQ(x.file("status.txt"), "1\n");
  EXPECT_EQ(x.file("after.txt"), x.file("before.txt"));
  EXPECT_EQ(x.window_title(), TerminalUnderX::k_user_title);
}

const PagingCase k_paging[] = {
    {"xterm", "xterm", true},
    {"kitty", "kitty", true},
    // mlterm keeps a title stack too, but does not tell who it is (no XTVERSION answer).
    {"mlterm", "mlterm", false},
};
INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalPaging, ::testing::ValuesIn(k_paging),
                         [](const auto& test) { return std::string(test.param.name); });

// xterm reports the sixel size its window allows: grown after start, it is asked again.
TEST(RealTerminalGrown, XtermGrownAfterStartGetsTheLargerScale) {
  TerminalUnderX x;
  Launch launch{"xterm", "/t"};
  launch.screen = "2000x1300x24";
  launch.name = "grown-xterm";
  const std::string why = x.start(launch);
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(x.wait_for_quiet_screen()) << x.file("trace.txt");
  const IndexedImage page = x.shot_page("");
  ASSERT_GT(page.width, 0);
  EXPECT_EQ(x.compare_screen(shown_page(page, 1, 1)), "");
  x.resize(1920, 1200);
  ASSERT_TRUE(
      wait_until([&] { return x.file("trace.txt").find("scale 2x2") != std::string::npos; }, 10s))
      << x.file("trace.txt");
  ASSERT_TRUE(x.wait_for_quiet_screen());
  EXPECT_EQ(x.compare_screen(shown_page(page, 2, 2)), "") << x.file("trace.txt");
  x.type("shift+q");
  ASSERT_TRUE(wait_until([&] { return !x.file("status.txt").empty(); }, 10s));
  EXPECT_EQ(x.file("status.txt"), "1\n");
}

struct SmallCase {
  const char* name;
  const char* terminal;
  const char* mode;
  int width, height;  // of the window, in pixels; 0: xterm as a newcomer starts it (484 × 316)
};

void PrintTo(const SmallCase& c, std::ostream* os) {
  *os << c.name;
}

// The size of the last frame volmi's trace tells, if it was reduced.
std::pair<int, int> reduced_size(const std::string& trace) {
  int width = 0, height = 0;
  const std::size_t at = trace.rfind("frame ");
  if (at == std::string::npos || trace.find("(reduced)", at) == std::string::npos) return {0, 0};
  std::sscanf(trace.c_str() + at, "frame %dx%d", &width, &height);
  return {width, height};
}

class RealTerminalSmall : public ::testing::TestWithParam<SmallCase> {};

// The whole page, reduced: exactly the levels of its reduction, no lit pixel of it lost, the
// mark below it; the next page too. With VOLMI_TEST_SHOTS set, the screenshots are kept.
TEST_P(RealTerminalSmall, TheWholePageReduced) {
  const SmallCase& c = GetParam();
  TerminalUnderX x;
  const bool xterm = std::string(c.terminal) == "xterm";
  const bool kitty = std::string(c.terminal) == "kitty";
  const bool resized = !kitty && c.width > 0;
  Launch launch{c.terminal, c.mode};
  if (kitty) {
    launch.kitty_width = c.width;
    launch.kitty_height = c.height;
  }
  launch.xterm_defaults = xterm && c.width == 0;
  launch.hold = resized;  // xterm and mlterm are made small before volmi starts
  launch.name = std::string("small-") + c.name;
  const std::string why = x.start(launch);
  if (!why.empty()) GTEST_SKIP() << why;
  if (resized) {
    // volmi is not started yet: a terminal that shows no window is the machine's trouble.
    if (const std::string trouble = x.wait_for_window(); !trouble.empty()) GTEST_SKIP() << trouble;
    x.resize(c.width, c.height);
    std::this_thread::sleep_for(300ms);
    x.go();
  }
  std::size_t frames = 0;
  for (const char* keys : {"", "space"}) {
    SCOPED_TRACE(std::string("after ") + (*keys ? keys : "nothing"));
    if (*keys) {
      x.type(keys);
      ASSERT_TRUE(wait_until(
          [&] { return TerminalUnderX::frame_count(x.file("trace.txt")) > frames; }, 10s));
    }
    ASSERT_TRUE(x.wait_for_quiet_screen()) << x.file("trace.txt");
    frames = TerminalUnderX::frame_count(x.file("trace.txt"));
    const auto [width, height] = reduced_size(x.file("trace.txt"));
    ASSERT_GT(width, 0) << "not reduced: " << x.file("trace.txt");
    const auto [columns, rows] = x.cells();
    const auto [cell_width, cell_height] = x.cell_size();
    EXPECT_LE(width, columns * cell_width);
    EXPECT_LT(height, rows * cell_height);
    const IndexedImage page = x.shot_page(keys);
    ASSERT_GT(page.width, 0);
    const int row_repeat = page.height == 200 ? 2 : 1;
    reduced_page::ReducedPage reduced;
    reduced_page::reduce(page.pixels.data(), page.width, page.height, row_repeat, {width, height},
                         reduced);
    const std::vector<std::uint32_t> colours(reduced.palette.begin(), reduced.palette.end());
    RgbImage expected{width, height, {}};
    for (const std::uint8_t level : reduced.pixels) expected.pixels.push_back(colours[level]);
    std::pair<int, int> at;
    RgbImage screen;
    EXPECT_EQ(x.compare_screen(expected, &at, &colours, &screen), "") << x.file("trace.txt");
    EXPECT_EQ(first_lost_pixel(page.pixels, page.width, page.height, row_repeat, screen, at.first,
                               at.second, width, height),
              "");
    // The mark on the row below the image.
    const int below = at.second + (height + cell_height - 1) / cell_height * cell_height;
    EXPECT_GT(colours_in(screen, at.first, below, 20 * cell_width, cell_height), 1u) << "no mark";
  }
  x.type("shift+q");
  ASSERT_TRUE(wait_until([&] { return !x.file("status.txt").empty(); }, 10s));
  EXPECT_EQ(x.file("status.txt"), "1\n");
}

const SmallCase k_small[] = {
    {"xterm_default_80x24_400", "xterm", "/t", 0, 0},
    {"xterm_default_80x24_mode6", "xterm", "", 0, 0},
    {"kitty_484x316_400", "kitty", "/t", 484, 316},
    {"xterm_420x300_mode6", "xterm", "", 420, 300},
    {"xterm_660x300_350", "xterm", "/e", 660, 300},
    {"xterm_500x330_400", "xterm", "/t", 500, 330},
    {"kitty_450x300_mode6", "kitty", "", 450, 300},
    {"kitty_400x260_400", "kitty", "/t", 400, 260},
    {"mlterm_400x260_400", "mlterm", "/t", 400, 260},
};
INSTANTIATE_TEST_SUITE_P(Windows, RealTerminalSmall, ::testing::ValuesIn(k_small),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace terminal
