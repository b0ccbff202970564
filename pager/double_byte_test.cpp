// Double-byte characters end to end through volmi-shot: where they go on the page, how they
// wrap and page, what odd pairs show, and that every memory plan draws the same pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/cp437_font.h"
#include "testing/shot_runner.h"

namespace {

using namespace testing_support;

// K1's last glyph is 4417, so the pair after it, linear index 4418, is glyph 0 of the K2 file.
constexpr int k_k1_glyphs = 4418, k_k2_glyphs = 3478;
// The offset keeps K2's marks clear of K1's 0 to 4417, so a glyph taken from the wrong font file
// is noticed.
constexpr int k_k2_marks = 20000;  // K2 glyph i shows indexed_glyph(k_k2_marks + i)
// Twelve lines of 16 pixels take pixel rows 0 to 191; the status row, text row 24 in an 8x8 font,
// begins at 192.
constexpr int k_lines = 12;        // glyph lines of a page in mode 6

// The Shift-JIS pair of a JIS X 0208 linear index.
std::string sjis(int index) {
  // One lead byte covers two rows of 94 cells. Index 1410 gives 7 and 94, so the pair is 0x88
  // 0x9F.
  const int pair_of_rows = index / 188, cell = index % 188;
  // Lead bytes jump from 0x9F to 0xE0 after 31 pairs of rows, and trail bytes step over 0x7F: cell
  // 62 is 0x7E, cell 63 is 0x80.
  return {static_cast<char>(pair_of_rows < 31 ? 0x81 + pair_of_rows : 0xC1 + pair_of_rows),
          static_cast<char>(cell < 63 ? 0x40 + cell : 0x41 + cell)};
}

std::string sjis_run(int first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += sjis(first + i);
  return text;
}

const std::string k_rule = "\xCD";
std::string rules(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += k_rule;
  return s;
}
const std::string k_status_line = rules(59) + " VOLMI Version 2.01A";
// The prompt is 38 columns long and is written over the 59 rules of the status line, so 21 rules
// stay visible before the version.
const std::string k_prompt = rules(5) + "< Any key to continue,Q to quit.>";
const std::string k_end_of_file =
    rules(4) + " End of file ! " + rules(3) + " Please hit any key ! ";

std::string status_row(const Page& page) {
  return text_row(page, 24, pc::k_cp437_8x8);
}

bool blank_cell(const Page& page, int line, int column) {
  return lit_pixels(page, column * 8, line * 16, 8, 16) == 0;
}

class DoubleByte : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path out() const { return dir.path() / "out"; }

  void fonts(const std::string& k1, bool with_k2) {
    dir.write("k1font16.fnt", k1);
    const auto k2 = dir.path() / "k2font16.fnt";
    if (with_k2) {
      dir.write("k2font16.fnt", indexed_font_file(k_k2_glyphs, k_k2_marks));
    } else {
      // A K2 file left by an earlier case of the same test would otherwise still be found.
      std::filesystem::remove(k2);
    }
  }

  ShotResult run(const std::string& text, const std::string& keys,
                 const std::vector<std::string>& options = {}) {
    // Without this, a page image from an earlier run could pass for one of this run, and the
    // checks that a page is absent would fail.
    std::filesystem::remove_all(out());
    dir.write("t.txt", text);
    std::vector<std::string> viewer_args{"t.txt"};
    viewer_args.insert(viewer_args.end(), options.begin(), options.end());
    return run_shot({"--out", out().string(), "--keys", keys}, viewer_args, dir.path());
  }

  // 001.png is the screen at the first wait for a key, 002.png at the second, and last.png the
  // final one. The result is empty when the run left no such image.
  std::optional<Page> page(const char* name) const { return read_page(out() / name); }
};

struct WideCell {
  int line, column, glyph;  // glyph: the number indexed_glyph shows
};

// Glyph numbers rise by one while columns rise by two: wide_run(0, 1, 282, 39) ends with glyph 320
// at column 77.
std::vector<WideCell> wide_run(int line, int first_column, int first_glyph, int count) {
  std::vector<WideCell> cells;
  for (int i = 0; i < count; ++i) cells.push_back({line, first_column + 2 * i, first_glyph + i});
  return cells;
}

