// Writes pc/jis_tables.cpp (the file named by its argument): the Unicode character of every JIS X
// 0208 cell and of CP932's additions, as the C library's iconv converts them (SHIFT_JIS and CP932
// of glibc). Run on the build host when the tables are to be made again:
//   cmake --build build --target jis-tables
// pc/jis_tables_test.cpp checks the committed tables against the same converters.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The one BMP character `code` (one or two bytes) converts to, 0 for none.
unsigned decode(iconv_t cd, unsigned code) {
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  unsigned char out[4] = {};
  char* in_ptr = in;
  char* out_ptr = reinterpret_cast<char*>(out);
  std::size_t in_left = 2, out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0 || out_left != 2) {
    return 0;
  }
  return static_cast<unsigned>(out[0] << 8 | out[1]);
}

iconv_t open_or_die(const char* from) {
  const iconv_t cd = iconv_open("UTF-16BE", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "make_jis_tables: iconv cannot convert %s\n", from);
    std::exit(1);
  }
  return cd;
}

// The Shift-JIS code of a row (1-94) and cell (1-94).
unsigned shift_jis(unsigned row, unsigned cell) {
  const unsigned lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
  const unsigned trail = row % 2 == 0 ? cell + 0x9E : cell + (cell <= 63 ? 0x3F : 0x40);
  return lead << 8 | trail;
}

void print_values(const std::vector<unsigned>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::printf(i % 12 == 0 ? "\n     0x%04X," : " 0x%04X,", values[i]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::freopen(argv[1], "w", stdout) == nullptr) {
    std::fprintf(stderr, "usage: make_jis_tables pc/jis_tables.cpp\n");
    return 2;
  }
  const iconv_t sjis = open_or_die("SHIFT_JIS");
  const iconv_t cp932 = open_or_die("CP932");
  std::printf(
      "// Made by tools/jis_tables/make_jis_tables.cpp from the C library's iconv; made again, "
      "not\n// edited. The Unicode character of each cell, 0 for an empty one.\n"
      "#include \"pc/jis_tables.h\"\n\nnamespace pc {\n\n"
      "const std::array<std::array<std::uint16_t, k_cells_per_row>, k_jis_rows> k_jis_x0208 = "
      "{{");
  for (unsigned row = 1; row <= 84; ++row) {
    std::vector<unsigned> values;
    for (unsigned cell = 1; cell <= 94; ++cell)
      values.push_back(decode(sjis, shift_jis(row, cell)));
    std::printf("\n    // row %u\n    {{", row);
    print_values(values);
    std::printf("}},");
  }
  std::printf("\n}};\n\nconst std::array<std::uint16_t, k_cells_per_row> k_nec_row_13 = {{");
  std::vector<unsigned> row_13;
  for (unsigned cell = 1; cell <= 94; ++cell) row_13.push_back(decode(cp932, shift_jis(13, cell)));
  print_values(row_13);
  std::printf(
      "}};\n\nconst std::array<std::array<std::uint16_t, k_cp932_trails>, "
      "k_ibm_extension_leads.size()> k_ibm_extensions = {{");
  for (unsigned lead : {0xEDu, 0xEEu, 0xFAu, 0xFBu, 0xFCu}) {
    std::vector<unsigned> values;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
      values.push_back(decode(cp932, lead << 8 | trail));
    std::printf("\n    // lead byte 0x%02X\n    {{", lead);
    print_values(values);
    std::printf("}},");
  }
  std::printf("\n}};\n\n}  // namespace pc\n");
  iconv_close(sjis);
  iconv_close(cp932);
  return 0;
}
