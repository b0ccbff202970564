// Text in other encodings turned into Shift-JIS: the cells characters land on, the geta mark,
// malformed input, and characters cut between calls; our own converters against what the C
// library's iconv gives for every character.
#include "pc/shift_jis_conversion.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

std::string convert(const std::string& encoding, const std::string& in) {
  std::string error;
  auto converter = pc::ShiftJisConverter::open(encoding, error);
  EXPECT_TRUE(converter) << error;
  if (!converter) return {};
  std::vector<std::uint8_t> out;
  const std::vector<std::uint8_t> input = bytes(in);
  EXPECT_EQ(converter->convert(input, true, out), input.size());
  return {out.begin(), out.end()};
}

// The same text handed over one byte at a time, each call starting with what the last left.
std::string convert_bytewise(const std::string& encoding, const std::string& in) {
  std::string error;
  auto converter = pc::ShiftJisConverter::open(encoding, error);
  if (!converter) return {};
  std::vector<std::uint8_t> out, pending;
  for (std::size_t i = 0; i <= in.size(); ++i) {
    const bool end = i == in.size();
    if (!end) pending.push_back(static_cast<std::uint8_t>(in[i]));
    const std::size_t used = converter->convert(pending, end, out);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  }
  EXPECT_TRUE(pending.empty());
  return {out.begin(), out.end()};
}

const std::string k_geta = "\x81\xAC";

TEST(ShiftJisOf, CharactersLandOnTheirCells) {
  struct Case {
    char32_t unicode;
    std::uint16_t code;
  };
  const Case cases[] = {
      {U'A', 0x41},
      {U'\\', 0x5C},
      {U'~', 0x7E},
      {0x00, 0x00},
      {0x1A, 0x1A},
      {0x0D, 0x0D},
      {0x0A, 0x0A},
      {0x00A5, 0x5C},
      {0x203E, 0x7E},
      {0xFF71, 0xB1},
      {0xFF9F, 0xDF},
      {0x3042, 0x82A0},
      {0x6F22, 0x8ABF},
      {0x5F0C, 0x989F},
      {0x7199, 0xEAA4},
      {0x3000, 0x8140},
      {0xFFE5, 0x818F},
      {0x25A0, 0x81A1},
      {0xFF3C, 0x815F},
      // Row 13 as CP932 fills it; what JIS X 0208 holds too keeps its cell there.
      {0x2460, 0x8740},
      {0x3231, 0x878A},
      {0x222E, 0x8793},
      {0x2252, 0x81E0},
      {0x2235, 0x81E6},
      // Both mappings of the cells where they differ.
      {0x301C, 0x8160},
      {0xFF5E, 0x8160},
      {0x2016, 0x8161},
      {0x2225, 0x8161},
      {0x2212, 0x817C},
      {0xFF0D, 0x817C},
      {0x2014, 0x815C},
      {0x2015, 0x815C},
      {0x00A2, 0x8191},
      {0xFFE0, 0x8191},
      {0x00A3, 0x8192},
      {0xFFE1, 0x8192},
      {0x00AC, 0x81CA},
      {0xFFE2, 0x81CA},
      // No JIS X 0201 or 0208 code: the geta mark.
      {0x00E9, 0x81AC},
      {0x4E02, 0x81AC},
      {0xD55C, 0x81AC},
      {0x9AD9, 0x81AC},
      {0xFA11, 0x81AC},
      {0x2170, 0x81AC},
      {0x20AC, 0x81AC},
      {0x0080, 0x81AC},
      {0xFFFD, 0x81AC},
      {0x1F600, 0x81AC},
      {0x10FFFF, 0x81AC},
      {0xFEFF, 0x81AC},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::shift_jis_of(c.unicode), c.code) << std::hex << std::uint32_t(c.unicode);
  }
}

// The converters of the C library, one character at a time.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // `in` converted whole, with the shift state returned to the initial one; none when any of
  // it does not convert.
  std::optional<std::string> convert(const std::string& in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char out[64];
    char* out_ptr = out;
    std::size_t out_left = sizeof out;
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        iconv(cd_, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    return std::string(out, sizeof out - out_left);
  }

 private:
  iconv_t cd_;
};

