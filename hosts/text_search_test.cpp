// Patterns typed in UTF-8 found on pages of text: as the page would draw them, either case for
// ASCII letters unless the pattern has a capital, across a line only where it was wrapped.
#include "hosts/text_search.h"

#include <gtest/gtest.h>

#include "testing/shot_runner.h"

namespace text_search {
namespace {

using page_text::Cell;
using page_text::PageText;

// Glyphs in which every double-byte code has a glyph of its own but 0x8140, which is blank.
const page_text::Glyphs& glyphs() {
  static const page_text::Glyphs g = [] {
    std::string k1 = testing_support::indexed_font_file(4418);
    k1.replace(0, 32, std::string(32, '\0'));
    static testing_support::TempDir dir;
    return page_text::Glyphs::of_font_files(dir.write("k1font16.fnt", k1).string(), "");
  }();
  return g;
}

// A page whose glyph lines hold `lines`, each Shift-JIS from column 0; spaces are blank columns.
PageText page_of(const std::vector<std::string>& lines) {
  PageText page;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    page_text::Line& line = page.lines.emplace_back();
    int column = 0;
    for (std::size_t i = 0; i < lines[l].size(); ++i) {
      const auto b = static_cast<unsigned char>(lines[l][i]);
      const bool lead = (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
      const std::uint16_t code =
          lead ? static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(lines[l][++i])) : b;
      line.cells.push_back(Cell{static_cast<int>(l), column, lead ? 2 : 1, code});
      column += lead ? 2 : 1;
    }
  }
  return page;
}

TEST(TextSearch, PatternsAreWhatThePageWouldShow) {
  struct Case {
    const char* utf8;
    std::vector<std::uint16_t> codes;  // empty: no pattern
    bool any_case;
  };
  const Case cases[] = {
      {"neko", {'n', 'e', 'k', 'o'}, true},
      {"Neko", {'N', 'e', 'k', 'o'}, false},
      {"\xE5\x90\xBE\xE8\xBC\xA9 1", {0x8CE1, 0x9479, ' ', '1'}, true},  // 吾輩 1
      {"\xE3\x80\x80x", {' ', ' ', 'x'}, true},          // the blank ideographic space
      {"\xC2\xA5\\", {0x5C, 0x5C}, true},                // ¥ and \ both the yen sign
      {"\xEF\xBD\xB6\xEF\xBE\x9E", {0xB6, 0xDE}, true},  // ｶﾞ
      {"a\xFF"
       "b",
       {'a', 0x81AC, 'b'},
       true},                                // malformed: 〓
      {"\xF0\x9F\x98\x80", {0x81AC}, true},  // no JIS character: 〓
      {"\xEF\xBC\xA1", {0x8260}, true},      // full-width A: no capital
      {"", {}, true},
      {"a\tb", {}, true},
      {"a\nb", {}, true},
  };
  for (const Case& c : cases) {
    const std::optional<Pattern> p = compile(c.utf8, glyphs());
    if (c.codes.empty()) {
      EXPECT_FALSE(p) << c.utf8;
      continue;
    }
    ASSERT_TRUE(p) << c.utf8;
    EXPECT_EQ(p->codes, c.codes) << c.utf8;
    EXPECT_EQ(p->any_case, c.any_case) << c.utf8;
  }
}

TEST(TextSearch, FindsMatchesWhereThePageShowsThem) {
  const std::string a79(79, 'a'), b80(80, 'b');
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* pattern;
    // Each match's cells as (line, column) of its first and last cell, and its line's text.
    struct Want {
      int first_line, first_column, last_line, last_column;
      std::string text;
    };
    std::vector<Want> matches;
  };
  const Case cases[] = {
      {"in a line", {"the cat sat"}, "cat", {{0, 4, 0, 6, "the cat sat"}}},
      {"either case", {"The CAT", "cAt"}, "cat", {{0, 4, 0, 6, "The CAT"}, {1, 0, 1, 2, "cAt"}}},
      {"a capital: this case", {"The CAT", "Cat"}, "Cat", {{1, 0, 1, 2, "Cat"}}},
      {"no overlaps", {"aaaaa"}, "aa", {{0, 0, 0, 1, "aaaaa"}, {0, 2, 0, 3, "aaaaa"}}},
      {"a blank column", {"x y", "xy"}, "x y", {{0, 0, 0, 2, "x y"}}},
      {"double-byte",
       {"\x8C\xE1\x94\x79\x82\xCD"},
       "\xE8\xBC\xA9\xE3\x81\xAF",
       {{0, 2, 0, 4, "\xE5\x90\xBE\xE8\xBC\xA9\xE3\x81\xAF"}}},
      {"wrapped at column 80",
       {b80.substr(0, 78) + "ca", "t", "cat"},
       "cat",
       {{0, 78, 1, 0, b80.substr(0, 78) + "cat"}, {2, 0, 2, 2, "cat"}}},
      {"wrapped at 79 before a double-byte character",
       {a79, "\x82\xA0"},
       "a\xE3\x81\x82",
       {{0, 78, 1, 0, a79 + "\xE3\x81\x82"}}},
      {"ended by a line feed", {"xyz ca", "t"}, "cat", {}},
      {"the last line", {"ca"}, "cat", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageText page = page_of(c.lines);
    const std::optional<Pattern> pattern = compile(c.pattern, glyphs());
    ASSERT_TRUE(pattern);
    const std::vector<Match> found = find_all(page, *pattern);
    ASSERT_EQ(found.size(), c.matches.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Case::Want& w = c.matches[i];
      EXPECT_EQ(found[i].cells.size(), pattern->codes.size());
      EXPECT_EQ(found[i].cells.front().line, w.first_line);
      EXPECT_EQ(found[i].cells.front().column, w.first_column);
      EXPECT_EQ(found[i].cells.back().line, w.last_line);
      EXPECT_EQ(found[i].cells.back().column, w.last_column);
      EXPECT_EQ(found[i].line_text, w.text);
    }
    if (!found.empty()) {
      EXPECT_EQ(find_first(page, *pattern)->cells, found.front().cells);
      EXPECT_EQ(find_last(page, *pattern)->cells, found.back().cells);
    } else {
      EXPECT_FALSE(find_first(page, *pattern));
      EXPECT_FALSE(find_last(page, *pattern));
    }
  }
}

// Runs of wrapped lines are one line of text however long; a line of 79 columns followed by a
// single-byte character was ended, not wrapped.
TEST(TextSearch, CountsMatchesOverWrappedRuns) {
  const std::string b80(80, 'b');
  const std::optional<Pattern> bbb = compile("bbb", glyphs());
  ASSERT_TRUE(bbb);
  const std::vector<Match> found = find_all(page_of({b80, b80, "b"}), *bbb);
  ASSERT_EQ(found.size(), 53u);  // 161 in one run
  EXPECT_EQ(found[26].cells.front(), (Cell{0, 78, 1, 'b'}));
  EXPECT_EQ(found[26].cells.back(), (Cell{1, 0, 1, 'b'}));
  EXPECT_EQ(found[26].line_text, b80 + b80 + "b");

  const std::optional<Pattern> aa = compile("aa", glyphs());
  ASSERT_TRUE(aa);
  const std::vector<Match> ended = find_all(page_of({std::string(79, 'a'), "a"}), *aa);
  EXPECT_EQ(ended.size(), 39u);  // within line 0 alone
  EXPECT_EQ(ended.back().cells.back().line, 0);
}

}  // namespace
}  // namespace text_search
