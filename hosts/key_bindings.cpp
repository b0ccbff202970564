/*
 * Looks up what a keystroke or other input does in a host, and lays out the help from the same
 * rows. Both forms of action_of end in find, which walks k_bindings and takes the first row that
 * fits input, code and host. help gathers a host's rows into one line per action, with the words
 * of k_texts; help_lines wraps that text beside the keys, and help_screen packs keys and brief
 * words side by side. Both tables are constant, so calls may come in any order.
 */
#include "hosts/key_bindings.h"

#include <array>

namespace key_bindings {
namespace {

constexpr Binding character(char c, std::string_view name, Action action,
                            std::uint8_t hosts = all_hosts) {
  return Binding{Input::character, static_cast<std::uint8_t>(c), name, action, hosts};
}
constexpr Binding scan_code(std::uint8_t code, std::string_view name, Action action,
                            std::uint8_t hosts = all_hosts) {
  return Binding{Input::scan_code, code, name, action, hosts};
}
// The code 0 is what action_of(Input, Host) looks for, so these rows match by their input alone.
constexpr Binding other(Input input, std::string_view name, Action action,
                        std::uint8_t hosts = all_hosts) {
  return Binding{input, 0, name, action, hosts};
}

// The hosts with the reading tools (search, counts, copy); the browser page has none.
constexpr std::uint8_t k_reading_hosts = terminal | window;

// Down, Right and PgDn go forward and Up, Left and PgUp back, as Space and b do: keys that would
// otherwise reach the viewer as a bare 0 and turn the page whichever way they point.
constexpr std::array k_bindings = {
    character('b', "b", Action::back),
    scan_code(pc::scan::page_up, "PgUp", Action::back),
    character(0x08, "Backspace", Action::back),
    scan_code(pc::scan::up, "Up", Action::back),
    scan_code(pc::scan::left, "Left", Action::back),
    other(Input::wheel_up, "wheel up", Action::back, terminal | window),
    character(' ', "Space", Action::forward),
    scan_code(pc::scan::page_down, "PgDn", Action::forward),
    character(0x0D, "Enter", Action::forward),
    character('f', "f", Action::forward),
    scan_code(pc::scan::down, "Down", Action::forward),
    scan_code(pc::scan::right, "Right", Action::forward),
    other(Input::wheel_down, "wheel down", Action::forward, terminal | window),
    character('g', "g", Action::first, k_reading_hosts),
    scan_code(pc::scan::home, "Home", Action::first, k_reading_hosts),
    character('g', "g", Action::oldest, web),
    scan_code(pc::scan::home, "Home", Action::oldest, web),
    character('G', "G", Action::last, k_reading_hosts),
    scan_code(pc::scan::end, "End", Action::last, k_reading_hosts),
    character('G', "G", Action::live, web),
    scan_code(pc::scan::end, "End", Action::live, web),
    character('/', "/", Action::search_forward, k_reading_hosts),
    character('?', "?", Action::search_backward, k_reading_hosts),
    character('n', "n", Action::next_match, k_reading_hosts),
    character('N', "N", Action::previous_match, k_reading_hosts),
    character('0', "0", Action::count, k_reading_hosts),
    character('1', "1", Action::count, k_reading_hosts),
    character('2', "2", Action::count, k_reading_hosts),
    character('3', "3", Action::count, k_reading_hosts),
    character('4', "4", Action::count, k_reading_hosts),
    character('5', "5", Action::count, k_reading_hosts),
    character('6', "6", Action::count, k_reading_hosts),
    character('7', "7", Action::count, k_reading_hosts),
    character('8', "8", Action::count, k_reading_hosts),
    character('9', "9", Action::count, k_reading_hosts),
    character('%', "%", Action::share, k_reading_hosts),
    character('\'', "''", Action::mark, k_reading_hosts),
    character('=', "=", Action::where, k_reading_hosts),
    character('y', "y", Action::copy, k_reading_hosts),
    character('q', "q", Action::quit),
    character('Q', "Q", Action::quit),
    character('h', "h", Action::help),
    scan_code(pc::scan::f1, "F1", Action::help),
    other(Input::ctrl_z, "Ctrl-Z", Action::suspend, terminal),
};

// Looked up by action, so the order of these rows has no effect. An action bound in k_bindings
// needs a row here, or its help has keys and no words.
struct ActionText {
  Action action;
  std::string_view text;
  std::string_view brief;  // for the help screen, which a 640 × 200 page must hold
};

// What each action does, as the help says it; the order of the help is the table's.
constexpr std::array k_texts = {
    ActionText{Action::back, "the page before (of the last 10000 shown)", "the page before"},
    ActionText{Action::forward, "the page after, up to the page the viewer waits at",
               "the page after"},
    ActionText{Action::first, "the first page; after a NUMBER (as with Enter), page NUMBER",
               "the first page"},
    ActionText{Action::oldest, "on an earlier page: the oldest kept", "the oldest"},
    ActionText{Action::live, "on an earlier page: the page the viewer waits at", "the live page"},
    ActionText{Action::last,
               "the last page of the text (the pages on the way turn unseen; a key stops them); "
               "after a NUMBER, page NUMBER",
               "the last page"},
    ActionText{Action::search_forward,
               "find a pattern from the page shown on (Enter ends it, Esc cancels); small letters "
               "match either case unless it has a capital",
               "find"},
    ActionText{Action::search_backward, "find a pattern back from the page shown", "find back"},
    ActionText{Action::next_match, "the next match, the same way", "next match"},
    ActionText{Action::previous_match, "the next match, the other way", "match back"},
    ActionText{Action::count, "a NUMBER for g, G, % and Enter", "NUMBER for g G % Enter"},
    ActionText{Action::share,
               "after a NUMBER: the first page at or after that share (%) of the text", "NUMBER %"},
    ActionText{
        Action::mark,
        "back to the page before the last jump or search (at first: where you stopped last time)",
        "back before the jump"},
    ActionText{Action::where, "the file, the page and the share read", "where"},
    ActionText{Action::copy, "copy the page's text (after a search, the matched line)",
               "copy the text"},
    ActionText{Action::quit, "quit, from any page", "quit"},
    ActionText{Action::help, "this help; any key returns to the page", "this help"},
    ActionText{Action::suspend, "stop and give the terminal back; fg resumes", "stop"},
};

std::string_view brief_of(Action action) {
  for (const ActionText& t : k_texts) {
    if (t.action == action) return t.brief;
  }
  return {};
}

std::string_view text_of(Action action) {
  for (const ActionText& t : k_texts) {
    if (t.action == action) return t.text;
  }
  return {};
}

// The first fitting row wins, so rows that share a key need separate hosts. For `g` in web (4),
// the row for the reading hosts (1 | 2 = 3) is passed over as 3 & 4 is 0, and the later one gives
// oldest.
Action find(Input input, std::uint8_t code, Host host) {
  for (const Binding& b : k_bindings) {
    if (b.input == input && b.code == code && (b.hosts & host) != 0) return b.action;
  }
  return Action::none;
}

// Splits `text` into pieces of at most `width` characters at spaces.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // After the last word the rest must be set empty by hand: npos + 1 wraps to 0, and substr(0)
    // would give the same text again without end.
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    // The 1 is the space between. At width 10, "the page" (8) and "before" (6) would make 15, so
    // "before" starts a new line. A word longer than the width is not cut but gets a line to
    // itself, and the test for an empty line keeps a blank one from going before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::span<const Binding> bindings() {
  return k_bindings;
}

Action action_of(pc::BiosKey key, Host host) {
  // The low byte is the character and the high byte the scan code: 0x3062 is looked up as the
  // character 0x62, `b`, while 0x3000 has no character and is looked up as scan code 0x30, which
  // no row has.
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  // 0xE0 is the character of the enhanced keyboard's separate cursor keys.
  if (character == 0 || character == 0xE0) {
    return find(Input::scan_code, static_cast<std::uint8_t>(key >> 8), host);
  }
  return find(Input::character, character, host);
}

Action action_of(Input input, Host host) {
  return find(input, 0, host);
}

// An action takes its place from its first row for the host, and later rows only add their names,
// wherever they stand in the table. Rows without a name still work as keys.
std::vector<HelpLine> help(Host host) {
  std::vector<HelpLine> lines;
  for (const Binding& b : k_bindings) {
    if ((b.hosts & host) == 0 || b.name.empty()) continue;
    // Points into `lines`, where a later emplace_back may move the elements, so it is looked up
    // afresh for each row and not kept.
    HelpLine* line = nullptr;
    for (HelpLine& l : lines) {
      if (l.action == b.action) line = &l;
    }
    if (line == nullptr) line = &lines.emplace_back(HelpLine{b.action, {}, text_of(b.action)});
    if (!line->keys.empty()) line->keys += ", ";
    line->keys += b.name;
  }
  return lines;
}

std::vector<std::string> help_lines(Host host, std::string_view margin, std::size_t indent,
                                    std::size_t width) {
  std::vector<std::string> out;
  // The sizes are unsigned, so a width below the indent would wrap to a huge number; 1 puts each
  // word on its own line instead.
  const std::size_t text_width = width > indent ? width - indent : 1;
  for (const HelpLine& h : help(host)) {
    std::string first = std::string(margin) + h.keys;
    const std::vector<std::string> text = wrap(h.text, text_width);
    // At least two spaces must part keys and text. With indent 23 and a margin of two, keys of up
    // to 19 characters share the line with their text; the terminal's 38 for back stand alone
    // above it.
    if (first.size() + 2 > indent) {
      out.push_back(first);
      first.clear();
    }
    for (const std::string& piece : text) {
      // Only pads, never cuts: what is left in `first` is at least two short of the indent. From
      // the second piece on it is empty, so the line starts with spaces alone.
      first.resize(indent, ' ');
      out.push_back(first + piece);
      first.clear();
    }
  }
  return out;
}

std::vector<std::string> help_screen(Host host) {
  constexpr std::size_t k_width = 76;
  std::vector<std::string> lines = {
      "Keys at a wait (on the live page forward and quit are the viewer's)"};
  // Each action's keys and brief words, as many side by side as a line holds.
  std::string line;
  for (const HelpLine& h : help(host)) {
    const std::string item = h.keys + ": " + std::string(brief_of(h.action));
    // The 3 is the gap between items. In the terminal the item for back has 55 characters and the
    // one for forward 62; 55 + 3 + 62 is over 76, so forward starts a new line. An item is never
    // split, so keys and brief words together must fit the width.
    if (!line.empty() && line.size() + 3 + item.size() > k_width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += "   ";
    line += item;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace key_bindings
