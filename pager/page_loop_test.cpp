// The page loop end to end through volmi-shot: layout, wrapping, pages, prompts and keys,
// compared as pixels and as the bytes of the streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/entry.h"
#include "fonts/narrow_font.h"
#include "pc/cp437_font.h"
#include "testing/recording_host.h"
#include "testing/shot_runner.h"

namespace {

using namespace testing_support;

const std::string k_rule(1, '\xCD');
std::string rules(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += k_rule;
  return s;
}
const std::string k_prompt_row =
    rules(5) + "< Any key to continue,Q to quit.>" + rules(21) + " VOLMI Version 2.01A ";
const std::string k_end_row = rules(4) + " End of file ! " + rules(3) + " Please hit any key ! " +
                              rules(15) + " VOLMI Version 2.01A ";

NarrowGlyph glyph_of(std::uint8_t c) {
  NarrowGlyph g{};
  lookup_narrow_glyph(c, g);
  return g;
}

struct Viewing {
  ShotResult result;
  std::vector<Page> pages;  // one per wait for a key, in order
};

class PageLoop : public ::testing::Test {
 protected:
  TempDir dir;

  void SetUp() override { dir.write("k1font16.fnt", indexed_font_file(4418)); }

  Viewing run(const std::string& text, std::vector<std::string> shot_args,
              std::vector<std::string> viewer_options = {}) {
    std::filesystem::remove_all(dir.path() / "out");
    dir.write("t.txt", text);
    shot_args.insert(shot_args.begin(), {"--out", (dir.path() / "out").string()});
    std::vector<std::string> viewer_args{"t.txt"};
    viewer_args.insert(viewer_args.end(), viewer_options.begin(), viewer_options.end());
    Viewing r{run_shot(shot_args, viewer_args, dir.path()), {}};
    for (int i = 1;; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.png", i);
      auto page = read_page(dir.path() / "out" / name);
      if (!page) break;
      r.pages.push_back(*page);
    }
    return r;
  }
};

std::string status_row(const Page& page) {
  return text_row(page, 24, pc::k_cp437_8x8);
}

TEST_F(PageLoop, StatusRowTexts) {
  Viewing r = run(std::string(13, '\n'), {"--keys", "space,space"});
  EXPECT_EQ(r.result.status, 1);
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(status_row(r.pages[0]), k_prompt_row);
  EXPECT_EQ(status_row(r.pages[1]), k_end_row);
  // After the loading screen: status line, prompt over it, status line, end message over it.
  const std::string status = rules(59) + " VOLMI Version 2.01A";
  EXPECT_TRUE(r.result.out.ends_with(status + k_prompt_row.substr(0, 38) + status +
                                     k_end_row.substr(0, 44)));
}

// Where a marker character 'Z' lands after a run of text before it.
TEST_F(PageLoop, Layout) {
  struct Case {
    const char* label;
    std::string before;
    int line, column;
  };
  const Case cases[] = {
      {"80 characters and a line feed are one line", std::string(80, 'a') + "\n", 1, 0},
      {"the 81st character starts the next line", std::string(80, 'a'), 1, 0},
      {"79 characters", std::string(79, 'a'), 0, 79},
      {"tab to the next multiple of 8", "abc\t", 0, 8},
      {"tab from a multiple of 8", std::string(8, 'a') + "\t", 0, 16},
      {"tabs past the edge cost one new line", std::string(9, '\t') + "\t\t\t", 1, 0},
      {"a tab at column 79 reaches 80", std::string(79, 'a') + "\t", 1, 0},
      {"a line feed after a tab past the edge", std::string(10, '\t') + "\n", 1, 0},
      {"control bytes take a blank column", "\x01\x02\x1B", 0, 3},
      {"a lone carriage return takes a column", "\r", 0, 1},
      {"CR CR LF: one blank column, then a new line", "a\r\r\nb\n", 2, 0},
      {"CR LF is one line feed", "a\r\n", 1, 0},
      {"blank glyphs take their column", std::string("\x20\x7F\xA0"), 0, 3},
      {"bytes without a glyph take their column", std::string("\x80\xFD\xFE\xFF"), 0, 4},
  };
  const NarrowGlyph z = glyph_of('Z');
  for (const Case& c : cases) {
    Viewing r = run(c.before + "Z", {"--keys", "space"});
    ASSERT_EQ(r.pages.size(), 1u) << c.label;
    EXPECT_TRUE(shows_narrow(r.pages[0], c.line, c.column, z)) << c.label;
  }
}

TEST_F(PageLoop, GlyphsAreDrawnFromTheBuiltInFont) {
  const std::string text = "Ab\\~|_\xB1\xDE\xDF";
  Viewing r = run(text, {"--keys", "space"});
  ASSERT_EQ(r.pages.size(), 1u);
  for (std::size_t i = 0; i < text.size(); ++i)
    EXPECT_TRUE(shows_narrow(r.pages[0], 0, int(i), glyph_of(std::uint8_t(text[i])))) << i;
}

TEST_F(PageLoop, BytesWithoutAGlyphShowABlankCell) {
  Viewing r =
      run("A\x80"
          "B\xFF",
          {"--keys", "space"});
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_TRUE(shows_narrow(r.pages[0], 0, 0, glyph_of('A')));
  EXPECT_EQ(lit_pixels(r.pages[0], 8, 0, 8, 16), 0);
  EXPECT_TRUE(shows_narrow(r.pages[0], 0, 2, glyph_of('B')));
  EXPECT_EQ(lit_pixels(r.pages[0], 24, 0, 8, 16), 0);
}

TEST_F(PageLoop, CarriageReturnAcrossTheReadBuffer) {
  // The CR is the last byte of the first 512-byte read; its LF is the first of the next.
  // 511 characters fill six lines and 31 columns of the seventh.
  Viewing joined = run(std::string(511, 'a') + "\r\nZ", {"--keys", "space"});
  ASSERT_FALSE(joined.pages.empty());
  EXPECT_TRUE(shows_narrow(joined.pages.back(), 7, 0, glyph_of('Z')));
  Viewing lone = run(std::string(511, 'a') + "\rZ", {"--keys", "space"});
  ASSERT_FALSE(lone.pages.empty());
  EXPECT_TRUE(shows_narrow(lone.pages.back(), 6, 32, glyph_of('Z')));  // the CR took column 31
}

TEST_F(PageLoop, EndOfText) {
  struct Case {
    const char* label;
    std::string text;
    std::string drawn_before_end;  // characters expected on line 0 from column 0
  };
  const Case cases[] = {
      {"empty file", "", ""},
      {"0x1A first",
       "\x1A"
       "abc",
       ""},
      {"0x1A in the middle",
       "ab\x1A"
       "cd",
       "ab"},
  };
  for (const Case& c : cases) {
    Viewing r = run(c.text, {"--keys", "x"});
    EXPECT_EQ(r.result.status, 1) << c.label;
    ASSERT_EQ(r.pages.size(), 1u) << c.label;
    EXPECT_EQ(status_row(r.pages[0]), k_end_row) << c.label;
    const int n = int(c.drawn_before_end.size());
    for (std::size_t i = 0; i < c.drawn_before_end.size(); ++i)
      EXPECT_TRUE(
          shows_narrow(r.pages[0], 0, int(i), glyph_of(std::uint8_t(c.drawn_before_end[i]))));
    EXPECT_EQ(lit_pixels(r.pages[0], n * 8, 0, 640 - n * 8, 192), 0) << c.label;
  }
}

TEST_F(PageLoop, ALineFeedThatCompletesTheLastPageGivesNoPrompt) {
  Viewing r = run(std::string(12, '\n'), {"--keys", "x"});
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_EQ(status_row(r.pages[0]), k_end_row);
}

TEST_F(PageLoop, PagePromptAnswers) {
  const std::string text = std::string(12, '\n') + "Z\n" + std::string(12, '\n') + "Y";
  struct Case {
    std::string keys;
    int status;
    std::size_t pages;  // waits seen
  };
  const Case cases[] = {
      {"q", 1, 1},
      {"Q", 1, 1},
      {"0x2071", 1, 1},  // "q" with another scan code: only the character is compared
      {"space,x,y", 1, 3},
      {"pgdn,q", 1, 2},   // a bare 0 goes on; PgDn's scan code 0x51 ("Q") answers nothing
      {"f1,up,x", 1, 3},  // each key without a character turns one page
  };
  for (const Case& c : cases) {
    Viewing r = run(text, {"--keys", c.keys});
    EXPECT_EQ(r.result.status, c.status) << c.keys;
    EXPECT_EQ(r.pages.size(), c.pages) << c.keys;
    if (r.pages.size() >= 2) {
      EXPECT_EQ(status_row(r.pages[1]), k_prompt_row) << c.keys;
      EXPECT_TRUE(shows_narrow(r.pages[1], 0, 0, glyph_of('Z'))) << c.keys;
    }
  }
}

TEST_F(PageLoop, WrapOnTheLastLinePromptsAndContinuesAtTheTop) {
  Viewing r = run(std::string(12 * 80, 'a') + "Z", {"--keys", "space,x"});
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(status_row(r.pages[0]), k_prompt_row);
  EXPECT_TRUE(shows_narrow(r.pages[0], 11, 79, glyph_of('a')));
  EXPECT_TRUE(shows_narrow(r.pages[1], 0, 0, glyph_of('Z')));
}

// Where a page begins after a full one: lines left blank by line feeds stay blank.
TEST_F(PageLoop, TheNextPageBeginsAfterThePrompt) {
  struct Case {
    const char* label;
    std::string text;
    int line;  // of the Z on the second page
  };
  const Case cases[] = {
      {"a wrap on the last line", std::string(12 * 80, 'a') + "Z", 0},
      {"a line feed that completes the page", std::string(12, '\n') + "Z", 0},
      {"a line feed right after it", std::string(13, '\n') + "Z", 1},
      {"two line feeds after it", std::string(14, '\n') + "Z", 2},
  };
  for (const Case& c : cases) {
    Viewing r = run(c.text, {"--keys", "space,x"});
    ASSERT_EQ(r.pages.size(), 2u) << c.label;
    EXPECT_EQ(status_row(r.pages[0]), k_prompt_row) << c.label;
    EXPECT_TRUE(shows_narrow(r.pages[1], c.line, 0, glyph_of('Z'))) << c.label;
    EXPECT_EQ(lit_pixels(r.pages[1], 0, 0, 640, 16 * c.line), 0) << c.label;
    EXPECT_EQ(lit_pixels(r.pages[1], 8, 16 * c.line, 632, 16), 0) << c.label;
  }
}

// The keyboard is polled at every line feed and at a wrap that stays on the page, nowhere else:
// not at a tab, a character that fits, a page change or the end of the text.
TEST_F(PageLoop, WhereTheKeyboardIsPolled) {
  const std::string kanji = "\x88\x9F";  // two columns wide
  struct Case {
    const char* label;
    std::string text;
    int polls;
  };
  const Case cases[] = {
      {"tabs and characters that fit", "a\tb\t\t\tc" + kanji, 0},
      {"line feeds", "a\n\nb\n", 3},
      {"tabs past the edge, then a character", std::string(11, '\t') + "a", 1},
      {"a wrap on the page", std::string(81, 'a'), 1},
      {"a double-byte character that wraps", std::string(79, 'a') + kanji, 1},
      {"a page change after line feeds", std::string(12, '\n') + "Z", 12},
      {"a page change at a wrap", std::string(12 * 80 + 1, 'a'), 11},
      {"a page change at a double-byte character",
       std::string(11, '\n') + std::string(79, 'a') + kanji, 11},
  };
  const std::string file = (dir.path() / "t.txt").string();
  const std::string fonts = "/f=" + dir.path().string() + "/";
  for (const Case& c : cases) {
    dir.write("t.txt", c.text);
    recording_host::Record& rec = recording_host::start();
    rec.keys = {0x3920, 0x3920, 0x3920};
    std::vector<std::string> args{"volmi", file, fonts};
    std::vector<char*> argv{args[0].data(), args[1].data(), args[2].data(), nullptr};
    EXPECT_THROW(run_viewer(3, argv.data()), recording_host::ProcessExit) << c.label;
    EXPECT_EQ(rec.polls, c.polls) << c.label;
  }
}

TEST_F(PageLoop, QDuringOutputOnlyWithItsExactKeystrokes) {
  const std::string text = "a\nb\nc\n";
  struct Case {
    std::string key;
    bool ends;
  };
  const Case cases[] = {
      {"q", true},      {"Q", true},       {"0x1071", true},  {"0x1051", true},
      {"alt-q", false}, {"0x2071", false}, {"ctrl-c", false}, {"ctrl-break", false},
  };
  for (const Case& c : cases) {
    Viewing r = run(text, {"--during", "2=" + c.key, "--keys", "x"});
    EXPECT_EQ(r.result.status, 1) << c.key;
    EXPECT_EQ(r.pages.size(), c.ends ? 0u : 1u) << c.key;
    EXPECT_EQ(r.result.err, "") << c.key;
  }
}

TEST_F(PageLoop, CtrlSPausesAndTheKeyThatResumesIsDropped) {
  Viewing r = run("a\nb\nc\nZ", {"--during", "2=ctrl-s", "--keys", "q,x"});
  EXPECT_EQ(r.result.status, 1);
  ASSERT_EQ(r.pages.size(), 2u);  // the pause, then the end of the text
  // The pause came at the second line feed: line 1 shows b, line 2 nothing yet.
  EXPECT_TRUE(shows_narrow(r.pages[0], 1, 0, glyph_of('b')));
  EXPECT_EQ(lit_pixels(r.pages[0], 0, 32, 640, 160), 0);
  EXPECT_EQ(status_row(r.pages[0]), rules(59) + " VOLMI Version 2.01A ");
  EXPECT_TRUE(shows_narrow(r.pages[1], 3, 0, glyph_of('Z')));
}

TEST_F(PageLoop, KeysTypedAheadAnswerALaterWait) {
  // At the twelfth line feed one poll takes the x; the space stays for the page prompt.
  const std::string text = std::string(12, '\n') + "Z";
  Viewing r = run(text, {"--during", "12=x", "--during", "12=space", "--keys", "q"});
  EXPECT_EQ(r.result.status, 1);
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(status_row(r.pages[1]), k_end_row);  // the q answered the end of the text
}

TEST_F(PageLoop, RunningOutOfScriptedKeys) {
  Viewing r = run("abc", {});
  EXPECT_EQ(r.result.status, 3);
  EXPECT_EQ(r.result.err, "volmi-shot: no key left for a wait\n");
  EXPECT_TRUE(read_page(dir.path() / "out" / "last.png").has_value());
}

}  // namespace
