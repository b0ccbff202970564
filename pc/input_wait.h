// Waiting for a text that comes slowly: a pipe or a terminal may have nothing to read for a
// while, and the host keeps the screen and the keys alive meanwhile. The emulated DOS hands
// wait_readable to the text it opens (DecodedText).
#pragma once

namespace pc {

// Returns once `fd` has something to read, its end or an error. After k_quiet_ms of nothing the
// host is told, again each time it returns while nothing has come (host::text_stalled).
void wait_readable(int fd);

// A key that ends the program while it waits for its text (Q): as the viewer's quit key does,
// the display back in the mode of power-on, then the end of the process with status 1.
[[noreturn]] void quit_while_waiting();

}  // namespace pc
