// Which kind of image the terminal gets, from what it answered, and what to say when it can get
// none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/terminal/terminal_probe.h"

namespace terminal {

enum class Protocol { kitty, sixel, none };

// kitty graphics when the terminal answered the kitty query OK (smaller frames), else sixel when
// DA1 lists sixel graphics, else none; within what a multiplexer passes on.
Protocol choose_protocol(const TerminalReport& report);

// Whether images of `protocol` reach the terminal: tmux passes sixel where it lists sixel itself
// (3.4 and later, built with it) and no kitty graphics; screen passes neither. Without a
// multiplexer, whatever the user asks for is sent.
bool passes(const TerminalReport& report, Protocol protocol);

// The user's choice from VOLMI_GRAPHICS ("kitty", "sixel", "none"); nullopt when it is unset or
// names none of them.
std::optional<Protocol> protocol_override(const char* value);

std::string_view protocol_name(Protocol protocol);

// The one line that says why no page can be shown and what works instead: another terminal,
// outside the multiplexer, or naming the protocol of a terminal too slow to answer;
// volmi-window where there is a display to open it on (`has_display`), else volmi-shot.
std::string cannot_draw_message(const TerminalReport& report, bool has_display);

}  // namespace terminal
