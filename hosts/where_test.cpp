// The words that say where the reader is and what was copied.
#include "hosts/where.h"

#include <gtest/gtest.h>

namespace {

using where::Letters;
using where::Place;

// Each row compares the whole line, so the double spaces and the parts left out count too. The
// rows near UINT64_MAX need a product wider than 64 bits: half of it times 100 would wrap, while
// the true share, just under 50, rounds down to 49. In the row with the bytes 82 A0 the name is
// escaped first, so the ASCII pass finds nothing left to turn into '?'.
TEST(Where, WordsSayFilePageEndAndShare) {
  // Plain fields, not a Place: gcc 12 at -O3 warns wrongly on a table of strings in aggregates
  // (-Wmaybe-uninitialized).
  const struct {
    const char* file;
    int page, last_page;
    std::uint64_t bytes_read;
    // No size and size 0 differ: the first leaves the share out, the second gives 100%, as
    // percent() returns before it would divide by zero.
    std::optional<std::uint64_t> size;
    Letters letters;
    const char* words;
  } cases[] = {
      {"neko.txt", 3, 0, 250, 1000, Letters::utf8, "neko.txt  page 3  25%"},
      {"neko.txt", 3, 12, 250, 1000, Letters::utf8, "neko.txt  page 3 of 12  25%"},
      {"neko.txt", 1, 0, 999, 1000, Letters::utf8, "neko.txt  page 1  99%"},  // rounded down
      {"neko.txt", 12, 12, 1000, 1000, Letters::utf8, "neko.txt  page 12 of 12  100%"},
      {"neko.txt", 2, 0, 1200, 1000, Letters::utf8, "neko.txt  page 2  100%"},  // grew since
      {"empty.txt", 1, 1, 0, 0, Letters::utf8, "empty.txt  page 1 of 1  100%"},
      {"big", 2, 0, UINT64_MAX / 2, UINT64_MAX, Letters::utf8, "big  page 2  49%"},
      {"big", 9, 0, UINT64_MAX - 1, UINT64_MAX, Letters::utf8, "big  page 9  99%"},
      {"-", 4, 0, 5000, std::nullopt, Letters::utf8, "standard input  page 4"},
      {"-", 4, 9, 5000, std::nullopt, Letters::ascii, "standard input  page 4 of 9"},
      {"dir/\xe7\x8c\xab.txt", 2, 0, 1, 4, Letters::utf8, "dir/\xe7\x8c\xab.txt  page 2  25%"},
      {"dir/\xe7\x8c\xab.txt", 2, 0, 1, 4, Letters::ascii, "dir/?.txt  page 2  25%"},
      {"a\x1b]2;x\a.txt", 1, 0, 0, 4, Letters::utf8, "a\\x1b]2;x\\x07.txt  page 1  0%"},
      {"\x82\xa0.sjis", 1, 0, 0, 4, Letters::ascii, "\\x82\\xa0.sjis  page 1  0%"},
  };
  for (const auto& c : cases) {
    const Place place{c.file, c.page, c.last_page, c.bytes_read, c.size};
    EXPECT_EQ(where::where_words(place, c.letters), c.words);
  }
}

// The dash and the singular are the parts that vary: a count of 1 gives "character", 0 and the
// rest "characters".
TEST(Where, MarksAndCopies) {
  EXPECT_EQ(where::resume_words(312), "last read: page 312 \u2014 '' goes there");
  EXPECT_EQ(where::resume_words(312, Letters::ascii), "last read: page 312 - '' goes there");
  EXPECT_EQ(where::copied_page_words(12, 1204), "copied page 12, 1,204 characters");
  EXPECT_EQ(where::copied_page_words(1, 1), "copied page 1, 1 character");
  EXPECT_EQ(where::copied_line_words(7, 0), "copied a line of page 7, 0 characters");
}

// A comma goes before a digit when the digits left are a multiple of three: 12345 gets one at
// index 2, with three left. The first digit is exempt, or 100000 would start with a comma.
TEST(Where, Thousands) {
  const struct {
    std::uint64_t n;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {12345, "12,345"},
               {100000, "100,000"},
               {1234567, "1,234,567"},
               {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(where::with_thousands(c.n), c.text);
}

// A lead byte takes the continuation bytes after it into its one '?'; a stray continuation byte
// takes none, so two of them give two marks.
TEST(Where, AsciiOnlyGivesOneMarkACharacter) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xe5\x90\xbe\xe8\xbc\xa9\xe3\x81\xaf", "???"},  // three kanji and kana
      {"\xf0\x9f\x98\x80!", "?!"},                      // four bytes
      {"\xc3\xa9t\xc3\xa9", "?t?"},
      {"\x80\x80x", "??x"},  // stray continuation bytes, one mark each
      {"a\tb\x7f", "a?b?"},
  };
  for (const auto& c : cases) EXPECT_EQ(where::ascii_only(c.in), c.out) << c.in;
}

}  // namespace
