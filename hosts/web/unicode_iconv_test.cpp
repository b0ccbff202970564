/*
 * Holds the browser build's decoder against the C library's iconv. One helper makes the same
 * single call on either of them and records all that a caller can observe; a second compares the
 * two records. The first test feeds that comparison with generated byte sequences, the second
 * checks which pairs of encodings open accepts.
 */
#include "hosts/web/unicode_iconv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

struct Outcome {
  std::size_t result = 0;
  int error = 0;
  // Input bytes used up; after an error this shows that both stop in front of the same sequence.
  std::size_t taken = 0;
  std::vector<wchar_t> chars;
  bool operator==(const Outcome&) const = default;
};

template <typename Open, typename Convert>
Outcome run(Open open, Convert convert, const char* from, const std::string& bytes) {
  const iconv_t cd = open("WCHAR_T", from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from;
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  // Room for eight characters: of "abcdefghij" eight are converted, then the call fails with
  // E2BIG.
  wchar_t chars[8];
  char* out = reinterpret_cast<char*>(chars);
  std::size_t out_left = sizeof chars;
  errno = 0;
  Outcome o;
  o.result = convert(cd, &in, &in_left, &out, &out_left);
  // errno means something only after a failure, so a success records 0.
  o.error = o.result == static_cast<std::size_t>(-1) ? errno : 0;
  o.taken = bytes.size() - in_left;
  // The call moved `out` past the last character it wrote, so this range is just what was
  // converted.
  o.chars.assign(chars, reinterpret_cast<wchar_t*>(out));
  // Only the C library's descriptor is closed: the other points into a static array and owns
  // nothing.
  if (open == static_cast<Open>(::iconv_open)) iconv_close(cd);
  return o;
}

void expect_as_the_c_library(const char* from, const std::string& bytes) {
  const Outcome want = run(::iconv_open, ::iconv, from, bytes);
  const Outcome got = run(unicode_iconv::open, unicode_iconv::convert, from, bytes);
  // The bytes for the failure message, in decimal: 0xC3 shows as 195.
  std::string hex;
  for (const char b : bytes) {
    hex += ' ';
    hex += std::to_string(static_cast<unsigned char>(b));
  }
  // A failed ASSERT leaves this helper only; the loops of the test go on with the next sequence.
  ASSERT_EQ(got, want) << from << ":" << hex << " (result " << got.result << "/" << want.result
                       << ", errno " << got.error << "/" << want.error << ", taken " << got.taken
                       << "/" << want.taken << ")";
}

// Every sequence of one and two bytes, and of three and four where the first two decide (the
// rest ranging over the bytes that tell a continuation, an ASCII byte and the end), decode in
// UTF-8 as glibc's iconv decodes them; so does every UTF-16 code unit, and every pair of a lead
// with a tail or something else. Eight output characters at most: E2BIG shows too.
TEST(UnicodeIconv, DecodesAsTheCLibraryDoes) {
  // The literal "\x80" "A" is in two parts because a hex escape would take the A as another digit.
  const std::string tails[] = {"",
                               "\x80",
                               "\xBF",
                               "A",
                               "\x80\x80",
                               "\xBF\xBF",
                               "\x80"
                               "A",
                               "\xC0"};
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      // Built from a list of characters, so a zero byte counts as input and does not end the
      // string.
      const std::string two = {static_cast<char>(a), static_cast<char>(b)};
      expect_as_the_c_library("UTF-8", two.substr(0, 1));
      for (const std::string& tail : tails) expect_as_the_c_library("UTF-8", two + tail);
    }
  }
  expect_as_the_c_library("UTF-8", "abcdefghij");  // more than the output holds
  for (const char* from : {"UTF-16LE", "UTF-16BE"}) {
    const bool big = std::string(from) == "UTF-16BE";
    const auto unit = [big](unsigned u) {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      return big ? std::string{hi, lo} : std::string{lo, hi};
    };
    // Lone units include the surrogates: a lead by itself is cut off (EINVAL), a tail by itself
    // malformed (EILSEQ).
    for (unsigned u = 0; u < 0x10000; ++u) {
      expect_as_the_c_library(from, unit(u));
      expect_as_the_c_library(from, unit(u).substr(0, 1));
    }
    // The first lead, one from the middle and the last, each with tails chosen likewise and with
    // units that are no tail. 0xDA12 with 0xDE34 is 0x10000 + (0x212 << 10 | 0x234) = U+94A34.
    for (const unsigned lead : {0xD800u, 0xDA12u, 0xDBFFu}) {
      for (const unsigned next : {0xDC00u, 0xDE34u, 0xDFFFu, 0x0041u, 0xD800u, 0xFFFFu})
        expect_as_the_c_library(from, unit(lead) + unit(next));
      // Three bytes: the lead is whole but its tail is cut in half, so nothing may be taken.
      expect_as_the_c_library(from, unit(lead) + unit(0xDC00).substr(0, 1));
    }
  }
}

TEST(UnicodeIconv, KnowsTheThreeUnicodeEncodingsIntoWcharTOnly) {
  const struct {
    const char *to, *from;
    bool known;
  } cases[] = {
      {"WCHAR_T", "UTF-8", true},      {"WCHAR_T", "UTF-16LE", true}, {"WCHAR_T", "UTF-16BE", true},
      {"WCHAR_T", "EUC-JP", false},    {"WCHAR_T", "GB18030", false}, {"UTF-8", "WCHAR_T", false},
      {"WCHAR_T", "SHIFT_JIS", false}, {"WCHAR_T", "", false},
  };
  for (const auto& c : cases) {
    // Cleared so that an EINVAL found below was set by this very call.
    errno = 0;
    const iconv_t cd = unicode_iconv::open(c.to, c.from);
    EXPECT_EQ(cd != reinterpret_cast<iconv_t>(-1), c.known) << c.to << " from " << c.from;
    if (!c.known) {
      EXPECT_EQ(errno, EINVAL);
    }
  }
}

}  // namespace
