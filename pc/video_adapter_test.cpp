// The video adapter's contract, through INT 10h as the viewer calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pc/bios.h"
#include "pc/cp437_font.h"
#include "pc/machine.h"
#include "testing/recording_host.h"

namespace {

// Calls INT 10h with the four registers and returns them as the function left them, which is how
// results such as the mode come back.
pc::Registers call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                   std::uint16_t dx = 0) {
  pc::Registers r;
  r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx;
  pc::int10h(r);
  return r;
}
// The mode number fits in AL and leaves AH at 0, the function that sets the mode. Bit 7 goes
// through unchanged, as the request to keep the display memory.
void set_mode(std::uint8_t mode) {
  call(mode);
}
// Function 0Fh also puts the number of columns in AH, so only the low byte is the mode, with bit 7
// as it was last set.
std::uint8_t get_mode() {
  return static_cast<std::uint8_t>(call(0x0F00).ax & 0xFF);
}
// Takes the row first, while `pixel` below takes the column first: what plot(199, 639) lights is
// read with pixel(639, 199).
void plot(int y, int x) {
  call(0x0C07, 0, std::uint16_t(x), std::uint16_t(y));
}
void cursor_to(int row, int column) {
  call(0x0200, 0, 0, std::uint16_t(row << 8 | column));
}
// The cast to an unsigned byte matters for characters from 0x80 up: where char is signed, 0xC9
// would be extended with ones and overwrite the function number in AH.
void type(const std::string& text) {
  for (char c : text) call(std::uint16_t(0x0E00 | std::uint8_t(c)), 0x0007);
}
// There is no range check, so the position must lie on the current screen, and the mode must be a
// graphics mode.
std::uint8_t pixel(int x, int y) {
  return pc::screen().pixels[y * pc::screen().width + x];
}

// Whether text cell (row, column) shows character `c` of the mode's font, colour 7 on 0.
bool cell_shows(int row, int column, std::uint8_t c, const pc::CharacterFont& font) {
  for (int r = 0; r < font.height; ++r)
    for (int b = 0; b < 8; ++b) {
      // A glyph is font.height bytes, one per pixel row, with the leftmost pixel in bit 7. In the
      // 16-row font, 'A' (65) starts at byte 1040.
      const bool ink = font.glyphs[c * font.height + r] & (0x80 >> b);
      if (pixel(column * 8 + b, row * font.height + r) != (ink ? 7 : 0)) return false;
    }
  return true;
}

TEST(VideoAdapter, ModesHaveTheirGeometryAndReadBack) {
  struct Case {
    std::uint8_t mode;
    int height;
  };
  for (Case c : {Case{6, 200}, Case{0x10, 350}, Case{0x74, 400}}) {
    recording_host::start();
    set_mode(c.mode);
    EXPECT_EQ(get_mode(), c.mode);
    EXPECT_TRUE(pc::screen().graphics);
    EXPECT_EQ(pc::screen().width, 640);
    EXPECT_EQ(pc::screen().height, c.height);
  }
}

// A mode outside the settings is turned down before any state changes, so the number and the
// height stay those of the last accepted mode: 350 rows after mode 0x74 is refused.
TEST(VideoAdapter, ARefusedModeIsNeverReadBack) {
  pc::Settings s;
  s.modes = {3, 0x10};
  recording_host::start(s);
  set_mode(6);
  EXPECT_EQ(get_mode(), 3);
  set_mode(0x10);
  set_mode(0x74);
  EXPECT_EQ(get_mode(), 0x10);
  EXPECT_EQ(pc::screen().height, 350);
}

// The start mode joins the showable ones without its bit 7, so 0x83 is accepted as mode 3 although
// the settings list only 6. It still reads back as 0x83, because the bit is stored apart from the
// number.
TEST(VideoAdapter, StartModeIsAlwaysShownAndBit7GivenBack) {
  for (std::uint8_t start : {std::uint8_t(7), std::uint8_t(0x83)}) {
    pc::Settings s;
    s.modes = {6};
    s.start_mode = start;
    recording_host::start(s);
    EXPECT_EQ(get_mode(), start);
    set_mode(6);
    set_mode(start);
    EXPECT_EQ(get_mode(), start);
    EXPECT_FALSE(pc::screen().graphics);
  }
}

