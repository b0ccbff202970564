/*
 * Carries the text position from line to line and page to page. wrap_line steps down and polls the
 * keyboard or, on the last line, prompts and starts a fresh page; either way a Q hands start_mode
 * to quit_viewer.
 */
#include "pager/paging.h"

#include <string>

#include "control/exits.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace {

constexpr BiosKey k_key_q_shifted = 0x1051, k_key_q = 0x1071, k_key_ctrl_s = 0x1F13;
constexpr char k_rule = '\xCD';  // ═

const std::string& status_line() {
  static const std::string text = std::string(59, k_rule) + " VOLMI Version 2.01A";
  return text;
}

const std::string& prompt_text() {
  // At 38 characters it covers only the left part of the 79-character status line, so the version
  // text stays.
  static const std::string text = std::string(5, k_rule) + "< Any key to continue,Q to quit.>";
  return text;
}

}  // namespace

void begin_page(const ViewerState&) {
  clear_screen();
  set_cursor(k_status_row, 0);
  write_standard_output(status_line());
  set_cursor(0, 0);
}

void page_prompt(const ViewerState& state) {
  set_cursor(k_status_row, 0);
  write_standard_output(prompt_text());
  const std::uint16_t answer = wait_key();
  if (answer == 'q' || answer == 'Q') quit_viewer(state.start_mode);
}

void poll_keyboard(const ViewerState& state) {
  if (key_waiting() == 0) return;
  const BiosKey key = read_key_bios();
  if (key == k_key_q_shifted || key == k_key_q) quit_viewer(state.start_mode);
  if (key == k_key_ctrl_s) wait_key();  // the pause: the key that ends it is dropped
}

void wrap_line(ViewerState& state) {
  state.column = 0;
  if (state.line == state.rows_per_page - 1) {
    page_prompt(state);
    state.line = 0;
    begin_page(state);
  } else {
    ++state.line;
    poll_keyboard(state);
  }
}
