// The text of a page as the viewer drew it, read back from the pixels: glyph lines 16 pixels
// high from the top of the screen, columns 8 pixels wide, a double-byte character two columns
// from any column, every glyph set on a cleared page. The glyphs it can draw are known (the
// built-in single-byte font and the kanji font files it opened), so each cell's bitmap names
// its character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/screen.h"

namespace page_text {

// The code of a cell whose pixels are no glyph the viewer has (text of the loading screen, a
// font file changed since): shown as U+FFFD in UTF-8, matched by no pattern.
inline constexpr std::uint16_t k_unknown = 0;

// One character of a page.
struct Cell {
  int line = 0;    // glyph line, 0 at the top
  int column = 0;  // where the glyph starts, 0-79
  int width = 1;   // 1: a single-byte glyph or a blank column; 2: a double-byte glyph
  // Shift-JIS: a single byte below 0x100, else lead << 8 | trail; 0x20 for a blank column,
  // k_unknown for pixels that are no glyph.
  std::uint16_t code = 0x20;
  bool operator==(const Cell&) const = default;
};

struct Line {
  // Left to right, every column from 0 to the end of the last glyph covered: blank columns
  // between glyphs are spaces of width 1; blanks after the last glyph are not listed.
  std::vector<Cell> cells;
  // The column after the last glyph: 0 for an empty line, 80 for a full one.
  int end_column() const { return cells.empty() ? 0 : cells.back().column + cells.back().width; }
};

struct PageText {
  std::vector<Line> lines;  // every glyph line of the mode (12, 21 or 24), from the top
  // Each line's characters in UTF-8 and a line feed after each; blank lines included.
  std::string utf8() const;
};

// Whether glyph line `line` goes on in the next one because the viewer wrapped it there, not
// at a line feed. The viewer starts a new line only when a character does not fit, so the line
// is wrapped when its last glyph ends in column 80, or in column 79 with the next line starting
// with a double-byte glyph (which does not fit into column 79). A line feed right after the
// 80th column reads the same and counts as a wrap; a line that a tab carried past its last glyph
// to the edge reads as ended.
bool wraps_into_next(const PageText& page, int line);

// The UTF-8 of one Shift-JIS code as page text shows it: ASCII as it is but 0x5C, which the
// built-in font draws as the yen sign; half-width katakana and JIS X 0208 through the project's
// conversion; U+FFFD for k_unknown and for a code with no character.
std::string utf8_of(std::uint16_t code);
// The same for a run of cells, in order.
std::string utf8_of(const std::vector<Cell>& cells);

// Glyph lines of a graphics mode: 12 in mode 6, 21 in 0x10, 24 in 0x74; 0 for any other.
int glyph_lines_of(std::uint8_t mode);

// Every glyph the viewer can draw, each bitmap naming one code: the first in code order of
// those that share it (single-byte codes before double-byte ones, K1 before K2). A blank bitmap
// names no code: its columns read as spaces.
class Glyphs {
 public:
  // The built-in single-byte font alone. (A Glyphs moved from may only be assigned to.)
  Glyphs();
  ~Glyphs();
  Glyphs(Glyphs&&) noexcept;
  Glyphs& operator=(Glyphs&&) noexcept;

  // The built-in font and the kanji font files the viewer opened, as the emulated DOS recorded
  // them (pc::file_opens()): the last k1font16.fnt and k2font16.fnt opened. A missing or short
  // file gives the glyphs it holds; without a K2 font file a level-2 code draws the black
  // square, as in the viewer.
  static Glyphs of_viewer(const std::vector<pc::FileOpen>& opens);
  // The built-in font and kanji font files at these paths (an empty path: none).
  static Glyphs of_font_files(const std::string& k1_path, const std::string& k2_path);

  bool has_k2() const;
  // How the viewer would draw `code` (single-byte below 0x100, else lead << 8 | trail) on a
  // page, read back: its substitutions made (white square for a bad trail byte, black square
  // for a lead byte above 0xEA or a level-2 code without the K2 font file, control bytes as
  // spaces), then the code its bitmap names, or spaces (one for each column) for a blank glyph.
  // Empty for a line feed or a tab, which draw nothing and take no fixed columns; k_unknown for
  // 0x80 and 0xFD-0xFF (drawn as whatever single-byte glyph came before them) and for a glyph
  // past the end of its font file (where the viewer stops with a read error).
  std::vector<std::uint16_t> as_drawn(std::uint16_t code) const;

  // Reads a graphics page back; a text screen or a screen of another size gives no lines. Each
  // glyph line is read from column 0: where two cells are a double-byte glyph they are taken
  // as one, else a cell is a single-byte glyph, a blank (a space) or k_unknown. A dense page
  // takes some 30 µs.
  PageText read(const pc::Screen& screen) const;

 private:
  struct Tables;
  std::unique_ptr<Tables> tables_;
};

}  // namespace page_text
