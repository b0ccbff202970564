// volmi in real terminals under Xvfb: the window shows exactly volmi-shot's page at each key,
// keys typed with xdotool act as in volmi-shot, and the terminal is given back at the end.
// Skips when Xvfb, the terminal, xdotool or ImageMagick's import are missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "testing/terminal/terminal_under_x.h"

namespace terminal {
namespace {

using namespace std::chrono_literals;
using namespace terminal::testing;

struct Case {
  const char* name;
  const char* terminal;             // "xterm", "mlterm" or "kitty"
  const char* mode;                 // the viewer's mode option, "" for mode 6
  int window_width, window_height;  // kitty's; xterm's and mlterm's are 100 × 30 cells
  int x_scale, y_scale;
  bool terminal_enlarges = false;  // kitty scales the page itself (c=, r=)
};

const Case k_cases[] = {
    {"xterm_sixel_mode6", "xterm", "", 0, 0, 1, 2},
    {"xterm_sixel_400", "xterm", "/t", 0, 0, 1, 1},
    // mlterm's own background is white: the page's black must be painted over it.
    {"mlterm_sixel_400", "mlterm", "/t", 0, 0, 1, 1},
    {"kitty_mode6", "kitty", "", 1000, 600, 1, 2, true},
    {"kitty_350", "kitty", "/e", 1000, 600, 1, 1},
    {"kitty_400_scaled", "kitty", "/t", 1400, 900, 2, 2, true},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// One key as xdotool names it and as volmi-shot does.
struct Key {
  const char* xdotool;
  const char* shot;
};
const Key k_keys[] = {{"space", "space"},
                      {"ctrl+s", "ctrl-s"},
                      {"ctrl+c", "ctrl-c"},
                      {"space", "space"},
                      {"shift+q", "Q"}};

class RealTerminal : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    const std::string why = x_.start({c.terminal, c.mode, c.window_width, c.window_height});
    if (!why.empty()) GTEST_SKIP() << why;
  }

  std::string file(const std::string& name) const { return x_.file(name); }

  // The page volmi-shot shows after `keys` keys, enlarged as the terminal shows it.
  RgbImage expected_page(std::size_t keys) const {
    std::string list;
    for (std::size_t i = 0; i < keys; ++i) list += std::string(i ? "," : "") + k_keys[i].shot;
    const IndexedImage page = x_.shot_page(list);
    EXPECT_GT(page.width, 0) << "volmi-shot did not reach a wait after " << keys << " keys";
    return expected_image(page.pixels, page.width, GetParam().x_scale, GetParam().y_scale,
                          page.width * GetParam().x_scale, page.height * GetParam().y_scale);
  }

  TerminalUnderX x_;
};

// The frames the trace records from offset `from` on, and how long the last one's page took to
// draw (ms).
std::pair<std::size_t, double> frames_since(const std::string& trace, std::size_t from) {
  std::size_t n = 0;
  double drawn = 0;
  for (std::size_t at = trace.find("\nframe ", from); at != std::string::npos;
       at = trace.find("\nframe ", at + 1)) {
    ++n;
    const std::size_t d = trace.find("drawn in ", at);
    if (d != std::string::npos) drawn = std::atof(trace.c_str() + d + 9);
  }
  return {n, drawn};
}

TEST_P(RealTerminal, ShowsTheShotPagesAndGivesTheTerminalBack) {
  const std::size_t steps = std::size(k_keys);
  std::size_t seen = 0;  // of the trace
  for (std::size_t i = 0; i + 1 < steps; ++i) {
    SCOPED_TRACE("after " + std::to_string(i) + " keys");
    ASSERT_TRUE(x_.wait_for_quiet_screen()) << file("trace.txt");
    EXPECT_EQ(x_.compare_screen(expected_page(i)), "");
    // One frame for the key (none if it changed nothing), unless drawing took so long that
    // its progress was shown.
    const std::string trace = file("trace.txt");
    const auto [frames, drawn_ms] = frames_since(trace, seen);
    if (drawn_ms < 16) {
      EXPECT_LE(frames, 1u) << trace;
    }
    seen = trace.size() - 1;
    EXPECT_EQ(file("trace.txt").find("(enlarged by the terminal)") != std::string::npos,
              GetParam().terminal_enlarges)
        << file("trace.txt");
    x_.type(k_keys[i].xdotool);
    std::this_thread::sleep_for(200ms);  // a key that changes nothing sends no frame
  }
  x_.type(k_keys[steps - 1].xdotool);  // Q at the prompt ends volmi
  ASSERT_TRUE(wait_until([&] { return !file("status.txt").empty(); }, 10s)) << file("trace.txt");
  EXPECT_EQ(file("status.txt"), "1\n");
  EXPECT_EQ(file("after.txt"), file("before.txt"));
  // The shell reads a line as usual: echo and line editing are back.
  x_.type("h i Return");
  ASSERT_TRUE(wait_until([&] { return !file("typed.txt").empty(); }, 10s));
  EXPECT_EQ(file("typed.txt"), "hi\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminal, ::testing::ValuesIn(k_cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace terminal
