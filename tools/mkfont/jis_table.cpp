/*
 * Turns row/cell pairs into file offsets, JIS and Shift-JIS codes and Unicode characters. The
 * codes and offsets are pure arithmetic and do no range check, so callers must pass rows 1-84 and
 * cells 1-94. The Unicode side is a table that the JisTable constructor fills once through iconv;
 * lookups afterwards only read it, with 0 marking an empty cell.
 */
#include "tools/mkfont/jis_table.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pc/jis_tables.h"
#include "tools/mkfont/mkfont_error.h"

namespace mkfont {
namespace {

std::size_t table_index(JisCell c) {
  return static_cast<std::size_t>((c.row - 1) * k_cells_per_row + (c.cell - 1));
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // iconv_open reports failure as (iconv_t)-1, not null. Throwing here means the destructor
    // never runs on that value.
    if (cd_ == invalid()) {
      throw Error(std::string("iconv cannot convert ") + from + " to " + to + ": " +
                  std::strerror(errno));
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The one character `in` converts to, or none when it does not convert completely.
  std::optional<char32_t> one_utf32le(std::array<char, 2> in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // start from the initial shift state
    std::array<unsigned char, 4> out{};
    char* in_ptr = in.data();
    auto* out_ptr = reinterpret_cast<char*>(out.data());
    std::size_t in_left = in.size(), out_left = out.size();
    // Both buffers must be used up exactly: input left over means an incomplete conversion, and
    // output left over means fewer than the four bytes of one UTF-32 character. A second character
    // would not fit, so iconv itself fails.
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0 || out_left != 0) {
      return std::nullopt;
    }
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
  }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
};

}  // namespace

Slot slot_of(JisCell c) {
  const bool k1 = c.row < k_first_k2_row;
  const int first_row = k1 ? 1 : k_first_k2_row;
  // Rows count from the start of their own file: row 49 cell 3 gives (49 - 48) * 94 + 3 - 1 = 96,
  // so offset 3072 in k2.
  const auto index = static_cast<std::size_t>((c.row - first_row) * k_cells_per_row + c.cell - 1);
  return {k1 ? KanjiFile::k1 : KanjiFile::k2, index * k_glyph_bytes};
}

std::uint16_t jis_code(JisCell c) {
  return static_cast<std::uint16_t>((c.row + 0x20) << 8 | (c.cell + 0x20));
}

std::uint16_t shift_jis_code(JisCell c) {
  // Two JIS rows share one lead byte: odd rows take trail bytes 0x40-0x9E, even rows 0x9F-0xFC,
  // skipping 0x7F.
  const int lead = (c.row + 1) / 2 + (c.row <= 62 ? 0x80 : 0xC0);
  int trail = 0;
  if (c.row % 2 == 0) {
    trail = c.cell + 0x9E;
  } else {
    // Cell 63 gets 0x7E and cell 64 gets 0x80, which steps over 0x7F.
    trail = c.cell + (c.cell <= 63 ? 0x3F : 0x40);
  }
  return static_cast<std::uint16_t>(lead << 8 | trail);
}

std::optional<char32_t> unicode_variant(char32_t c) {
  static constexpr std::array<std::array<char32_t, 2>, 8> k_pairs{{
      {U'\u2015', U'\u2014'},  // horizontal bar / em dash
      {U'\u301C', U'\uFF5E'},  // wave dash / fullwidth tilde
      {U'\u2016', U'\u2225'},  // double vertical line / parallel to
      {U'\u2212', U'\uFF0D'},  // minus sign / fullwidth hyphen-minus
      {U'\u00A2', U'\uFFE0'},  // cent sign
      {U'\u00A3', U'\uFFE1'},  // pound sign
      {U'\u00AC', U'\uFFE2'},  // not sign
      {U'\uFFE3', U'\u203E'},  // fullwidth macron / overline
  }};
  // The lookup goes one way only: U+301C gives U+FF5E, but U+FF5E gives none.
  for (const auto& [standard, other] : k_pairs) {
    if (c == standard) return other;
  }
  return std::nullopt;
}

std::optional<char32_t> row_13_character(int cell) {
  if (cell < 1 || cell > k_cells_per_row) return std::nullopt;
  const char32_t c = pc::k_nec_row_13[static_cast<std::size_t>(cell - 1)];
  if (c == 0) return std::nullopt;
  return c;
}

JisTable::JisTable() {
  Converter euc_jp("UTF-32LE", "EUC-JP");
  for (int row = 1; row <= k_last_row; ++row) {
    for (int cell = 1; cell <= k_cells_per_row; ++cell) {
      // EUC-JP stores row and cell each plus 0xA0, so row 16 cell 1 is the bytes B0 A1. Cells that
      // iconv rejects keep their 0.
      const std::array<char, 2> bytes{static_cast<char>(row + 0xA0),
                                      static_cast<char>(cell + 0xA0)};
      if (auto u = euc_jp.one_utf32le(bytes)) unicode_[table_index({row, cell})] = *u;
    }
  }
}

std::optional<char32_t> JisTable::unicode(JisCell c) const {
  // The range check must come before table_index, which would otherwise index outside the array.
  if (c.row < 1 || c.row > k_last_row || c.cell < 1 || c.cell > k_cells_per_row) {
    return std::nullopt;
  }
  const char32_t u = unicode_[table_index(c)];
  if (u == 0) return std::nullopt;
  return u;
}

}  // namespace mkfont