std::string utf16be(char32_t c) {
  return {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
}

std::string code_bytes(std::uint16_t code) {
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Every character of the plane lands where glibc's SHIFT_JIS puts it; what that converter
// lacks is 〓 but for the second code points of row 1 and 2 and for row 13.
TEST(ShiftJisOf, AgreesWithTheCLibraryOverTheWholePlane) {
  Iconv to_sjis("SHIFT_JIS", "UTF-16BE");
  if (!to_sjis.ok()) GTEST_SKIP() << "iconv lacks SHIFT_JIS";
  std::set<std::uint16_t> cells, row_13;
  int extra_code_points = 0;
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::uint16_t code = pc::shift_jis_of(c);
    const auto glibc = to_sjis.convert(utf16be(c));
    if (glibc) {
      EXPECT_EQ(code_bytes(code), *glibc) << std::hex << std::uint32_t(c);
      if (code >= 0x100) cells.insert(code);
    } else if (code != pc::k_geta) {
      ++extra_code_points;
      if (code >> 8 == 0x87) row_13.insert(code);
    }
  }
  EXPECT_EQ(cells.size(), 6879u);
  EXPECT_EQ(row_13.size(), 74u);  // 83 characters, 9 of them in rows 1 and 2
  // U+FF5E, U+2225, U+FF0D and U+2014, the second code points glibc lacks.
  EXPECT_EQ(extra_code_points, 74 + 4);
}

// The way back, for the text of a page: every code that has a character gives one that leads to
// it again (row 13's repeats of rows 1 and 2 to those), and the cells JIS X 0208 and row 13
// leave empty give none.
TEST(UnicodeOf, LeadsBackToTheCode) {
  struct Case {
    std::uint16_t code;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x41, U'A'},     {0x5C, 0xA5},     {0x7E, 0x203E},   {0xB1, 0xFF71},   {0xDF, 0xFF9F},
      {0x82A0, 0x3042}, {0x8160, 0x301C}, {0x889F, 0x4E9C}, {0xEAA4, 0x7199}, {0x8240, 0},
      {0x81AD, 0},      {0xEB40, 0},      {0x80, 0},        {0xA0, 0},        {0x8140, 0x3000},
      {0x81A1, 0x25A0}, {0x8740, 0x2460}, {0x8790, 0x2252}, {0x879E, 0},      {0x829E, 0},
      {0x82F1, 0x3093},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::unicode_of(c.code), c.unicode) << std::hex << c.code;
  int with_character = 0;
  for (unsigned code = 0x80; code < 0x10000; ++code) {
    const char32_t u = pc::unicode_of(static_cast<std::uint16_t>(code));
    if (u == 0) continue;
    ++with_character;
    EXPECT_EQ(pc::unicode_of(pc::shift_jis_of(u)), u) << std::hex << code;
    if (code >> 8 != 0x87) {
      EXPECT_EQ(pc::shift_jis_of(u), code) << std::hex << code;
    }
  }
  EXPECT_EQ(with_character, 6879 + 63 + 83);  // JIS X 0208, 0xA1-0xDF, row 13
}

