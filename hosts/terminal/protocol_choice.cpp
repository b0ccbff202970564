#include "hosts/terminal/protocol_choice.h"

namespace terminal {

Protocol choose_protocol(const TerminalReport& report) {
  if (report.kitty_graphics) return Protocol::kitty;
  if (report.sixel) return Protocol::sixel;
  return Protocol::none;
}

std::optional<Protocol> protocol_override(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view v = value;
  for (const Protocol p : {Protocol::kitty, Protocol::sixel, Protocol::none}) {
    if (v == protocol_name(p)) return p;
  }
  return std::nullopt;
}

std::string_view protocol_name(Protocol protocol) {
  switch (protocol) {
    case Protocol::kitty:
      return "kitty";
    case Protocol::sixel:
      return "sixel";
    case Protocol::none:
      return "none";
  }
  return "none";
}

}  // namespace terminal
