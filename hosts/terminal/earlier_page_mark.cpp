/*
 * Finds room for a line of text beside an image, words it, and builds the escape sequences that
 * draw and blank it; they are returned as strings, not written. The place from mark_place serves
 * both draw_mark and erase_mark, so the same cells are blanked again. Bytes are counted as cells,
 * which holds only for ASCII text.
 */
#include "hosts/terminal/earlier_page_mark.h"

#include <vector>

namespace terminal {
namespace {

// Rounds up, so a cell covered in part counts as covered: 410 pixels in cells of 20 take 21 rows.
// The cell size must not be 0, which mark_place checks first.
int cells_for(int pixels, int cell) {
  return (pixels + cell - 1) / cell;
}

std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

std::optional<MarkPlace> mark_place(int image_width, int image_height,
                                    const TerminalGeometry& geometry, int length) {
  if (geometry.cell_width <= 0 || geometry.cell_height <= 0 || length <= 0) return std::nullopt;
  const int rows = cells_for(image_height, geometry.cell_height);
  const int columns = cells_for(image_width, geometry.cell_width);
  const int room = geometry.columns - 1;  // the last column stays empty
  if (rows < geometry.rows && length <= room) return MarkPlace{rows + 1, 1, length};
  // One empty column between the image and the mark.
  if (rows >= 1 && columns + 1 + length <= room) return MarkPlace{rows, columns + 2, length};
  return std::nullopt;
}

std::string mark_text(std::string_view where) {
  // Appended, not " " + where: gcc 12 at -O3 warns wrongly on that (-Wrestrict).
  std::string text(1, ' ');
  text += where;
  text += ' ';
  return text;
}

std::string reduced_note(int width, int height, int columns, int rows, int room) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> notes;
  if (columns > 0 && rows > 0) {
    notes.push_back("reduced: " + size + " pixels (" + std::to_string(columns) + "x" +
                    std::to_string(rows) + " cells) show it exactly");
  }
  notes.push_back("reduced: " + size + " pixels show it exactly");
  notes.push_back("reduced; exact at " + size);
  // Runs from longest to shortest, so the first that fits is the fullest. If none fits, the
  // shortest is returned though too long, and draw_mark cuts it to the place's width.
  for (const std::string& note : notes) {
    if (static_cast<int>(mark_text(note).size()) <= room) return note;
  }
  return notes.back();
}

std::string draw_mark(const MarkPlace& place, std::string_view text) {
  return cursor_to(place.row, place.column) + "\x1b[7m" +
         std::string(text.substr(0, static_cast<std::size_t>(place.width))) + "\x1b[m";
}

std::string erase_mark(const MarkPlace& place) {
  // Attributes are reset before the spaces, or they could be drawn in reverse video.
  return cursor_to(place.row, place.column) + "\x1b[m" +
         std::string(static_cast<std::size_t>(place.width), ' ');
}

bool keeps_title_stack(const TerminalReport& report) {
  return report.xterm_patch() > 0 || report.version.rfind("kitty(", 0) == 0;
}

std::string title_for(std::string_view where) {
  std::string title = "\x1b]2;volmi: ";
  // Works byte by byte: control bytes, which could end the title early, become ?, and a UTF-8
  // character becomes one ? per byte.
  for (const char c : where) title += c >= 0x20 && c < 0x7F ? c : '?';
  return title + "\x1b\\";
}

}  // namespace terminal
