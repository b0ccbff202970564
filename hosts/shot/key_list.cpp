/*
 * Turns the text of a key option into keystrokes. parse_key_list cuts the text at its commas and
 * hands each piece to parse_key, which tries the forms in turn: a single character, ctrl-break,
 * the name table, ctrl- and alt- with a letter, function keys, raw hex. A piece that fits none
 * gives nullopt, and that fails the whole list.
 */
#include "hosts/shot/key_list.h"

#include <array>
#include <charconv>

namespace {

struct NamedKey {
  std::string_view name;
  pc::BiosKey key;
};

constexpr std::array k_named_keys = {
    NamedKey{"space", pc::k_key_space},
    NamedKey{"enter", pc::k_key_enter},
    NamedKey{"esc", pc::k_key_esc},
    NamedKey{"tab", pc::k_key_tab},
    NamedKey{"backspace", pc::k_key_backspace},
    NamedKey{"up", pc::key_for_scan(pc::scan::up)},
    NamedKey{"down", pc::key_for_scan(pc::scan::down)},
    NamedKey{"left", pc::key_for_scan(pc::scan::left)},
    NamedKey{"right", pc::key_for_scan(pc::scan::right)},
    NamedKey{"home", pc::key_for_scan(pc::scan::home)},
    NamedKey{"end", pc::key_for_scan(pc::scan::end)},
    NamedKey{"pgup", pc::key_for_scan(pc::scan::page_up)},
    NamedKey{"pgdn", pc::key_for_scan(pc::scan::page_down)},
    NamedKey{"ins", pc::key_for_scan(pc::scan::insert)},
    NamedKey{"del", pc::key_for_scan(pc::scan::del)},
};

bool is_letter(char c) {
  return c >= 'a' && c <= 'z';
}

}  // namespace

std::optional<ScriptedKey> parse_key(std::string_view text) {
  if (text.size() == 1) {
    const auto c = static_cast<unsigned char>(text[0]);
    // A space lies below the range, so it has to be given by name.
    if (c <= 0x20 || c >= 0x7F || c == ',') return std::nullopt;
    return ScriptedKey{pc::key_for_ascii(c)};
  }
  if (text == "ctrl-break") return ScriptedKey{0, true};
  for (const NamedKey& k : k_named_keys)
    if (text == k.name) return ScriptedKey{k.key};
  if (text.size() == 6 && text.substr(0, 5) == "ctrl-" && is_letter(text[5]))
    return ScriptedKey{pc::key_for_ctrl_letter(text[5])};
  if (text.size() == 5 && text.substr(0, 4) == "alt-" && is_letter(text[4]))
    return ScriptedKey{pc::key_for_alt_letter(text[4])};
  if ((text.size() == 2 || text.size() == 3) && text[0] == 'f') {
    int n = 0;
    auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
    // from_chars stops at the first character that is no digit, so `end` must be the end of the
    // text. "f10" gives n = 10 and scan f1 + 9; "f01" would read as 1 and is refused by its
    // leading 0.
    if (ec == std::errc{} && end == text.data() + text.size() && n >= 1 && n <= 10 &&
        text[1] != '0')
      return ScriptedKey{pc::key_for_scan(static_cast<std::uint8_t>(pc::scan::f1 + n - 1))};
  }
  if (text.size() == 6 && text.substr(0, 2) == "0x") {
    std::uint16_t value = 0;
    auto [end, ec] = std::from_chars(text.data() + 2, text.data() + 6, value, 16);
    if (ec == std::errc{} && end == text.data() + 6) return ScriptedKey{value};
  }
  return std::nullopt;
}

std::optional<std::vector<ScriptedKey>> parse_key_list(std::string_view text) {
  std::vector<ScriptedKey> keys;
  // An empty text is an empty list; parse_key would refuse it as a malformed key.
  if (text.empty()) return keys;
  for (;;) {
    const std::size_t comma = text.find(',');
    // Without a further comma, substr with npos takes the rest. "q," leaves an empty last piece,
    // which parse_key refuses.
    auto key = parse_key(text.substr(0, comma));
    if (!key) return std::nullopt;
    keys.push_back(*key);
    if (comma == std::string_view::npos) return keys;
    text.remove_prefix(comma + 1);
  }
}
