/*
 * Lets the host run while text is slow to come, and ends the program from such a wait.
 */
#include "pc/input_wait.h"

#include "pc/bios.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/state.h"
#include "pc/text_decoding.h"

namespace pc {

void wait_readable(int fd) {
  if (readable_within(fd, k_quiet_ms)) return;
  // The later checks do not wait, so any pause comes from the host.
  do host::text_stalled(screen(), fd);
  while (!readable_within(fd, 0));
}

void quit_while_waiting() {
  constexpr std::uint8_t k_quit_status = 1;
  Registers set_mode;
  set_mode.ax = detail::machine().video.start_mode;  // AH 00h: set mode
  int10h(set_mode);
  dos_exit(k_quit_status);
}

}  // namespace pc
