// Every signal that ends a process from outside it (ending_signals: SIGINT, SIGTERM, SIGUSR1, the
// real-time signals and the rest) ends volmi-window cleanly: the handler only records the signal,
// and the host, at its next hook, closes the window, shuts SDL down and ends as the signal would.
#pragma once

#include <string>

namespace window::signals {

// Installs the handlers. Until `set_holding(true)` there is nothing to give back, and a signal
// ends the process at once; so does a second signal before the first was acted on.
void install();
void set_holding(bool holding);
// The signal that came and waits to be acted on; 0 if none.
int pending();
// Ends the process as `signal` would: default action restored, the signal raised again.
[[noreturn]] void end_by(int signal);

// While volmi-window connects to its display and opens the window, nothing is held: a signal
// ends it at once; and a display that has not answered within `seconds` ends it with `message`
// (at most 511 bytes) on standard error and status 1.
void begin_connecting(int seconds, const std::string& message);
void end_connecting();

}  // namespace window::signals
