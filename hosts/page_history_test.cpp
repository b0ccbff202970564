// The page history gives back every kept page exactly, keeps a screen once, numbers pages for
// good and drops the oldest beyond either limit.
#include "hosts/page_history.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pc/cp437_font.h"

namespace page_history {
namespace {

// A screen over `page`'s pixels.
pc::Screen screen_of(const Page& page, std::uint64_t generation) {
  pc::Screen s = page.screen();
  s.generation = generation;
  return s;
}

// Random pixels drawn from `colours` distinct values spread over 0-255 from `first` on, each of
// them used.
Page random_page(std::uint8_t mode, int width, int height, int colours, unsigned seed,
                 int first = 13) {
  Page page{mode, width, height, {}};
  std::mt19937 random(seed);
  std::vector<std::uint8_t> values;
  for (int i = 0; i < colours; ++i)
    values.push_back(static_cast<std::uint8_t>((i * 97 + first) % 256));
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t pick = i < values.size() ? i : random() % values.size();
    page.pixels.push_back(values[pick]);
  }
  return page;
}

// 25 rows of 80 characters of code page 437 text in colour 7 on 0, as the viewer's pages are.
Page text_page(unsigned seed) {
  Page page{0x74, 640, 400, std::vector<std::uint8_t>(640 * 400, 0)};
  std::mt19937 random(seed);
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ .,";
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const auto c = static_cast<unsigned char>(letters[random() % letters.size()]);
      const std::uint8_t* glyph = pc::k_cp437_8x16.glyphs + c * 16u;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          if ((glyph[y] & (0x80 >> x)) != 0)
            page.pixels[static_cast<std::size_t>((row * 16 + y) * 640 + column * 8 + x)] = 7;
        }
      }
    }
  }
  return page;
}

TEST(PageHistory, GivesBackEveryPageExactly) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    int width, height, colours;
    int first = 13;  // the first colour number: 0 for a page of 0 and one other, as text is
  };
  // Sizes that leave part of a byte at the end of a row and part of a band at the bottom; as
  // many colour numbers as each packing takes, and one more.
  const Case cases[] = {
      {"one colour", 6, 640, 200, 1},
      {"two", 0x10, 640, 350, 2},
      {"three", 0x74, 640, 400, 3},
      {"four, odd width", 6, 13, 7, 4},
      {"five", 0x10, 37, 33, 5},
      {"sixteen", 0x74, 641, 17, 16},
      {"seventeen", 6, 9, 31, 17},
      {"every byte value", 0x10, 256, 19, 256},
      {"one pixel", 0x74, 1, 1, 1},
      {"one column", 6, 1, 40, 3},
      {"0 and one", 0x10, 640, 350, 2, 0},
      {"0 and one, mode 6", 6, 640, 200, 2, 0},
      {"0 alone", 0x74, 640, 400, 1, 0},
      {"0 and two", 0x74, 640, 400, 3, 0},
      {"0 and one, narrow", 6, 16, 20, 2, 0},
      {"0 and one, odd", 6, 24, 20, 2, 0},
  };
  PageHistory history;
  std::vector<Page> kept;
  for (const Case& c : cases) {
    kept.push_back(random_page(c.mode, c.width, c.height, c.colours,
                               static_cast<unsigned>(17 + kept.size()), c.first));
    history.keep(screen_of(kept.back(), kept.size()));
  }
  ASSERT_EQ(history.size(), kept.size());
  EXPECT_EQ(history.oldest(), 1u);
  EXPECT_EQ(history.newest(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto page = history.page(i + 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, kept[i]);
    const pc::Screen s = page->screen();
    EXPECT_TRUE(s.graphics);
    EXPECT_EQ(s.mode, kept[i].mode);
    EXPECT_EQ(s.pixels, page->pixels.data());
  }
  EXPECT_FALSE(history.page(0));
  EXPECT_FALSE(history.page(kept.size() + 1));
}

TEST(PageHistory, APageOfTextPacksToAFewKilobytes) {
  PageHistory history;
  for (unsigned seed = 1; seed <= 3; ++seed) history.keep(screen_of(text_page(seed), seed));
  ASSERT_EQ(history.size(), 3u);
  // Row by row at one bit a pixel it would be 32000 bytes before deflate, 16 KB after.
  EXPECT_LT(history.bytes(), 3u * 8192u);
  EXPECT_EQ(*history.page(2), text_page(2));
}

