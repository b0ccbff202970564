/*
 * Takes one byte at a time and either moves the position in the viewer state or draws a cell
 * there. Single-byte and double-byte characters share that line and column, and each wraps only
 * when it needs room. The loop has no exit of its own: the end of the stream leads to end_of_text,
 * which quits after a key.
 */
#include "pager/page_loop.h"

#include <string>

#include "control/exits.h"
#include "fonts/glyphs.h"
#include "fonts/narrow_font.h"
#include "fonts/sjis.h"
#include "pager/double_byte.h"
#include "pager/paging.h"
#include "platform/console.h"
#include "platform/glyph_painter.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace {

constexpr std::uint16_t k_columns = 80;
constexpr std::int16_t k_tab = 0x09, k_line_feed = 0x0A, k_space = 0x20;
constexpr char k_rule = '\xCD';  // ═

const std::string& end_of_file_text() {
  static const std::string text = std::string(4, k_rule) + " End of file ! " +
                                  std::string(3, k_rule) + " Please hit any key ! ";
  return text;
}

[[noreturn]] void end_of_text(const ViewerState& state) {
  set_cursor(k_status_row, 0);
  write_standard_output(end_of_file_text());
  wait_key();
  quit_viewer(state.start_mode);
}

void show_single_byte(ViewerState& state, std::uint8_t byte, NarrowGlyph& narrow_cell) {
  lookup_narrow_glyph(byte, narrow_cell);
  if (state.column >= k_columns) wrap_line(state);
  draw_narrow_glyph(state.line, state.column, narrow_cell);
  ++state.column;
}

}  // namespace

void run_pager(ViewerState& state) {
  // Bytes without a built-in glyph (0x80, 0xFD-0xFF) show a blank cell.
  NarrowGlyph narrow_cell{};
  begin_page(state);
  for (;;) {
    std::int16_t byte = read_text_byte(state.text_stream);
    // Tested before the full page, so twelve line feeds and nothing more give the end message
    // without a prompt.
    if (byte == k_end_of_stream) end_of_text(state);
    if (state.line == state.rows_per_page) {
      page_prompt(state);
      state.line = 0;
      begin_page(state);
    }
    if (byte == k_tab) {
      // Goes to the next multiple of 8: column 3 to 8, 79 to 80, 80 to 88. Past the edge, the wrap
      // waits for a character.
      state.column = static_cast<std::uint16_t>((state.column + 8) & ~7u);
      continue;
    }
    if (byte == k_line_feed) {
      poll_keyboard(state);
      ++state.line;
      state.column = 0;
      continue;
    }
    if (byte < k_space) byte = k_space;
    const auto value = static_cast<std::uint8_t>(byte);
    if (is_lead_byte(value)) {
      show_double_byte(state, value);
    } else {
      if (value == 0x80 || value >= 0xFD) narrow_cell = NarrowGlyph{};
      show_single_byte(state, value, narrow_cell);
    }
  }
}
