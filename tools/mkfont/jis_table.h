// JIS X 0208 rows 1-84: where each row/cell lives in the two kanji font files, its JIS and
// Shift-JIS codes, and the Unicode character assigned to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace mkfont {

inline constexpr int k_cells_per_row = 94;
inline constexpr int k_last_row = 84;
// k1font16.fnt holds rows 1-47, k2font16.fnt rows 48-84.
inline constexpr int k_first_k2_row = 48;
inline constexpr int k_assigned_characters = 6879;

inline constexpr std::size_t k_glyph_bytes = 32;
inline constexpr std::size_t k_k1_bytes =
    std::size_t{k_first_k2_row - 1} * k_cells_per_row * k_glyph_bytes;
inline constexpr std::size_t k_k2_bytes =
    std::size_t{k_last_row - k_first_k2_row + 1} * k_cells_per_row * k_glyph_bytes;

// Row 1-84 and cell 1-94.
struct JisCell {
  int row = 1, cell = 1;
};

enum class KanjiFile { k1, k2 };

// Where a cell's 32-byte glyph lives.
struct Slot {
  KanjiFile file;
  std::size_t offset;
};
Slot slot_of(JisCell c);

// 0x2121-0x7E7E: (row + 0x20) << 8 | (cell + 0x20).
std::uint16_t jis_code(JisCell c);
std::uint16_t shift_jis_code(JisCell c);

// The other code point some fonts (those following the Windows code page) use for a character
// whose standard mapping they lack, e.g. U+FF5E for U+301C; none when there is no such pair.
std::optional<char32_t> unicode_variant(char32_t c);

// Row 13 as Windows' code page 932 fills it: NEC's special characters (①, Ⅰ, ㈱, ...), which
// volmi shows from k1font16.fnt like any row-1-47 cell. None for an empty cell.
inline constexpr int k_row_13 = 13;
inline constexpr int k_row_13_characters = 83;
std::optional<char32_t> row_13_character(int cell);

// The Unicode character of every assigned cell, as iconv's EUC-JP converter maps them.
class JisTable {
 public:
  JisTable();  // throws Error when iconv cannot convert EUC-JP

  // None for a cell the standard leaves empty.
  std::optional<char32_t> unicode(JisCell c) const;
  bool assigned(JisCell c) const { return unicode(c).has_value(); }

 private:
  std::array<char32_t, std::size_t{k_last_row} * k_cells_per_row> unicode_{};  // 0: empty
};

}  // namespace mkfont
