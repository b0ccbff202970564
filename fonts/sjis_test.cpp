// Shift-JIS decoding: the glyph index of every code checked against the C library's own
// Shift-JIS to EUC-JP converter, and the substitutions for pairs that cannot be shown.
#include "fonts/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// A JIS X 0208 row and cell.
struct JisCell {
  int row = 0, cell = 0;
};

class Converter {
 public:
  Converter() : cd_(iconv_open("EUC-JP", "SHIFT_JIS")) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The row and cell of a Shift-JIS pair; false when the library knows no character there.
  bool convert(unsigned lead, unsigned trail, JisCell& out) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char euc[8] = {};
    char* in_ptr = in;
    char* out_ptr = reinterpret_cast<char*>(euc);
    std::size_t in_left = sizeof in, out_left = sizeof euc;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
      return false;
    // A JIS X 0208 character is two EUC-JP bytes 0xA1-0xFE: row and cell plus 0xA0.
    if (sizeof euc - out_left != 2 || euc[0] < 0xA1 || euc[1] < 0xA1) {
      ADD_FAILURE() << "not a JIS X 0208 character: " << std::hex << lead << trail;
      return false;
    }
    out.row = euc[0] - 0xA0;
    out.cell = euc[1] - 0xA0;
    return true;
  }

 private:
  iconv_t cd_;
};

std::string hex(unsigned code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", code);
  return text;
}

TEST(SjisToGlyphIndex, AgreesWithTheCLibraryOnEveryCode) {
  Converter converter;
  ASSERT_TRUE(converter.ok()) << "no SHIFT_JIS to EUC-JP converter";
  int assigned = 0, unassigned = 0;
  for (unsigned lead = 0x81; lead <= 0xEA; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
      const GlyphIndex index = sjis_to_glyph_index(code);
      const DoubleByteChar with_k2 = decode_sjis_pair(static_cast<std::uint16_t>(lead),
                                                      static_cast<std::int16_t>(trail), true);
      JisCell jis;
      int expected = 0;
      if (converter.convert(lead, trail, jis)) {
        ++assigned;
        expected = (jis.row - 1) * 94 + (jis.cell - 1);
        // Rows 48 on are in the K2 font file, counted from its first glyph.
        const bool level2 = jis.row >= 48;
        EXPECT_EQ(with_k2.in_k2, level2) << hex(code);
        EXPECT_EQ(with_k2.index, level2 ? expected - 4418 : expected) << hex(code);
      } else {
        // Cells the standard leaves empty still have their place in the font files.
        ++unassigned;
        expected = 188 * static_cast<int>(lead <= 0x9F ? lead - 0x81 : lead - 0xC1) +
                   static_cast<int>(trail <= 0x7E ? trail - 0x40 : trail - 0x41);
      }
      ASSERT_EQ(index, expected) << hex(code);
      EXPECT_EQ(with_k2.code, code) << hex(code);
    }
  }
  EXPECT_EQ(assigned, 6879);
  EXPECT_EQ(unassigned, 1017);
}

TEST(DecodeSjisPair, Substitutions) {
  constexpr std::int16_t end = -1;
  struct Case {
    std::uint16_t lead;
    std::int16_t trail;
    bool k2_open;
    std::uint16_t code;
    bool in_k2;
    GlyphIndex index;
  };
  const Case cases[] = {
      // Bad trail bytes: the white square, whatever the K2 font file.
      {0x82, end, false, 0x81A0, false, 95},
      {0x82, 0x0A, true, 0x81A0, false, 95},
      {0x82, 0x20, false, 0x81A0, false, 95},
      {0x82, '5', false, 0x81A0, false, 95},
      {0x82, 0x3F, false, 0x81A0, false, 95},
      {0x82, 0x7F, false, 0x81A0, false, 95},
      {0x82, 0xFD, false, 0x81A0, false, 95},
      {0x82, 0xFF, false, 0x81A0, false, 95},
      {0x98, 0xFD, false, 0x81A0, false, 95},  // a bad trail is never a missing level-2 glyph
      {0xEA, end, true, 0x81A0, false, 95},
      // Trails 0x40-0x7E are valid, an ASCII letter included.
      {0x81, 0x40, false, 0x8140, false, 0},
      {0x82, 0x41, false, 0x8241, false, 189},
      {0x82, 0x7E, false, 0x827E, false, 188 + 62},
      {0x82, 0x80, false, 0x8280, false, 188 + 63},
      {0x82, 0xFC, false, 0x82FC, false, 188 + 187},
      {0x8A, 0xBF, false, 0x8ABF, false, 1818},
      // Leads without rows here: the black square, the trail consumed whatever it was.
      {0xEB, end, false, 0x81A1, false, 96},
      {0xEB, 0x40, true, 0x81A1, false, 96},
      {0xF0, 0x40, false, 0x81A1, false, 96},
      {0xFC, 0x0A, true, 0x81A1, false, 96},
      {0xFC, 0xFC, true, 0x81A1, false, 96},
      // Row 47 is level 1; row 48 on need the K2 font file.
      {0x98, 0x9E, true, 0x989E, false, 4417},
      {0x98, 0x9E, false, 0x989E, false, 4417},
      {0x98, 0x9F, true, 0x989F, true, 0},
      {0x98, 0x9F, false, 0x81A1, false, 96},
      {0x9F, 0xFC, true, 0x9FFC, true, 5827 - 4418},
      {0xE0, 0x40, true, 0xE040, true, 1410},
      {0xEA, 0xA4, true, 0xEAA4, true, 3389},
      {0xEA, 0xA4, false, 0x81A1, false, 96},
      {0xEA, 0xFC, true, 0xEAFC, true, 3477},
  };
  for (const Case& c : cases) {
    const DoubleByteChar ch = decode_sjis_pair(c.lead, c.trail, c.k2_open);
    SCOPED_TRACE(hex(c.lead) + " " + std::to_string(c.trail) + (c.k2_open ? " K2" : " no K2"));
    EXPECT_EQ(ch.code, c.code);
    EXPECT_EQ(ch.in_k2, c.in_k2);
    EXPECT_EQ(ch.index, c.index);
  }
}

TEST(IsLeadByte, Boundaries) {
  const std::pair<std::uint16_t, bool> cases[] = {
      {0x00, false}, {0x40, false}, {0x7F, false}, {0x80, false}, {0x81, true},
      {0x9F, true},  {0xA0, false}, {0xDF, false}, {0xE0, true},  {0xEA, true},
      {0xEB, true},  {0xFC, true},  {0xFD, false}, {0xFF, false},
  };
  for (const auto& [value, lead] : cases) EXPECT_EQ(is_lead_byte(value), lead) << hex(value);
}

}  // namespace