TEST(VideoAdapter, PixelsAndClear) {
  recording_host::start();
  set_mode(6);
  plot(0, 0);
  plot(0, 639);
  plot(0, 639);
  plot(199, 639);
  plot(200, 0);  // off the screen: nowhere
  plot(0, 640);
  EXPECT_EQ(pixel(0, 0), 7);
  EXPECT_EQ(pixel(639, 0), 7);
  EXPECT_EQ(pixel(639, 199), 7);
  // Four plots fall on the screen but two hit the same pixel, hence three. Counting the whole
  // screen also catches a column of 640 that wrapped round to the start of the next row.
  int lit = 0;
  for (int i = 0; i < 640 * 200; ++i) lit += pc::screen().pixels[i] != 0;
  EXPECT_EQ(lit, 3);

  cursor_to(5, 9);
  call(0x0600, 0, 0x0000, 0x184F);  // blank rows 0-24, columns 0-79
  for (int i = 0; i < 640 * 200; ++i) ASSERT_EQ(pc::screen().pixels[i], 0) << i;
  EXPECT_EQ(pc::cursor().row, 5);
  EXPECT_EQ(pc::cursor().column, 9);
}

TEST(VideoAdapter, PixelsGoToPageZeroOnly) {
  recording_host::start();
  set_mode(0x10);
  call(0x0C07, 0x0100, 10, 10);  // BH = 1
  EXPECT_EQ(pixel(10, 10), 0);
  call(0x0C07, 0x0000, 10, 10);
  EXPECT_EQ(pixel(10, 10), 7);
}

// With bit 7 set, the low four bits are combined with the pixel: 7 and then 0x82 gives 7 ^ 2 = 5,
// and 0x8C twice gives 0 again. Without it they replace the pixel, so 0x0A over 3 shows 0x0A.
TEST(VideoAdapter, ColourBit7ExclusiveOrsThePixel) {
  struct Case {
    std::uint8_t first, second, shown;
  };
  for (Case c : {Case{0x07, 0x07, 7}, Case{0x07, 0x82, 5}, Case{0x07, 0x87, 0}, Case{0x8C, 0x8C, 0},
                 Case{0x83, 0x0A, 0x0A}, Case{0x1F, 0x00, 0}}) {
    recording_host::start();
    set_mode(0x74);
    call(std::uint16_t(0x0C00 | c.first), 0, 5, 399);
    call(std::uint16_t(0x0C00 | c.second), 0, 5, 399);
    EXPECT_EQ(pixel(5, 399), c.shown) << int(c.first) << " then " << int(c.second);
  }
}

