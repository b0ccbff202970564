// The table of the host's keys: what each keystroke and input does in each host, and that the
// help, --help and the manuals list the same keys for the same actions.
#include "hosts/key_bindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "hosts/usage.h"

namespace key_bindings {
namespace {

using pc::bios_key;
using pc::key_for_scan;

TEST(KeyBindings, ActionsByCharacterElseByScanCode) {
  const struct {
    pc::BiosKey key;
    Action action;
  } cases[] = {
      {0x3062, Action::back},                   // b
      {0x0E08, Action::back},                   // Backspace
      {0x2308, Action::back},                   // Ctrl-H, the same character
      {key_for_scan(0x49), Action::back},       // PgUp
      {bios_key(0x49, 0xE0), Action::back},     // PgUp of the separate cursor block
      {key_for_scan(0x48), Action::back},       // Up
      {key_for_scan(0x4B), Action::back},       // Left
      {0x3920, Action::forward},                // Space
      {0x1C0D, Action::forward},                // Enter
      {0x2166, Action::forward},                // f
      {key_for_scan(0x51), Action::forward},    // PgDn
      {key_for_scan(0x50), Action::forward},    // Down
      {bios_key(0x4D, 0xE0), Action::forward},  // Right of the separate cursor block
      {0x1071, Action::quit},                   // q
      {0x1051, Action::quit},                   // Q
      {0x2368, Action::help},                   // h
      {key_for_scan(0x3B), Action::help},       // F1
      {0x2348, Action::none},                   // H
      {0x3042, Action::none},                   // B
      {0x3000, Action::none},                   // Alt-B: the scan code of b, no character
      {key_for_scan(0x10), Action::none},       // Alt-Q
      {key_for_scan(0x23), Action::none},       // Alt-H
      {key_for_scan(0x3C), Action::none},       // F2
      {0x1F13, Action::none},                   // Ctrl-S
      {0x2C1A, Action::none},                   // Ctrl-Z as a keystroke: the viewer's
      {0x011B, Action::none},                   // Esc
  };
  for (const auto& c : cases) {
    for (const Host host : {terminal, window, web}) {
      EXPECT_EQ(action_of(c.key, host), c.action) << std::hex << c.key << " in " << int(host);
    }
  }
}

// The jumps of the reading tools where a host has them; the browser's page pages through the kept
// pages with the same keys.
TEST(KeyBindings, FirstAndLastPageByHost) {
  const struct {
    pc::BiosKey key;
    Action reading, web_page;
  } cases[] = {
      {0x2267, Action::first, Action::oldest},              // g
      {key_for_scan(0x47), Action::first, Action::oldest},  // Home
      {0x2247, Action::last, Action::live},                 // G
      {key_for_scan(0x4F), Action::last, Action::live},     // End
      {0x352F, Action::search_forward, Action::none},       // /
      {0x353F, Action::search_backward, Action::none},      // ?
      {0x316E, Action::next_match, Action::none},           // n
      {0x314E, Action::previous_match, Action::none},       // N
      {0x0B30, Action::count, Action::none},                // 0
      {0x0A39, Action::count, Action::none},                // 9
      {bios_key(0x51, 0x33), Action::count, Action::none},  // keypad 3 with Num Lock: a digit
      {0x0625, Action::share, Action::none},                // %
      {0x2827, Action::mark, Action::none},                 // '
      {0x0D3D, Action::where, Action::none},                // =
      {0x1579, Action::copy, Action::none},                 // y
  };
  for (const auto& c : cases) {
    EXPECT_EQ(action_of(c.key, terminal), c.reading) << std::hex << c.key;
    EXPECT_EQ(action_of(c.key, window), c.reading) << std::hex << c.key;
    EXPECT_EQ(action_of(c.key, web), c.web_page) << std::hex << c.key;
  }
}

TEST(KeyBindings, InputsThatAreNoKeystrokeBelongToTheirHosts) {
  const struct {
    Input input;
    Host host;
    Action action;
  } cases[] = {
      {Input::wheel_down, terminal, Action::forward}, {Input::wheel_up, terminal, Action::back},
      {Input::wheel_down, window, Action::forward},   {Input::wheel_up, window, Action::back},
      {Input::ctrl_z, terminal, Action::suspend},     {Input::ctrl_z, window, Action::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(action_of(c.input, c.host), c.action) << int(c.input) << " in " << int(c.host);
  }
}

TEST(KeyBindings, HelpListsEveryKeyOfItsHostOnceUnderItsAction) {
  for (const Host host : {terminal, window, web}) {
    std::size_t keys = 0;
    const std::vector<HelpLine> lines = help(host);
    for (const HelpLine& line : lines) {
      EXPECT_FALSE(line.text.empty()) << line.keys;
      keys += static_cast<std::size_t>(std::count(line.keys.begin(), line.keys.end(), ',')) + 1;
      for (const HelpLine& other : lines) {
        if (&other != &line) {
          EXPECT_NE(other.action, line.action) << line.keys;
        }
      }
    }
    std::size_t rows = 0;
    for (const Binding& b : bindings()) rows += (b.hosts & host) != 0 && !b.name.empty();
    EXPECT_EQ(keys, rows) << int(host);
  }
  const std::vector<HelpLine> t = help(terminal);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0].keys, "b, PgUp, Backspace, Up, Left, wheel up");
  EXPECT_EQ(t.back().keys, "Ctrl-Z");
  for (const HelpLine& line : help(window)) EXPECT_NE(line.action, Action::suspend);
}

TEST(KeyBindings, HelpLinesKeepToTheirWidth) {
  std::size_t longest_keys = 0;
  for (const HelpLine& h : help(terminal)) longest_keys = std::max(longest_keys, h.keys.size());
  for (const std::size_t width : {40u, 60u, 78u}) {
    const std::vector<std::string> lines = help_lines(terminal, " ", 20, width);
    std::string all;
    for (const std::string& line : lines) {
      // Only a line of keys alone may be wider.
      EXPECT_LE(line.size(), std::max(width, 1 + longest_keys)) << line;
      all += line + " ";
    }
    // Every key and every word of every text is there.
    for (const HelpLine& h : help(terminal)) {
      EXPECT_NE(all.find(h.keys), std::string::npos) << h.keys;
      std::istringstream words{std::string(h.text)};
      for (std::string word; words >> word;) EXPECT_NE(all.find(word), std::string::npos) << word;
    }
  }
}

TEST(KeyBindings, TheHelpScreenFitsAPageOf640By200) {
  for (const Host host : {terminal, window}) {
    const std::vector<std::string> lines = help_screen(host);
    // 12 rows of 8 × 16 cells, two of them the box; 80 columns, four of them box and margin.
    EXPECT_LE(lines.size(), 10u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 76u) << line;
    for (const HelpLine& h : help(host)) {
      bool listed = false;
      for (const std::string& line : lines)
        listed = listed || line.find(h.keys + ": ") == 0 ||
                 line.find("   " + h.keys + ": ") != std::string::npos;
      EXPECT_TRUE(listed) << h.keys;
    }
  }
}

std::string read_file(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A roff line as it reads: font macros' arguments run together, quotes and escapes undone.
std::string flattened(const std::string& line) {
  std::string text = line;
  if (text.starts_with(".")) {
    const std::size_t space = text.find(' ');
    text = space == std::string::npos ? "" : text.substr(space + 1);
    std::string joined;
    bool quoted = false;
    for (const char c : text) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c != ' ' || quoted) {
        joined += c;
      }
    }
    text = joined;
  }
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == ' ')) {
      out += text[++i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// The first letter in either case, and no full stop at the end.
std::string sentence_body(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (text.ends_with(".")) text.pop_back();
  return text;
}

TEST(KeyBindings, TheManPageListsTheTerminalsKeysAsTheTableDoes) {
  const std::string man = read_file("docs/volmi.1");
  ASSERT_FALSE(man.empty());
  const std::size_t section = man.find(".SH HOST KEYS");
  ASSERT_NE(section, std::string::npos);
  std::istringstream in(man.substr(section, man.find(".SH ", section + 1) - section));
  std::vector<std::pair<std::string, std::string>> entries;  // keys, text
  std::string line, keys, text;
  while (std::getline(in, line)) {
    if (line != ".TP") continue;
    if (!std::getline(in, keys) || !std::getline(in, text)) break;
    entries.emplace_back(flattened(keys), sentence_body(flattened(text)));
  }
  const std::vector<HelpLine> table = help(terminal);
  ASSERT_EQ(entries.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(entries[i].first, table[i].keys);
    EXPECT_EQ(entries[i].second, table[i].text);
  }
}

TEST(KeyBindings, TheWindowsPageListsItsKeysAsTheTableDoes) {
  const std::string page = read_file("docs/window.md");
  ASSERT_FALSE(page.empty());
  for (const HelpLine& h : help(window)) {
    const std::string row = "| " + h.keys + " | " + std::string(h.text) + " |\n";
    EXPECT_NE(page.find(row), std::string::npos) << row;
  }
  const std::size_t first = page.find("| " + help(window).front().keys + " |");
  const std::size_t last = page.find("| " + help(window).back().keys + " |");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  // No other row between them: a key the table lacks would stand there.
  const std::string rows = page.substr(first, page.find('\n', last) - first);
  EXPECT_EQ(static_cast<std::size_t>(std::count(rows.begin(), rows.end(), '\n')) + 1,
            help(window).size());
}

TEST(KeyBindings, HelpOptionListsTheKeysOfItsHost) {
  for (const auto& [program, host] : {std::pair{"volmi", terminal}, {"volmi-window", window}}) {
    const std::string page = usage_page(program, "here", {});
    for (const std::string& line : help_lines(host, "  ", 23, 79)) {
      EXPECT_NE(page.find(line + "\n"), std::string::npos) << program << ": " << line;
    }
    EXPECT_EQ(page.find("Ctrl-Z") != std::string::npos, host == terminal) << program;
  }
}

}  // namespace
}  // namespace key_bindings
