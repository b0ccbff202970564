// The keys of volmi-shot's --keys and --during options, by name.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "pc/keys.h"

// A scripted keystroke: a BIOS key, or Ctrl-Break (which the BIOS does not buffer).
struct ScriptedKey {
  pc::BiosKey key = 0;
  bool ctrl_break = false;
};

// One key: a printable character other than a comma, a name (space enter esc tab backspace,
// ctrl-a … ctrl-z, alt-a … alt-z, f1 … f10, up down left right home end pgup pgdn ins del,
// ctrl-break), or 0x and four hex digits.
std::optional<ScriptedKey> parse_key(std::string_view text);
// A comma-separated list of keys; nullopt if any is malformed.
std::optional<std::vector<ScriptedKey>> parse_key_list(std::string_view text);
