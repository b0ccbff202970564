// SIGINT, SIGTERM and SIGHUP end volmi-window cleanly: the handler only records the signal, and
// the host, at its next hook, closes the window, shuts SDL down and ends as the signal would.
#pragma once

namespace window::signals {

// Installs the handlers. Until `set_holding(true)` there is nothing to give back, and a signal
// ends the process at once; so does a second signal before the first was acted on.
void install();
void set_holding(bool holding);
// The signal that came and waits to be acted on; 0 if none.
int pending();
// Ends the process as `signal` would: default action restored, the signal raised again.
[[noreturn]] void end_by(int signal);

}  // namespace window::signals
