// The terminal host's start: what main hands to the hooks of pc/host.h.
#pragma once

#include <optional>

#include "hosts/reading/reading_session.h"
#include "hosts/terminal/protocol_choice.h"

namespace terminal {

// Shows the emulated PC on the terminal `tty` (already handed to guard::install).
// `trace` as for TerminalSession (VOLMI_TRACE); `reading` for the reading tools at the waits.
void start_host(int tty, std::optional<Protocol> forced, const char* trace,
                reading::SessionSettings reading);

}  // namespace terminal
