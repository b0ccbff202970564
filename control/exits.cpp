/*
 * Builds each ending from two steps, restore_display and end_process, with any message written
 * between them.
 */
#include "control/exits.h"

#include "pc/bios.h"
#include "platform/break_keys.h"
#include "platform/console.h"
#include "platform/video.h"

namespace {

constexpr std::uint8_t k_exit_status = 1;  // on every path, the normal end included

}  // namespace

void restore_display(std::uint16_t mode) {
  set_video_mode(mode);
  break_keys_restore();
}

void end_process() {
  pc::dos_exit(k_exit_status);
}

void quit_viewer(std::uint16_t mode) {
  restore_display(mode);
  end_process();
}

void usage_exit(std::uint16_t mode) {
  restore_display(mode);
  // Two spaces stand before [/f here, one in the usage text of entry.cpp; the start-up tests
  // compare both exactly.
  write_standard_output("Usage:VOLMI filename [/e or t] [/m0 or m1 ]  [/f=path\\]");
  end_process();
}
