// The characters of JIS X 0208 and of the additions Windows' code page 932 makes to Shift-JIS,
// as Unicode, in tables of our own: every build converts text the same way, whatever its C
// library's iconv knows.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr int k_cells_per_row = 94;
// JIS X 0208 assigns rows 1-84; Shift-JIS lead bytes 0x81-0x9F and 0xE0-0xEA hold them.
inline constexpr int k_jis_rows = 84;
// CP932 trail bytes 0x40-0xFC, 0x7F among them (always empty).
inline constexpr int k_cp932_trails = 0xFC - 0x40 + 1;
// The lead bytes of IBM's extensions: NEC's selection of them (0xED, 0xEE) and IBM's own.
inline constexpr std::array<std::uint8_t, 5> k_ibm_extension_leads = {0xED, 0xEE, 0xFA, 0xFB, 0xFC};

// [row - 1][cell - 1]: the character of each JIS X 0208 cell, 0 for a cell the standard leaves
// empty (rows 9-15 and 85-94 among them).
extern const std::array<std::array<std::uint16_t, k_cells_per_row>, k_jis_rows> k_jis_x0208;
// [cell - 1]: row 13 as CP932 fills it, NEC's special characters (①, Ⅰ, ㈱, ...).
extern const std::array<std::uint16_t, k_cells_per_row> k_nec_row_13;
// [lead][trail - 0x40], leads in the order of k_ibm_extension_leads: the characters of CP932's
// IBM extensions (髙, 﨑, ⅰ, ...), 0 for an empty code.
extern const std::array<std::array<std::uint16_t, k_cp932_trails>, k_ibm_extension_leads.size()>
    k_ibm_extensions;

}  // namespace pc
