// The keys the interactive hosts keep for themselves while the viewer waits for one, as one table
// of bindings (key → action) that the terminal, window and web hosts share. The help screen, the
// key lines of --help and the man pages' key lists are made from it or checked against it.
// A new key is one row in key_bindings.cpp; a new action is one enumerator and one line of help.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.h"

namespace key_bindings {

// What a key does. `none`: nothing of the host's; the key is the viewer's.
enum class Action : std::uint8_t {
  none,
  back,     // the page before
  forward,  // the page after
  oldest,   // the oldest page kept
  live,     // the page the viewer waits at
  quit,     // the viewer's own quit, reached from any page
  help,     // the help screen over the page
  suspend,  // the terminal given back and volmi stopped, as by SIGTSTP
  // The reading tools: they never reach the viewer.
  first,            // the first page, or page NUMBER
  search_forward,   // a pattern, searched for from the page shown on
  search_backward,  // a pattern, searched for from the page shown back
  next_match,       // the last search again, the same way
  previous_match,   // the last search again, the other way
  count,            // a digit of a count for oldest, last, share or forward
  last,             // the last page of the text
  share,            // the first page at or after a share of the text
  mark,             // the page before the last jump or search
  where,            // where the page shown is, in words
  copy,             // the page's text to the clipboard
};

// The hosts a row is for.
enum Host : std::uint8_t { terminal = 1, window = 2, web = 4, all_hosts = 7 };

// What is pressed: a keystroke by its character, a keystroke without one (or one of the separate
// cursor block, character 0xE0) by its scan code, or something that is no PC key at all.
enum class Input : std::uint8_t { character, scan_code, wheel_down, wheel_up, ctrl_z };

struct Binding {
  Input input;
  std::uint8_t code;      // the character or the scan code; 0 for the other inputs
  std::string_view name;  // as the user reads it: "b", "PgUp", "wheel down"; empty: a row the
                          // help leaves out, named by a row before it ("0-9" for ten digits)
  Action action;
  std::uint8_t hosts = all_hosts;
};

// Every row, in the order the help lists the keys.
std::span<const Binding> bindings();

// The action of a keystroke in `host`: by its character where it has one, else by its scan code.
Action action_of(pc::BiosKey key, Host host);
// The action of an input that is no keystroke (the wheel, Ctrl-Z as a terminal sends it).
Action action_of(Input input, Host host);

// One line of help: the keys of an action in `host` ("b, PgUp, Backspace, Up, Left") and what
// the action does.
struct HelpLine {
  Action action;
  std::string keys;
  std::string_view text;
};
// The help of every action with a key in `host`, in the order of the table.
std::vector<HelpLine> help(Host host);

// The help as lines of at most `width` characters: the keys, then the text at column `indent`,
// carried over to further lines where it is longer; keys wider than the indent stand on a line
// of their own. Each line begins with `margin`.
std::vector<std::string> help_lines(Host host, std::string_view margin, std::size_t indent,
                                    std::size_t width);

// The lines of the help screen of `host`, at most 76 characters wide: a heading, then each
// action's keys with a few words, side by side. Eight lines for the keys of today, which a
// 640 × 200 page holds in a box.
std::vector<std::string> help_screen(Host host);

}  // namespace key_bindings
