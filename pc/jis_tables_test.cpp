// The committed conversion tables against the C library's own converters (glibc's SHIFT_JIS and
// CP932), code by code: what tools/jis_tables made them from.
#include "pc/jis_tables.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

namespace {

class Iconv {
 public:
  // The target encoding names its byte order, so iconv writes no byte order mark and the high byte
  // comes first, as decode joins them.
  explicit Iconv(const char* from) : cd_(iconv_open("UTF-16BE", from)) {}
  ~Iconv() {
    // A descriptor that failed to open must not be closed.
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // The one BMP character a two-byte code converts to, 0 for none.
  std::uint16_t decode(unsigned code) {
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    unsigned char out[4] = {};
    char* in_ptr = in;
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t in_left = 2, out_left = sizeof out;
    // Puts the converter back in its initial state, so a code that failed cannot affect the next
    // one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Two of the four output bytes left means exactly one UTF-16 unit came out; a surrogate pair
    // would leave none.
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        out_left != 2) {
      return 0;
    }
    return static_cast<std::uint16_t>(out[0] << 8 | out[1]);
  }

 private:
  iconv_t cd_;
};

// Two rows share a lead byte: the odd one takes trails 0x40-0x9E without 0x7F, the even one
// 0x9F-0xFC. Row 13 cell 1 gives 0x8740, row 16 cell 1 gives 0x889F. From row 63 on the lead
// continues at 0xE0.
unsigned code_of(int row, int cell) {
  const int lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
  const int trail = row % 2 == 0 ? cell + 0x9E : cell + (cell <= 63 ? 0x3F : 0x40);
  return static_cast<unsigned>(lead << 8 | trail);
}

TEST(JisTables, HoldWhatTheCLibraryConverts) {
  Iconv sjis("SHIFT_JIS"), cp932("CP932"), euc("EUC-JP");
  if (!sjis.ok() || !cp932.ok() || !euc.ok()) GTEST_SKIP() << "iconv lacks SHIFT_JIS or CP932";
  int assigned = 0;
  for (int row = 1; row <= pc::k_jis_rows; ++row) {
    for (int cell = 1; cell <= pc::k_cells_per_row; ++cell) {
      const std::uint16_t c = pc::k_jis_x0208[std::size_t(row - 1)][std::size_t(cell - 1)];
      EXPECT_EQ(c, sjis.decode(code_of(row, cell))) << row << "-" << cell;
      // EUC-JP is the same cells by other bytes.
      EXPECT_EQ(c, euc.decode(static_cast<unsigned>((row + 0xA0) << 8 | (cell + 0xA0))))
          << row << "-" << cell;
      assigned += c != 0;
    }
  }
  // Comparisons alone would also pass if table and converters were empty in the same cells; the
  // total rules that out.
  EXPECT_EQ(assigned, 6879);
  for (int cell = 1; cell <= pc::k_cells_per_row; ++cell) {
    EXPECT_EQ(pc::k_nec_row_13[std::size_t(cell - 1)], cp932.decode(code_of(13, cell))) << cell;
  }
  for (std::size_t lead = 0; lead < pc::k_ibm_extension_leads.size(); ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      EXPECT_EQ(pc::k_ibm_extensions[lead][trail - 0x40],
                cp932.decode(unsigned{pc::k_ibm_extension_leads[lead]} << 8 | trail))
          << std::hex << unsigned(pc::k_ibm_extension_leads[lead]) << trail;
    }
  }
}

}  // namespace
