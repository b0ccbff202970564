/*
 * Draws the box as plain lines of standard output on a cleared screen, then places the cursor for
 * the status text. Seven newlines from the home position lead to row 7, and each box line ends in
 * a newline, so the eight lines fill rows 7 to 14. k2_open must be set beforehand, as it selects
 * the status text.
 */
#include "control/loading_screen.h"

#include <string>

#include "platform/console.h"
#include "platform/video.h"

namespace {

// Code page 437 box characters.
constexpr char k_horizontal = '\xCD', k_vertical = '\xBA';
constexpr char k_top_left = '\xC9', k_top_right = '\xBB';
constexpr char k_bottom_left = '\xC8', k_bottom_right = '\xBC';

constexpr std::size_t k_box_indent = 18;  // the box fills columns 18-60
constexpr std::size_t k_box_inner = 41;   // characters between the borders
constexpr int k_box_top_row = 7;
constexpr std::uint16_t k_status_row = 24;

std::string box_line(char left, const std::string& inner, char right) {
  return std::string(k_box_indent, ' ') + left + inner + right + '\n';
}

// The text may hold at most 41 characters; a longer one would wrap the unsigned subtraction around
// to a huge count. "Now loading !!" with its 15 spaces makes 29, so 12 are added.
std::string padded(const std::string& text) {
  return text + std::string(k_box_inner - text.size(), ' ');
}

}  // namespace

void show_loading_screen(const ViewerState& state) {
  clear_screen();
  set_cursor(0, 0);
  write_standard_output(std::string(k_box_top_row, '\n'));

  const std::string rule(k_box_inner, k_horizontal);
  const std::string blank(k_box_inner, ' ');
  // The title line below is not padded, so its literal must itself be exactly 41 characters.
  const std::string lines[] = {
      box_line(k_top_left, rule, k_top_right),
      box_line(k_vertical, blank, k_vertical),
      box_line(k_vertical, " ZERANDOLIX command \"VOLMI\" Version 2.01 ", k_vertical),
      box_line(k_vertical, padded(std::string(15, ' ') + "Now loading !!"), k_vertical),
      box_line(k_vertical, blank, k_vertical),
      box_line(k_vertical, padded(" Any key: next page  Q: quit  ^S: pause"), k_vertical),
      box_line(k_vertical, blank, k_vertical),
      box_line(k_bottom_left, rule, k_bottom_right),
  };
  for (const std::string& line : lines) write_standard_output(line);

  set_cursor(k_status_row, 0);
  // Both texts are 73 characters with JUST A MOMENT ! at column 58, and no newline follows.
  write_standard_output(
      state.k2_open ? "JAN.1988                                                  JUST A MOMENT !"
                    : "DON'T OPEN K2FONT16.FNT !                                 JUST A MOMENT !");
}
