#include "tools/mkfont/jis_table.h"

#include <gtest/gtest.h>

namespace mkfont {
namespace {

struct KnownCharacter {
  JisCell cell;
  char32_t unicode;
  std::uint16_t jis, shift_jis;
};

// Characters at the edges of the rows, the two level boundaries and the two lead-byte ranges.
constexpr KnownCharacter k_known[] = {
    {{1, 1}, U'\u3000', 0x2121, 0x8140},    // ideographic space
    {{1, 29}, U'\u2015', 0x213D, 0x815C},   // horizontal bar
    {{1, 33}, U'\u301C', 0x2141, 0x8160},   // wave dash
    {{4, 2}, U'\u3042', 0x2422, 0x82A0},    // hiragana a
    {{5, 86}, U'\u30F6', 0x2576, 0x8396},   // small katakana ke
    {{16, 1}, U'\u4E9C', 0x3021, 0x889F},   // first level 1 kanji
    {{47, 51}, U'\u8155', 0x4F53, 0x9872},  // last level 1 kanji
    {{48, 1}, U'\u5F0C', 0x5021, 0x989F},   // first level 2 kanji
    {{62, 94}, U'\u6ECC', 0x5E7E, 0x9FFC},  // last cell before lead byte 0xE0
    {{63, 1}, U'\u6F3E', 0x5F21, 0xE040},
    {{84, 6}, U'\u7199', 0x7426, 0xEAA4},  // last assigned cell
};

TEST(JisTable, KnownCharactersHaveTheirCodes) {
  const JisTable table;
  for (const auto& k : k_known) {
    SCOPED_TRACE(testing::Message() << "row " << k.cell.row << " cell " << k.cell.cell);
    EXPECT_EQ(table.unicode(k.cell), std::optional<char32_t>(k.unicode));
    EXPECT_EQ(jis_code(k.cell), k.jis);
    EXPECT_EQ(shift_jis_code(k.cell), k.shift_jis);
  }
}

TEST(JisTable, AssignsExactlyTheCharactersOfTheStandard) {
  const JisTable table;
  int assigned = 0;
  for (int row = 1; row <= k_last_row; ++row) {
    for (int cell = 1; cell <= k_cells_per_row; ++cell) assigned += table.assigned({row, cell});
  }
  EXPECT_EQ(assigned, k_assigned_characters);
  // Gaps inside symbol rows, the empty rows 9-15, the ends of the two kanji levels.
  for (const JisCell empty : {JisCell{2, 15}, JisCell{8, 33}, JisCell{9, 1}, JisCell{13, 1},
                              JisCell{47, 52}, JisCell{84, 7}, JisCell{85, 1}}) {
    EXPECT_FALSE(table.assigned(empty)) << "row " << empty.row << " cell " << empty.cell;
  }
}

TEST(JisTable, SlotsFollowTheFileLayout) {
  struct Case {
    JisCell cell;
    KanjiFile file;
    std::size_t offset;
  };
  const Case cases[] = {
      {{1, 1}, KanjiFile::k1, 0},
      {{1, 94}, KanjiFile::k1, 93 * 32},
      {{2, 1}, KanjiFile::k1, 94 * 32},
      {{16, 1}, KanjiFile::k1, 15 * 94 * 32},
      {{47, 94}, KanjiFile::k1, 141376 - 32},
      {{48, 1}, KanjiFile::k2, 0},
      {{49, 3}, KanjiFile::k2, (94 + 2) * 32},
      {{84, 94}, KanjiFile::k2, 111296 - 32},
  };
  for (const auto& c : cases) {
    const Slot slot = slot_of(c.cell);
    EXPECT_EQ(slot.file, c.file) << "row " << c.cell.row << " cell " << c.cell.cell;
    EXPECT_EQ(slot.offset, c.offset) << "row " << c.cell.row << " cell " << c.cell.cell;
  }
  EXPECT_EQ(k_k1_bytes, 141376u);
  EXPECT_EQ(k_k2_bytes, 111296u);
}

}  // namespace
}  // namespace mkfont
