// Text in another encoding turned into the Shift-JIS the viewer shows: JIS X 0201 as single
// bytes, JIS X 0208 (and row 13 of Windows' code page 932) as lead and trail bytes, and the
// geta mark for everything else. UTF-8, UTF-16, EUC-JP, ISO-2022-JP and CP932 are converted by
// our own code and tables, alike in every build; any other encoding goes through iconv.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// 〓, the mark Japanese printing sets for a character it has no type for.
inline constexpr std::uint16_t k_geta = 0x81AC;

// The Shift-JIS code of a Unicode character: below 0x100 a single byte, else lead << 8 | trail.
// ASCII stays as it is; both code points users meet for a row-1 character (U+301C and U+FF5E,
// ...) give its one cell; row 13's characters (①, ㈱, ...) give CP932's codes; a character
// that none of these hold gives k_geta.
std::uint16_t shift_jis_of(char32_t c);

// The Unicode character of a Shift-JIS code (below 0x100 a single byte, else lead << 8 | trail),
// as glibc's SHIFT_JIS reads it: the JIS X 0201 yen sign for 0x5C, overline for 0x7E, the
// standard's mapping of JIS X 0208 (U+301C for 0x8160); row 13 as CP932 fills it (①); 0 for a
// code with no character.
char32_t unicode_of(std::uint16_t code);

// The Shift-JIS code of JIS X 0208 row 1-94 and cell 1-94, or k_geta for a cell without a
// character (row 13 holds NEC's).
std::uint16_t shift_jis_of_cell(int row, int cell);

// The encodings converted without iconv.
enum class OwnEncoding : std::uint8_t {
  utf8,
  utf16,  // big-endian unless a byte-order mark says otherwise
  utf16le,
  utf16be,
  euc_jp,
  iso_2022_jp,
  cp932,
};

// Which of them `name` stands for (UTF-8, utf8, EUC-JP, Windows-31J, ...), if any.
std::optional<OwnEncoding> own_encoding(std::string_view name);

class ShiftJisConverter {
 public:
  // A converter from `encoding`, one of our own or any name iconv knows; none, with `error`
  // set, for a name that is neither.
  static std::unique_ptr<ShiftJisConverter> open(const std::string& encoding, std::string& error);
  static std::unique_ptr<ShiftJisConverter> open(OwnEncoding encoding);
  ~ShiftJisConverter();
  ShiftJisConverter(const ShiftJisConverter&) = delete;
  ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;

  // Converts from the start of `in`, appending the Shift-JIS to `out`, and returns how many
  // bytes it used. Unless `at_end`, a character cut off by the end of `in` is left for the next
  // call, which must begin with those bytes; at the end it becomes one 〓. A malformed
  // sequence becomes one 〓 and the text goes on after it. A byte-order mark at the very start
  // of the text is dropped. CP932 keeps every byte the viewer shows as Shift-JIS as it is.
  std::size_t convert(std::span<const std::uint8_t> in, bool at_end,
                      std::vector<std::uint8_t>& out);

 private:
  // What one step over the input found.
  struct Step {
    // A character to convert, a Shift-JIS code, bytes to pass as they are, a change of state
    // with nothing to show, a malformed sequence, or the start of one the input cuts off.
    enum class Kind : std::uint8_t { character, code, bytes, none, malformed, cut } kind;
    std::size_t used = 0;
    std::uint32_t value = 0;  // the character, the Shift-JIS code
  };

  ShiftJisConverter(std::optional<OwnEncoding> own, iconv_t from, std::size_t unit);
  Step step(std::span<const std::uint8_t> in);
  Step step_iso_2022_jp(std::span<const std::uint8_t> in);
  std::size_t convert_iconv(std::span<const std::uint8_t> in, bool at_end,
                            std::vector<std::uint8_t>& out);
  void put(char32_t c, std::vector<std::uint8_t>& out);
  void put_code(std::uint16_t code, std::vector<std::uint8_t>& out);
  void put_malformed(std::vector<std::uint8_t>& out);

  std::optional<OwnEncoding> own_;
  iconv_t from_;                  // for an encoding not our own
  std::size_t unit_;              // bytes to step over a malformed sequence: 2 for UTF-16, ...
  bool at_start_ = true;          // no character has come yet
  bool after_malformed_ = false;  // the last thing seen was malformed: a run gives one 〓
  // ISO-2022-JP: the character set the escape sequences last chose.
  enum class Set : std::uint8_t { ascii, kana, jis_x0208, jis_x0212, other_double };
  Set set_ = Set::ascii;
};

}  // namespace pc