// Each character of JIS X 0208 and row 13, written by glibc in each encoding we convert
// ourselves, comes back as its cell.
TEST(ShiftJisConverter, EveryCellComesThroughEachEncodingOfOurOwn) {
  const char* encodings[] = {"UTF-8",  "UTF-16LE",    "UTF-16BE", "UTF-16",
                             "EUC-JP", "ISO-2022-JP", "CP932"};
  Iconv to_sjis("SHIFT_JIS", "UTF-16BE");
  int checked = 0;
  for (const char* encoding : encodings) {
    Iconv to(encoding, "UTF-16BE");
    ASSERT_TRUE(to.ok()) << encoding;
    std::string error;
    for (int row = 1; row <= 84; ++row) {
      for (int cell = 1; cell <= 94; ++cell) {
        const std::uint16_t code = pc::shift_jis_of_cell(row, cell);
        if (code == pc::k_geta && !(row == 2 && cell == 14)) continue;
        // The character of the cell, as glibc decodes it from Shift-JIS or CP932.
        Iconv from("UTF-16BE", row == 13 ? "CP932" : "SHIFT_JIS");
        const auto character = from.convert(code_bytes(code));
        ASSERT_TRUE(character) << row << "-" << cell;
        const auto text = to.convert(utf16be(U'x') + *character + utf16be(U'y'));
        if (!text) continue;  // glibc cannot write it so (row 13 in EUC-JP, ...)
        // Row 13 repeats nine characters of rows 1 and 2: those come back as the first.
        const std::string expected =
            row == 13 ? to_sjis.convert(*character).value_or(code_bytes(code)) : code_bytes(code);
        auto converter = pc::ShiftJisConverter::open(encoding, error);
        std::vector<std::uint8_t> out;
        const std::vector<std::uint8_t> in(text->begin(), text->end());
        converter->convert(in, true, out);
        EXPECT_EQ(std::string(out.begin(), out.end()), "x" + expected + "y")
            << encoding << " " << row << "-" << cell;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 7 * 6879);
}

TEST(ShiftJisConverter, ConvertsEachEncoding) {
  struct Case {
    const char* encoding;
    std::string in, out;
  };
  const Case cases[] = {
      {"UTF-8", "a\xE3\x81\x82\xE6\xBC\xA2\r\n\x1A", "a\x82\xA0\x8A\xBF\r\n\x1A"},
      {"UTF-8", "\xEF\xBB\xBF\xE3\x81\x82", "\x82\xA0"},  // the mark at the start goes
      {"UTF-8", "a\xEF\xBB\xBF", "a" + k_geta},           // elsewhere it is a character
      {"UTF-8", "\xEF\xBD\xB1\xC3\xA9\xF0\x9F\x98\x80", "\xB1" + k_geta + k_geta},
      {"UTF-16LE", std::string("\x42\x30\x0A\x00", 4), "\x82\xA0\n"},
      {"UTF-16", std::string("\xFE\xFF\x30\x42", 4), "\x82\xA0"},
      {"UTF-16BE", std::string("\xD8\x3D\xDE\x00\x00\x41", 6), k_geta + "A"},  // a pair: one
      {"EUC-JP", "\xA4\xA2\xB4\xC1\x8E\xB1", "\x82\xA0\x8A\xBF\xB1"},
      {"ISO-2022-JP", "\x1B$B$\"\x1B(Bx", "\x82\xA0x"},
      // Row 13, an empty cell, JIS X 0212's 丂 and №.
      {"EUC-JP", "\xAD\xA1\xA2\xAF\x8F\xB0\xA1\x8F\xA2\xF1",
       "\x87\x40" + k_geta + k_geta + "\x87\x82"},
      {"ISO-2022-JP", "\x1B$B$\"\n$\"\x1B(B", "\x82\xA0\n\x82\xA0"},  // a line feed keeps the set
      {"ISO-2022-JP", "\x1B(I1\x1B(J\\\x1B$(D01\x1B&@\x1B$B-!", "\xB1\\" + k_geta + "\x87\x40"},
      // CP932: what the viewer shows as Shift-JIS stays as it is, row 13 and bad pairs too;
      // IBM's extensions are what they stand for (Ⅰ, ㈱, ¬) or 〓 (髙), as is the private use.
      {"CP932", "\x81\x60\x87\x40\x82\x0A\xA0\xFD", "\x81\x60\x87\x40\x82\x0A\xA0\xFD"},
      {"CP932", "\xFA\x4A\xFA\x58\xEE\xF9\xFA\xB1\xED\x40\xF0\x40\xFC\x4C",
       "\x87\x54\x87\x8A\x81\xCA" + k_geta + k_geta + k_geta + k_geta},
      {"CP932", "a\x82", "a\x82"},
      {"Windows-31J", "\xFA\x0A", k_geta},  // the pair goes, as the viewer would take it
      {"UTF-32LE", std::string("\x42\x30\0\0", 4), "\x82\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.encoding, c.in), c.out) << c.encoding << " " << c.in;
    EXPECT_EQ(convert_bytewise(c.encoding, c.in), c.out) << c.encoding << " " << c.in;
  }
}

TEST(ShiftJisConverter, MalformedInputBecomesOneGetaAndTheTextGoesOn) {
  struct Case {
    const char* encoding;
    std::string in, out;
  };
  const Case cases[] = {
      {"UTF-8",
       "a\xFF"
       "b",
       "a" + k_geta + "b"},
      {"UTF-8",
       "a\xC0\x80\x80"
       "b",
       "a" + k_geta + "b"},                      // overlong: one run, one mark
      {"UTF-8", "\xED\xA0\x80x", k_geta + "x"},  // a surrogate
      {"UTF-8", "\xE3\x81x", k_geta + "x"},      // a cut character
      {"UTF-8", "x\xE3\x81", "x" + k_geta},      // cut by the end of the text
      {"UTF-8", "\xE3\x81\xE3\x81\x82", k_geta + "\x82\xA0"},
      {"UTF-8", "\xFF\x0A\xFF", k_geta + "\n" + k_geta},
      // A lone surrogate of UTF-16 is stepped over whole: the units after it stay in step.
      {"UTF-16LE", std::string("\x00\xD8\x42\x30\x41\x00", 6),
       k_geta + "\x82\xA0"
                "A"},
      {"UTF-16LE", std::string("\x42\x30\x41", 3), "\x82\xA0" + k_geta},
      {"ISO-2022-JP",
       "a\x80"
       "b",
       "a" + k_geta + "b"},
      {"EUC-JP", "\xA4\xA2\xA4", "\x82\xA0" + k_geta},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.encoding, c.in), c.out) << c.encoding << " " << c.in;
    EXPECT_EQ(convert_bytewise(c.encoding, c.in), c.out) << c.encoding << " " << c.in;
  }
}

TEST(ShiftJisConverter, AnUnknownEncodingIsRefused) {
  std::string error;
  EXPECT_FALSE(pc::ShiftJisConverter::open("NO-SUCH-ENCODING", error));
  EXPECT_NE(error.find("NO-SUCH-ENCODING"), std::string::npos);
}

}  // namespace