// The number counts drawing calls, not visible differences: colour 0 written on a black pixel
// still changes it. Calls that are rejected or only move the cursor leave it alone.
TEST(VideoAdapter, GenerationChangesWithEveryDrawingCall) {
  struct Case {
    const char* what;
    std::uint16_t ax, bx, cx, dx;
    bool changes;
  };
  const Case cases[] = {
      {"a pixel", 0x0C07, 0, 10, 10, true},
      {"a pixel written as it already is", 0x0C00, 0, 600, 300, true},
      {"a pixel off the screen", 0x0C07, 0, 640, 10, false},
      {"a pixel below the screen", 0x0C07, 0, 10, 400, false},
      {"a pixel of page 1", 0x0C07, 0x0100, 10, 10, false},
      {"a character", 0x0E41, 0x0007, 0, 0, true},
      {"a bell", 0x0E07, 0x0007, 0, 0, false},
      {"a scroll", 0x0601, 0, 0x0000, 0x184F, true},
      {"the cursor", 0x0200, 0, 0, 0x0505, false},
      {"the mode read back", 0x0F00, 0, 0, 0, false},
      {"the mode set again", 0x0074, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    recording_host::start();
    set_mode(0x74);
    // Taken after the mode is set, as setting it changes the number too.
    const std::uint64_t before = pc::screen().generation;
    call(c.ax, c.bx, c.cx, c.dx);
    EXPECT_EQ(pc::screen().generation != before, c.changes) << c.what;
  }
}

// The memory is kept only if bit 7 is set and the height stays the same. From mode 6 to 0x86 both
// have 200 rows; 0x90 has 350, so the memory is cleared despite the bit.
TEST(VideoAdapter, Bit7KeepsTheDisplayMemoryOfTheSameGeometry) {
  struct Case {
    std::uint8_t from, to;
    bool kept;
  };
  for (Case c : {Case{6, 0x86, true}, Case{6, 0x06, false}, Case{6, 0x90, false},
                 Case{0x74, 0xF4, true}, Case{0x10, 0xF4, false}}) {
    recording_host::start();
    set_mode(c.from);
    const int last_row = pc::screen().height - 1;
    plot(last_row, 639);
    set_mode(c.to);
    EXPECT_EQ(pixel(639, std::min(last_row, pc::screen().height - 1)), c.kept ? 7 : 0)
        << int(c.from) << " to " << int(c.to);
    EXPECT_EQ(get_mode(), c.to);
  }
}

TEST(VideoAdapter, PowerOnBlanksTheDisplayMemory) {
  pc::Settings s;
  s.start_mode = 0x74;
  s.modes = {0x74};
  recording_host::start(s);
  plot(399, 639);
  plot(0, 0);
  recording_host::start(s);
  ASSERT_TRUE(pc::screen().graphics);
  EXPECT_EQ(pixel(639, 399), 0);
  EXPECT_EQ(pixel(0, 0), 0);
  set_mode(0xF4);  // keeping the memory: still blank
  EXPECT_EQ(pixel(639, 399), 0);
}

TEST(VideoAdapter, TeletypeDrawsWholeCellsAtTheCursor) {
  struct Case {
    std::uint8_t mode;
    const pc::CharacterFont* font;
  };
  for (Case c :
       {Case{6, &pc::k_cp437_8x8}, Case{0x10, &pc::k_cp437_8x14}, Case{0x74, &pc::k_cp437_8x16}}) {
    recording_host::start();
    set_mode(c.mode);
    // The cells must write their blank pixels too: where a glyph has no ink, this line has to
    // vanish. Text row 24 is the last in all three modes, from pixel row 192, 336 or 384.
    for (int x = 0; x < 640; ++x) plot(24 * c.font->height + 1, x);  // a lit line under the text
    cursor_to(24, 0);
    type("\xC9\xCD\xBB AB");
    EXPECT_TRUE(cell_shows(24, 0, 0xC9, *c.font));
    EXPECT_TRUE(cell_shows(24, 1, 0xCD, *c.font));
    EXPECT_TRUE(cell_shows(24, 2, 0xBB, *c.font));
    EXPECT_TRUE(cell_shows(24, 3, ' ', *c.font));  // a space blanks its cell
    EXPECT_TRUE(cell_shows(24, 5, 'B', *c.font));
    EXPECT_EQ(pc::cursor().column, 6);
  }
}

// Only the low four bits give the ink, so 0x8E draws in 0x0E. Bit 7 does not combine with the old
// pixel as it does for single pixels, which the lit line under both cells would show.
TEST(VideoAdapter, TeletypeColoursTheInkOnly) {
  struct Case {
    std::uint8_t colour, ink;
  };
  for (Case c : {Case{0x01, 1}, Case{0x0C, 0x0C}, Case{0x8E, 0x0E}, Case{0xF0, 0}}) {
    recording_host::start();
    set_mode(0x10);
    for (int x = 0; x < 16; ++x) plot(3 * 14 + 5, x);
    cursor_to(3, 0);
    call(std::uint16_t(0x0E00 | 0xDB), c.colour);  // the full block
    call(std::uint16_t(0x0E00 | 'W'), c.colour);
    for (int r = 0; r < 14; ++r)
      for (int b = 0; b < 8; ++b) {
        ASSERT_EQ(pixel(b, 3 * 14 + r), c.ink) << int(c.colour);
        const bool ink = pc::k_cp437_8x14.glyphs['W' * 14 + r] & (0x80 >> b);
        ASSERT_EQ(pixel(8 + b, 3 * 14 + r), ink ? c.ink : 0) << int(c.colour);
      }
  }
}

TEST(VideoAdapter, CarriageReturnAndLineFeed) {
  recording_host::start();
  set_mode(0x74);
  cursor_to(3, 10);
  // The carriage return resets only the column and the line feed moves only the row, so 'c' lands
  // at row 4, column 0, and the cursor ends at column 2.
  type("ab\r\ncd");
  EXPECT_TRUE(cell_shows(3, 10, 'a', pc::k_cp437_8x16));
  EXPECT_TRUE(cell_shows(4, 0, 'c', pc::k_cp437_8x16));
  EXPECT_EQ(pc::cursor().row, 4);
  EXPECT_EQ(pc::cursor().column, 2);
}

TEST(VideoAdapter, StatusRowTextsOverwriteWithoutScrolling) {
  recording_host::start();
  set_mode(6);
  cursor_to(24, 0);
  // One character fewer than the row holds: an 80th would move on from the last column and, on the
  // bottom row, scroll the screen.
  type(std::string(79, 'x'));
  EXPECT_EQ(pc::cursor().row, 24);
  EXPECT_EQ(pc::cursor().column, 79);
  EXPECT_EQ(pixel(0, 0), 0);  // nothing scrolled up
  cursor_to(24, 0);
  type(std::string(38, 'y'));
  EXPECT_TRUE(cell_shows(24, 37, 'y', pc::k_cp437_8x8));
  EXPECT_TRUE(cell_shows(24, 38, 'x', pc::k_cp437_8x8));
  EXPECT_TRUE(cell_shows(24, 78, 'x', pc::k_cp437_8x8));
}

}  // namespace
