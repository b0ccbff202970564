/*
 * Picks the image protocol from a probe's report, or words the refusal when no image can be shown.
 * The automatic choice takes the first protocol that is both offered and able to get through the
 * multiplexer. It never looks at the user's override, which is parsed separately and left to the
 * caller to apply.
 */
#include "hosts/terminal/protocol_choice.h"

#include "hosts/printable.h"

namespace terminal {

Protocol choose_protocol(const TerminalReport& report) {
  // The order is the preference. Inside tmux with both offered, kitty fails passes() and the loop
  // goes on to sixel.
  for (const Protocol p : {Protocol::kitty, Protocol::sixel}) {
    const bool offered = p == Protocol::kitty ? report.kitty_graphics : report.sixel;
    if (offered && passes(report, p)) return p;
  }
  return Protocol::none;
}

bool passes(const TerminalReport& report, Protocol protocol) {
  switch (report.multiplexer) {
    case Multiplexer::none:
      return true;
    case Multiplexer::tmux:
      // choose_protocol has already checked report.sixel; a direct caller may not have.
      return protocol == Protocol::sixel && report.sixel;
    case Multiplexer::screen:
      return false;
  }
  return false;
}

std::optional<Protocol> protocol_override(const char* value) {
  // Must come first: a string_view built from a null pointer is undefined behaviour.
  if (value == nullptr) return std::nullopt;
  const std::string_view v = value;
  for (const Protocol p : {Protocol::kitty, Protocol::sixel, Protocol::none}) {
    // The match is exact, so "Kitty" or "" gives nullopt, while "none" gives Protocol::none.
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

std::string cannot_draw_message(const TerminalReport& report, bool has_display) {
  const std::string instead =
      has_display ? ", or use volmi-window" : ", or make PNG pages with volmi-shot";
  // The multiplexer is tested before `answered`, so a silent terminal inside tmux still gets the
  // advice to leave tmux.
  switch (report.multiplexer) {
    case Multiplexer::tmux: {
      const std::string name = report.version.empty() ? "tmux" : printable(report.version);
      return "volmi: " + name + " passes no images: run volmi outside tmux" + instead + "\n";
    }
    case Multiplexer::screen:
      return "volmi: screen passes no images: run volmi outside screen" + instead + "\n";
    case Multiplexer::none:
      break;
  }
  if (!report.answered) {
    return "volmi: the terminal did not answer within 100 ms; if it shows kitty graphics or "
           "sixel, say which with VOLMI_GRAPHICS=kitty or VOLMI_GRAPHICS=sixel" +
           instead + "\n";
  }
  return "volmi: this terminal shows neither kitty graphics nor sixel images; run volmi in "
         "kitty, xterm -ti vt340, mlterm or another terminal that does" +
         instead + "\n";
}

}  // namespace terminal
