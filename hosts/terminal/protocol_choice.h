// Which kind of image the terminal gets, from what it answered.
#pragma once

#include <optional>
#include <string_view>

#include "hosts/terminal/terminal_probe.h"

namespace terminal {

enum class Protocol { kitty, sixel, none };

// kitty graphics when the terminal answered the kitty query OK (smaller frames), else sixel when
// DA1 lists sixel graphics, else none.
Protocol choose_protocol(const TerminalReport& report);

// The user's choice from VOLMI_GRAPHICS ("kitty", "sixel", "none"); nullopt when it is unset or
// names none of them.
std::optional<Protocol> protocol_override(const char* value);

std::string_view protocol_name(Protocol protocol);

}  // namespace terminal
