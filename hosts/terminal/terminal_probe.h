// Asks the terminal what it can show: one batch of queries, ended by DA1, which every terminal
// answers, so its reply marks the end of the answers. Inside a terminal multiplexer the batch
// leaves out what the multiplexer would misread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace terminal {

// A terminal multiplexer between volmi and the terminal: it answers the queries itself, and
// passes on only what it understands.
enum class Multiplexer { none, tmux, screen };

struct TerminalReport {
  bool answered = false;        // the DA1 reply came
  bool kitty_graphics = false;  // the kitty graphics query was answered OK
  bool sixel = false;           // DA1 lists feature 4
  std::string version;          // the XTVERSION text, "XTerm(379)", "tmux 3.3a"; empty if none
  int cell_width = 0, cell_height = 0;            // CSI 16t; 0 if not answered
  int text_width = 0, text_height = 0;            // CSI 14t; 0 if not answered
  int sixel_max_width = 0, sixel_max_height = 0;  // XTSMGRAPHICS; 0 if not answered
  Multiplexer multiplexer = Multiplexer::none;    // what answered, as identify_multiplexer tells

  // The xterm patch level from XTVERSION, 0 for another terminal.
  int xterm_patch() const;
};

// The queries: kitty graphics (unless `kitty_query` is false), XTVERSION, CSI 14t, CSI 16t,
// DA1. XTSMGRAPHICS (sixel geometry) follows in a second round, and only where DA1 lists sixel.
std::string probe_queries(bool kitty_query = true);

// The multiplexers the environment names: TMUX is set inside tmux, STY inside screen, and both
// set TERM to a name that begins with theirs (tmux's default is "screen", so with TMUX set that
// names tmux). Over ssh only TERM comes along; all of them are inherited by a terminal started
// from a shell inside one.
struct MultiplexerHints {
  bool tmux = false, screen = false;
  bool any() const { return tmux || screen; }
};
MultiplexerHints multiplexer_hints(const char* tmux, const char* sty, const char* term);

// Which multiplexer answered: tmux names itself in its XTVERSION reply ("tmux 3.3a"); screen
// 4 answers no XTVERSION, so a terminal that answers none and reports no sixel is taken for the
// multiplexer the hints name, screen before tmux (an old tmux may answer no XTVERSION
// either). A terminal that names itself otherwise is none, whatever the hints say.
Multiplexer identify_multiplexer(const TerminalReport& report, MultiplexerHints hints);

// Sorts what the terminal sends into replies and the bytes of keys typed meanwhile.
class ReplyReader {
 public:
  void feed(const char* bytes, std::size_t length);
  // Whether the DA1 reply, the last one, has come.
  bool finished() const { return report_.answered; }
  const TerminalReport& report() const { return report_; }
  // Bytes that were no reply, in the order they came; an unfinished sequence counts as typed.
  std::string typed() const { return typed_ + buffer_; }

 private:
  // Length of the reply at the start of buffer_, 0 if it is no reply, -1 if it may be unfinished.
  long reply_length() const;
  void take_reply(const std::string& reply);

  TerminalReport report_;
  std::string buffer_;
  std::string typed_;
};

struct ProbeResult {
  TerminalReport report;
  std::string typed;                     // key bytes that came during the probe
  std::chrono::microseconds elapsed{0};  // from the queries to the DA1 reply or the limit
  std::chrono::microseconds waited{0};   // of that, the time spent reading the replies
};

// A probe whose queries are out and whose replies are still on their way. Sent as early as
// can be and finished when the answers are first needed, it lets the terminal answer while
// the program starts.
struct SentProbe {
  std::chrono::steady_clock::time_point sent;
  MultiplexerHints hints;
};

// Writes the queries to `fd` (a terminal in raw mode). Where the hints name a multiplexer, the
// kitty query (an APC string, which tmux takes for the pane title and screen for its status
// line) is left out.
SentProbe send_probe(int fd, MultiplexerHints hints);
// Reads the replies until the DA1 reply, or until `limit` has passed since the queries went
// out. A second round, ended by DA1 too, asks what the answers call for: XTSMGRAPHICS of a
// terminal whose DA1 lists sixel, and the kitty query where the hints named a multiplexer and
// the answers show a terminal of its own after all.
ProbeResult finish_probe(int fd, const SentProbe& probe, std::chrono::milliseconds limit);

// Both at once.
ProbeResult probe_terminal(int fd, std::chrono::milliseconds limit, MultiplexerHints hints);
// The hints of this process's environment.
MultiplexerHints environment_hints();

// What decides the page's scale and placement and changes with the window: XTSMGRAPHICS (xterm
// reports its window's size there, within its limit) for a sixel terminal, CSI 14t and CSI 16t,
// then DA1.
std::string measure_queries(bool sixel);
// Asks them again on `fd` (in raw mode) and puts the answers in `report`'s sizes, 0 for those
// not answered; `report` stays as it was when DA1 does not come within `limit`. Returns the key
// bytes typed meanwhile.
std::string measure_again(int fd, std::chrono::milliseconds limit, TerminalReport& report);

}  // namespace terminal