std::vector<WideCell> operator+(std::vector<WideCell> a, const std::vector<WideCell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One page of text and what it shows when the end-of-file message waits for a key.
TEST_F(DoubleByte, LayoutAndOddPairs) {
  struct Cell {
    int line, column;
  };
  struct Case {
    const char* name;
    std::string text;
    bool with_k2;
    std::vector<WideCell> wide;
    std::vector<Cell> blank, inked;  // narrow cells with no pixel / with some
  };
  const std::string a = "A";
  const auto narrow = [](int n) { return std::string(static_cast<std::size_t>(n), 'A'); };
  // A wide glyph must start at column 78 or before; at 79 it moves to the next line and column 79
  // stays blank. Tabs go from 72 to 80, 88 and 96 without starting a line, so the next character
  // causes just one. After lead 0x82, a bad trail byte or the end of the file shows glyph 95;
  // leads 0xEB, 0xF0 and 0xFC, or a K2 pair without the K2 file, show 96. A line feed taken as the
  // trail byte is used up, so the A after it lands at column 2 of the same line.
  const Case cases[] = {
      {"40 per line from column 0",
       sjis_run(282, 41),
       false,
       wide_run(0, 0, 282, 40) + wide_run(1, 0, 322, 1),
       {{1, 2}},
       {}},
      {"39 per line from column 1",
       a + sjis_run(282, 40),
       false,
       wide_run(0, 1, 282, 39) + wide_run(1, 0, 321, 1),
       {{0, 79}, {1, 2}},
       {{0, 0}}},
      {"column 78 fits, the next one wraps",
       narrow(78) + sjis_run(282, 2),
       false,
       {{0, 78, 282}, {1, 0, 283}},
       {},
       {{0, 77}}},
      {"column 78, then a narrow one wraps",
       narrow(78) + sjis(282) + "B",
       false,
       {{0, 78, 282}},
       {{1, 1}},
       {{1, 0}}},
      {"column 79 wraps and stays empty",
       narrow(79) + sjis(282),
       false,
       {{1, 0, 282}},
       {{0, 79}, {1, 2}},
       {{0, 78}}},
      {"a tab to column 80",
       narrow(72) + "\t" + sjis(282),
       false,
       {{1, 0, 282}},
       {{0, 72}, {0, 79}},
       {{0, 71}}},
      {"three tabs past the edge, one new line",
       narrow(72) + "\t\t\t" + sjis_run(282, 2),
       false,
       {{1, 0, 282}, {1, 2, 283}},
       {{2, 0}},
       {}},
      {"column 78 on the last line needs no new page",
       std::string(k_lines - 1, '\n') + narrow(78) + sjis(282),
       false,
       {{k_lines - 1, 78, 282}},
       {{0, 0}},
       {{k_lines - 1, 0}}},
      {"lead byte at the end of the file", "\x82", false, {{0, 0, 95}}, {{0, 2}}, {}},
      {"lead byte before CR LF takes the LF", "\x82\r\nA", false, {{0, 0, 95}}, {{1, 0}}, {{0, 2}}},
      {"a letter as the trail byte", "\x82\x41", false, {{0, 0, 189}}, {{0, 2}}, {}},
      {"a digit is a bad trail byte", "\x82\x35", false, {{0, 0, 95}}, {{0, 2}}, {}},
      {"lead 0xF0", "\xF0\x40", false, {{0, 0, 96}}, {{0, 2}}, {}},
      {"lead 0xEB at the end of the file", "\xEB", false, {{0, 0, 96}}, {}, {}},
      {"lead 0xFC takes the LF", "\xFC\nA", false, {{0, 0, 96}}, {{1, 0}}, {{0, 2}}},
      {"row 47 is in the K1 font file", "\x98\x9E", true, {{0, 0, 4417}}, {}, {}},
      {"row 48 without the K2 font file", "\x98\x9F", false, {{0, 0, 96}}, {}, {}},
      {"row 48 with the K2 font file", "\x98\x9F", true, {{0, 0, k_k2_marks}}, {}, {}},
      {"row 84 without the K2 font file", "\xEA\xA4", false, {{0, 0, 96}}, {}, {}},
      {"row 84 with the K2 font file", "\xEA\xA4", true, {{0, 0, k_k2_marks + 3389}}, {}, {}},
      {"K1 after K2",
       "\x98\x9F\x82\xA0\x82\xA0",
       true,
       {{0, 0, k_k2_marks}, {0, 2, 283}, {0, 4, 283}},
       {},
       {}},
  };
  const std::string k1 = indexed_font_file(k_k1_glyphs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fonts(k1, c.with_k2);
    const ShotResult r = run(c.text, "x");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const auto shown = page("001.png");
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(page("002.png").has_value()) << "more than one wait for a key";
    EXPECT_TRUE(status_row(*shown).starts_with(k_end_of_file));
    for (const WideCell& w : c.wide)
      EXPECT_TRUE(shows_wide(*shown, w.line, w.column, indexed_glyph(w.glyph)))
          << "glyph " << w.glyph << " at line " << w.line << " column " << w.column;
    for (const Cell& b : c.blank)
      EXPECT_TRUE(blank_cell(*shown, b.line, b.column))
          << "line " << b.line << " column " << b.column;
    for (const Cell& i : c.inked)
      EXPECT_FALSE(blank_cell(*shown, i.line, i.column))
          << "line " << i.line << " column " << i.column;
  }
}

// A double-byte character that does not fit on the last line: its glyph is fetched first, then
// the page prompt; a font error there ends the viewer without the prompt.
TEST_F(DoubleByte, NoRoomOnTheLastLine) {
  const std::string to_last_line(k_lines - 1, '\n');
  // Each fill leaves the column past 78 without wrapping: 40 pairs or ten tabs reach 80, the
  // letters 79.
  const std::pair<const char*, std::string> fills[] = {
      {"after 40 double-byte characters", to_last_line + sjis_run(282, 40)},
      {"at column 79", to_last_line + std::string(79, 'A')},
      {"after tabs", to_last_line + std::string(10, '\t')},
  };
  const std::string full_k1 = indexed_font_file(k_k1_glyphs);
  // The shortened K1 file no longer reaches glyph 1410, so fetching that glyph fails.
  const std::string block1_only = full_k1.substr(0, 14784);
  for (const auto& [name, fill] : fills) {
    SCOPED_TRACE(name);
    fonts(full_k1, false);
    ShotResult r = run(fill + sjis(1410), "x,x");
    EXPECT_EQ(r.status, 1);
    auto prompt = page("001.png"), next = page("002.png");
    ASSERT_TRUE(prompt.has_value() && next.has_value());
    EXPECT_TRUE(status_row(*prompt).starts_with(k_prompt + rules(21) + " VOLMI"));
    // The fill begins with line feeds, so a blank top line shows that the glyph was not yet drawn
    // when the prompt came.
    EXPECT_TRUE(blank_cell(*prompt, 0, 0));
    EXPECT_TRUE(shows_wide(*next, 0, 0, indexed_glyph(1410)));
    EXPECT_EQ(lit_pixels(*next, 16, 0, 640 - 16, k_lines * 16), 0) << "only the glyph is drawn";
    EXPECT_TRUE(status_row(*next).starts_with(k_end_of_file));

    fonts(block1_only, false);
    r = run(fill + sjis(1410), "x");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, " read error !(code0008)");
    // 889f is the Shift-JIS pair of index 1410. It directly follows the plain status line in the
    // output, so no prompt was written in between.
    EXPECT_TRUE(r.out.ends_with(k_status_line + "code is 889f"));
    EXPECT_FALSE(page("001.png").has_value()) << "a page prompt was shown";
    const auto last = page("last.png");
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(status_row(*last).starts_with(k_status_line));
  }
}

