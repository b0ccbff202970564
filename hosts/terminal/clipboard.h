// Copying text to the clipboard of the terminal's machine with OSC 52: it works over ssh and
// needs no X display. Seen under Xvfb: xterm 379 takes it with allowWindowOps: true and
// ignores it by default (its disallowedWindowOps lists SetSelection); kitty 0.26.5 takes it as
// it comes. tmux 3.3a passes it on, unwrapped, with `set -g set-clipboard on` (its
// default, external, drops what an application sends), but with an empty selection, so that
// xterm puts it in PRIMARY; `set -as terminal-overrides ',xterm*:Ms=\E]52;c%p1%.0s;%p2%s\7'`
// makes it the clipboard.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

// The most bytes of text one copy sends: 100,000 base64 characters. A page is far below it
// (24 lines of 80 columns, under 6 KB of UTF-8). xterm, kitty and tmux above took this much
// whole; the bound keeps a copy within sizes that were seen to arrive, rather than sending one
// that a terminal might cut short or drop.
constexpr std::size_t k_clipboard_most_bytes = 75'000;

// The bytes that put `text` (UTF-8) on the clipboard: ESC ] 52 ; c ; <base64> ST. None when the
// text is longer than k_clipboard_most_bytes.
std::optional<std::string> clipboard_copy(std::string_view text);

}  // namespace terminal