// Pages of one text share their characters' blocks: a dropped page frees only the blocks no
// kept page holds, so what is kept costs what it would cost kept alone (the lists of ids may
// deflate a few bytes apart, as freed ids are given out again).
TEST(PageHistory, DroppedPagesFreeOnlyTheBlocksNoPageHolds) {
  // Random pixels: 2000 blocks that no other page has.
  const Page noise[] = {random_page(0x74, 640, 400, 2, 1), random_page(0x74, 640, 400, 2, 2)};
  PageHistory history(Limits{2, std::size_t{1} << 30});
  const Page shown[] = {text_page(1), noise[0], text_page(2), noise[1], text_page(3), text_page(4)};
  for (std::size_t i = 0; i < std::size(shown); ++i) history.keep(screen_of(shown[i], i + 1));
  PageHistory alone;
  alone.keep(screen_of(text_page(3), 1));
  alone.keep(screen_of(text_page(4), 2));
  EXPECT_NEAR(static_cast<double>(history.bytes()), static_cast<double>(alone.bytes()), 64);
  ASSERT_EQ(history.oldest(), 5u);
  EXPECT_EQ(*history.page(5), text_page(3));
  EXPECT_EQ(*history.page(6), text_page(4));
  // Twenty pages of these letters: the blocks once, then some 2 KB for each page's list.
  PageHistory twenty;
  for (unsigned seed = 1; seed <= 20; ++seed) twenty.keep(screen_of(text_page(seed), seed));
  EXPECT_LT(twenty.bytes(), 20u * 2048u);
  EXPECT_EQ(*twenty.page(7), text_page(7));
}

TEST(PageHistory, AScreenLookedAtAgainIsKeptOnce) {
  const Page a = random_page(0x74, 64, 32, 2, 1), b = random_page(0x74, 64, 32, 2, 2);
  struct Case {
    const char* name;
    std::vector<std::pair<const Page*, std::uint64_t>> shown;  // page and generation
    std::size_t kept;
  };
  const Case cases[] = {
      {"same generation", {{&a, 5}, {&a, 5}}, 1},
      {"redrawn alike under a new generation", {{&a, 5}, {&a, 6}, {&a, 7}}, 1},
      {"another picture", {{&a, 5}, {&b, 6}, {&a, 7}}, 3},
      {"another picture, the generation unchanged", {{&a, 5}, {&b, 5}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHistory history;
    for (const auto& [page, generation] : c.shown) history.keep(screen_of(*page, generation));
    EXPECT_EQ(history.size(), c.kept);
  }
  // The same pixels in another mode are another page.
  PageHistory history;
  Page a6 = a;
  a6.mode = 6;
  history.keep(screen_of(a, 5));
  history.keep(screen_of(a6, 5));
  EXPECT_EQ(history.size(), 2u);
  EXPECT_EQ(history.page(2)->mode, 6);
}

TEST(PageHistory, TextScreensAreNotKept) {
  PageHistory history;
  pc::Screen text;  // the start mode: no pixels
  history.keep(text);
  EXPECT_TRUE(history.empty());
  EXPECT_EQ(history.oldest(), 1u);
  EXPECT_FALSE(history.page(1));
}

TEST(PageHistory, TheOldestGoBeyondEitherLimit) {
  std::vector<Page> pages;
  for (unsigned i = 0; i < 8; ++i) pages.push_back(random_page(0x74, 128, 64, 2, 100 + i));
  PageHistory measure;
  measure.keep(screen_of(pages[0], 1));
  const std::size_t one = measure.bytes();  // random pixels barely compress: all cost alike

  struct Case {
    const char* name;
    Limits limits;
    std::size_t kept;
  };
  const Case cases[] = {
      {"by count", {3, std::size_t{1} << 30}, 3},
      {"by bytes", {100, one * 5 + one / 2}, 5},
      {"the newest stays whatever it costs", {100, one / 2}, 1},
      {"both, the smaller wins", {4, one * 6}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageHistory history(c.limits);
    for (std::size_t i = 0; i < pages.size(); ++i) history.keep(screen_of(pages[i], i + 1));
    ASSERT_EQ(history.size(), c.kept);
    EXPECT_LE(history.size(), c.limits.pages);
    EXPECT_EQ(history.newest(), pages.size());
    EXPECT_EQ(history.oldest(), pages.size() - c.kept + 1);
    EXPECT_FALSE(history.page(history.oldest() - 1));
    for (std::uint64_t n = history.oldest(); n <= history.newest(); ++n)
      EXPECT_EQ(*history.page(n), pages[n - 1]) << n;
  }
}

}  // namespace
}  // namespace page_history
