// A browser's keydown events as PC keystrokes, through the table of hosts/key_press.h.
#pragma once

#include <string_view>
#include <vector>

#include "hosts/key_press.h"

namespace web {

// KeyboardEvent's modifier state as the page hands it over.
enum Modifier : unsigned { k_shift = 1, k_ctrl = 2, k_alt = 4 };  // k_alt: Alt, not AltGraph

// What one keydown types: `key` and `code` are KeyboardEvent.key and .code. A printable
// character is the key's own `key` (Shift, Caps Lock and the layout applied), typed unless the
// press is a keystroke of its own or holds Ctrl or Alt.
std::vector<key_press::TypedKey> keystrokes_of(std::string_view key, std::string_view code,
                                               unsigned modifiers);

}  // namespace web
