/*
 * Fills a ViewerState from the command line and hands it to the pager. The mode of start is saved
 * before an option can switch the display, because the error exits pass it to restore_display.
 * Options, display mode and argument count are settled, in that order, before a file is opened. A
 * missing K2 font is only noted in k2_open.
 */
#include "control/entry.h"

#include "control/command_line.h"
#include "control/exits.h"
#include "control/loading_screen.h"
#include "control/viewer_state.h"
#include "fonts/kanji_store.h"
#include "pager/page_loop.h"
#include "pc/bios.h"
#include "platform/break_keys.h"
#include "platform/console.h"
#include "platform/video.h"

namespace {

constexpr char k_usage[] = "Usage:VOLMI filename [/e or t] [/m0 or m1 ] [/f=path\\]";
constexpr std::uint16_t k_default_mode = 6;
constexpr int k_most_arguments = 5;  // the program, the file and three options

[[noreturn]] void display_mode_error(const ViewerState& state) {
  restore_display(state.start_mode);
  write_standard_output("DISPLAY MODE ERROR !!\n");
  write_standard_output(k_usage);
  end_process();
}

[[noreturn]] void parameter_count_error(const ViewerState& state) {
  restore_display(state.start_mode);
  write_standard_error("Invalid number of parameters\n");
  write_standard_output(k_usage);
  end_process();
}

// Text rows are 16 pixels high: 24 take 384 of 400 lines, 12 take 192 of 200, and 21 take 336 of
// 350.
std::uint16_t rows_for_mode(const ViewerState& state, std::uint16_t mode) {
  switch (mode) {
    case 0x74:
      return 24;
    case 0x06:
      return 12;
    case 0x10:
      return 21;
    default:
      display_mode_error(state);
  }
}

}  // namespace

void run_viewer(int argc, char** argv) {
  ViewerState state;
  break_keys_off();
  state.start_mode = get_video_mode();
  FontPaths paths;

  for (int i = 2; i < argc; ++i) read_option(state, argv[i], paths);
  if (state.mode_option_seen == 0) set_video_mode(k_default_mode);
  // The mode is read back, since a switch can be refused: if /e works and /t does not, 0x10 stays
  // and gives 21 rows.
  state.rows_per_page = rows_for_mode(state, get_video_mode());
  // An argc of 5 passes and 6 fails. This must come before argv[1] is used, which is null when
  // argc is 1.
  if (argc <= 1 || argc > k_most_arguments) parameter_count_error(state);

  // All three opens come before any result is looked at.
  state.text_stream.file = pc::dos_open(argv[1]);
  state.k1_stream = pc::dos_open(paths.k1.c_str());
  state.k2_stream = pc::dos_open(paths.k2.c_str());
  if (state.text_stream.file == pc::k_no_file) {
    restore_display(state.start_mode);
    write_standard_error("FILE NOT FOUND");
    end_process();
  }
  if (state.k1_stream == pc::k_no_file) {
    restore_display(state.start_mode);
    write_standard_output("CAN NOT OPEN\tK1FONT16.FNT !");
    end_process();
  }
  state.k2_open = state.k2_stream != pc::k_no_file;

  allocate_font_buffers(state);
  show_loading_screen(state);
  load_resident_glyphs(state);
  run_pager(state);
}
