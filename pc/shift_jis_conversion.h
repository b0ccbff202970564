// Text in any encoding iconv reads, turned into the Shift-JIS the viewer shows: JIS X 0201 as
// single bytes, JIS X 0208 as lead and trail bytes, and the geta mark for everything else.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pc {

// 〓, the mark Japanese printing sets for a character it has no type for.
inline constexpr std::uint16_t k_geta = 0x81AC;

// The Shift-JIS code of a Unicode character: below 0x100 a single byte, else lead << 8 | trail.
// ASCII stays as it is; both code points users meet for a row-1 character (U+301C and U+FF5E,
// ...) give its one cell; a character that JIS X 0201 and 0208 lack gives k_geta.
std::uint16_t shift_jis_of(char32_t c);

// The Unicode character of a Shift-JIS code (below 0x100 a single byte, else lead << 8 | trail),
// as iconv's SHIFT_JIS table reads it: the JIS X 0201 yen sign for 0x5C, overline for 0x7E, the
// standard's mapping of JIS X 0208 (U+301C for 0x8160); 0 for a code with no character.
char32_t unicode_of(std::uint16_t code);

class ShiftJisConverter {
 public:
  // A converter from `encoding`, any name iconv knows; none, with `error` set, when iconv
  // cannot read that encoding.
  static std::unique_ptr<ShiftJisConverter> open(const std::string& encoding, std::string& error);
  ~ShiftJisConverter();
  ShiftJisConverter(const ShiftJisConverter&) = delete;
  ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;

  // Converts from the start of `in`, appending the Shift-JIS to `out`, and returns how many
  // bytes it used. Unless `at_end`, a character cut off by the end of `in` is left for the next
  // call, which must begin with those bytes; at the end it becomes one 〓. A malformed
  // sequence becomes one 〓 and the text goes on after it. A byte-order mark at the very start
  // of the text is dropped.
  std::size_t convert(std::span<const std::uint8_t> in, bool at_end,
                      std::vector<std::uint8_t>& out);

 private:
  ShiftJisConverter(iconv_t from, std::size_t unit, const std::uint16_t* codes);
  void put(char32_t c, std::vector<std::uint8_t>& out);
  void put_malformed(std::vector<std::uint8_t>& out);

  iconv_t from_;
  std::size_t unit_;              // bytes to step over a malformed sequence: 2 for UTF-16, ...
  const std::uint16_t* codes_;    // the code of each BMP character, 0 for none
  bool at_start_ = true;          // no character has come yet
  bool after_malformed_ = false;  // the last thing seen was malformed: a run gives one 〓
};

}  // namespace pc