// The page of a run with no plan option is checked glyph by glyph first; the other runs then need
// only match it pixel for pixel.
TEST_F(DoubleByte, EveryPlanDrawsTheSamePixels) {
  fonts(indexed_font_file(k_k1_glyphs), true);
  // The edges of every resident block, the squares, both ends of level 2 and odd pairs.
  const int indexes[] = {0, 95, 96, 461, 462, 1409, 1410, 1818, 2669, 2670, 4374, 4375, 4417};
  std::string text;
  for (int i : indexes) text += sjis(i);
  // In order: K2 glyphs 0 and 3477, a lead byte with no glyph, a narrow A, a lead byte whose trail
  // is a line feed, and a lead byte at the end of the text.
  text += "\x98\x9F\xEA\xFC\xF0\x40\x41\x82\n\x82";
  const ShotResult first = run(text, "x");
  ASSERT_EQ(first.err, "");
  const auto expected = page("001.png");
  ASSERT_TRUE(expected.has_value());
  int column = 0;
  for (int i : indexes) {
    EXPECT_TRUE(shows_wide(*expected, 0, column, indexed_glyph(i))) << "GlyphIndex " << i;
    column += 2;
  }
  // The 13 pairs end at column 26. The narrow A takes one column, hence the odd offsets after it:
  // 26 + 7 = 33 and 26 + 9 = 35.
  EXPECT_TRUE(shows_wide(*expected, 0, column, indexed_glyph(k_k2_marks)));
  EXPECT_TRUE(shows_wide(*expected, 0, column + 2, indexed_glyph(k_k2_marks + 3477)));
  EXPECT_TRUE(shows_wide(*expected, 0, column + 4, indexed_glyph(96)));
  EXPECT_TRUE(shows_wide(*expected, 0, column + 7, indexed_glyph(95)));
  EXPECT_TRUE(shows_wide(*expected, 0, column + 9, indexed_glyph(95)));

  // Both orders of the two options are tried, as their order must not change the picture either.
  for (const std::vector<std::string>& plan :
       std::vector<std::vector<std::string>>{{"/m0"}, {"/m1"}, {"/m0", "/m1"}, {"/m1", "/m0"}}) {
    SCOPED_TRACE(testing::PrintToString(plan));
    const ShotResult r = run(text, "x", plan);
    EXPECT_EQ(r.err, "");
    const auto shown = page("001.png");
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(*shown == *expected);
  }
}

}  // namespace
