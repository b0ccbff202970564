// Copying text to the clipboard of the terminal's machine with OSC 52: it works over ssh and
// needs no X display. xterm takes it where allowWindowOps allows it (or disallowedWindowOps does
// not list SetSelection), kitty and foot take it as they come, and tmux 3.3 passes it on to the
// terminal around it with `set -g set-clipboard on` (its default, external, drops the ones an
// application sends); it needs no wrapping in a tmux passthrough sequence.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

// The most bytes of text one copy sends: 100,000 base64 characters. A page is far below it
// (24 lines of 80 columns, under 6 KB of UTF-8); the bound keeps the sequence within what the
// terminals that take OSC 52 are known to read whole, rather than one that some of them would
// cut short or drop.
constexpr std::size_t k_clipboard_most_bytes = 75'000;

// The bytes that put `text` (UTF-8) on the clipboard: ESC ] 52 ; c ; <base64> ST. None when the
// text is longer than k_clipboard_most_bytes.
std::optional<std::string> clipboard_copy(std::string_view text);

}  // namespace terminal
