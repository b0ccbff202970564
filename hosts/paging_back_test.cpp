// Paging back at a wait: which kept page each key shows, what the user is told about it, and
// which keys the viewer gets.
#include "hosts/paging_back.h"

#include <gtest/gtest.h>

namespace page_history {
namespace {

using pc::key_for_scan;

// A 16 × 16 page whose pixels all hold `value`.
Page page_of(std::uint8_t value) {
  return Page{0x74, 16, 16, std::vector<std::uint8_t>(256, value)};
}

struct Press {
  pc::BiosKey key;
  bool ctrl_break;
  bool moved, to_viewer;
  int shown;  // the pixel value of the page shown; 0 on the live page
  const char* where;
};

struct Case {
  const char* name;
  Limits limits;
  int pages;  // kept with pixel values 1, 2, …; the last is the live page
  std::vector<Press> presses;
};

TEST(PagingBack, KeysLeadThroughTheKeptPagesAndTellWhichIsShown) {
  const pc::BiosKey b = 0x3062, space = 0x3920, q = 0x1071, x = 0x2D78;
  const Case cases[] = {
      {"back twice, forward onto the live page without turning it, then Space turns",
       {},
       3,
       {{b, false, true, false, 2, "page 2 of 3, back"},
        {key_for_scan(0x49), false, true, false, 1, "page 1 of 3, back"},
        {b, false, false, false, 1, "page 1 of 3, back"},  // the oldest: stays
        {space, false, true, false, 2, "page 2 of 3, back"},
        {space, false, true, false, 0, ""},
        {space, false, false, true, 0, ""}}},
      {"Q on an earlier page: the live page again, and the viewer quits",
       {},
       2,
       {{b, false, true, false, 1, "page 1 of 2, back"}, {q, false, true, true, 0, ""}}},
      {"Ctrl-Break and any other key return to the live page, the viewer sees neither",
       {},
       2,
       {{b, false, true, false, 1, "page 1 of 2, back"},
        {0, true, true, false, 0, ""},
        {b, false, true, false, 1, "page 1 of 2, back"},
        {x, false, true, false, 0, ""},
        {x, false, false, true, 0, ""}}},
      {"the first page: nothing before it, b is the host's all the same",
       {},
       1,
       {{b, false, false, false, 0, ""}, {space, false, false, true, 0, ""}}},
      {"the oldest pages dropped: numbers count them still",
       {2, std::size_t{64} << 20},
       4,
       {{b, false, true, false, 3, "page 3 of 4, back"},
        {b, false, false, false, 3, "page 3 of 4, back"},
        {key_for_scan(0x4F), false, true, false, 0, ""}}},
      {"Up and Left back, Down and Right forward, as b and Space; PgDn turns the live page",
       {},
       3,
       {{key_for_scan(0x48), false, true, false, 2, "page 2 of 3, back"},
        {key_for_scan(0x4B), false, true, false, 1, "page 1 of 3, back"},
        {key_for_scan(0x50), false, true, false, 2, "page 2 of 3, back"},
        {key_for_scan(0x4D), false, true, false, 0, ""},
        {key_for_scan(0x51), false, false, true, 0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PagingBack paging(key_bindings::terminal, c.limits);
    std::vector<Page> pages;
    for (int i = 1; i <= c.pages; ++i) {
      pages.push_back(page_of(static_cast<std::uint8_t>(i)));
      pc::Screen screen = pages.back().screen();
      screen.generation = static_cast<std::uint64_t>(i);
      paging.keep(screen);
    }
    paging.start_wait();
    EXPECT_TRUE(paging.live());
    for (const Press& p : c.presses) {
      SCOPED_TRACE(std::to_string(p.key));
      const PagingBack::Outcome outcome = paging.press(p.key, p.ctrl_break);
      EXPECT_EQ(outcome.moved, p.moved);
      EXPECT_EQ(outcome.to_viewer, p.to_viewer);
      EXPECT_EQ(paging.live(), p.shown == 0);
      const std::optional<Page> shown = paging.shown();
      ASSERT_EQ(shown.has_value(), p.shown != 0);
      if (shown) {
        EXPECT_EQ(*shown, page_of(static_cast<std::uint8_t>(p.shown)));
      }
      EXPECT_EQ(paging.where(), p.where);
    }
  }
}

// The help screen: h and F1 show it over whatever page is shown, and the next key, whichever,
// only takes it away again.
TEST(PagingBack, HelpComesOverThePageAndAnyKeyTakesItAway) {
  const pc::BiosKey b = 0x3062, h = 0x2368, f1 = key_for_scan(0x3B), space = 0x3920, q = 0x1071;
  const struct {
    const char* name;
    std::vector<pc::BiosKey> keys;  // all but the last are the host's
    bool help;                      // after the last key
    bool live;
  } cases[] = {
      {"h on the live page", {h}, true, true},
      {"F1, then Space: the live page again, not turned", {f1, space}, false, true},
      {"q at the help: gone, not quit", {h, q}, false, true},
      {"on an earlier page, the same earlier page after it", {b, h, space}, false, false},
      {"h at the help takes it away", {h, h}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PagingBack paging(key_bindings::window);
    for (std::uint8_t i = 1; i <= 2; ++i) {
      const Page page = page_of(i);
      pc::Screen screen = page.screen();
      screen.generation = i;
      paging.keep(screen);
    }
    paging.start_wait();
    for (const pc::BiosKey key : c.keys) {
      const PagingBack::Outcome outcome = paging.press(key);
      EXPECT_FALSE(outcome.to_viewer) << std::hex << key;
      if (key != b) {
        EXPECT_TRUE(outcome.moved) << std::hex << key;
      }
    }
    EXPECT_EQ(paging.help(), c.help);
    EXPECT_EQ(paging.live(), c.live);
  }
}

// The terminal's own inputs: the wheel pages as b and Space, Ctrl-Z asks to stop; in a window
// Ctrl-Z is a key like any other.
TEST(PagingBack, WheelAndCtrlZ) {
  using key_bindings::Input;
  for (const auto host : {key_bindings::terminal, key_bindings::window}) {
    PagingBack paging(host);
    for (std::uint8_t i = 1; i <= 2; ++i) {
      const Page page = page_of(i);
      pc::Screen screen = page.screen();
      screen.generation = i;
      paging.keep(screen);
    }
    paging.start_wait();
    EXPECT_TRUE(paging.press(Input::wheel_up).moved);
    EXPECT_FALSE(paging.live());
    EXPECT_TRUE(paging.press(Input::wheel_down).moved);
    EXPECT_TRUE(paging.live());
    const PagingBack::Outcome down = paging.press(Input::wheel_down);
    EXPECT_TRUE(down.to_viewer);
    const PagingBack::Outcome z = paging.press(Input::ctrl_z);
    EXPECT_EQ(z.suspend, host == key_bindings::terminal);
    EXPECT_FALSE(z.to_viewer && z.suspend);
    // Ctrl-Z as a keystroke (the window's) goes to the viewer.
    EXPECT_TRUE(paging.press(0x2C1A).to_viewer);
  }
}

TEST(PagingBack, AWaitStartsAtTheLivePage) {
  PagingBack paging(key_bindings::window);
  for (std::uint8_t i = 1; i <= 2; ++i) {
    const Page page = page_of(i);
    pc::Screen screen = page.screen();
    screen.generation = i;
    paging.keep(screen);
  }
  paging.start_wait();
  paging.press(0x3062);
  ASSERT_FALSE(paging.live());
  paging.start_wait();
  EXPECT_TRUE(paging.live());
  EXPECT_EQ(paging.where(), "");
}

}  // namespace
}  // namespace page_history
