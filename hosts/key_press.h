// Key presses of a window system (SDL's events, a browser's keydown) as PC keystrokes: one table
// for every host that gets keys as presses and text rather than as terminal bytes. Each host
// names its keys in these terms; what they type is decided here.
#pragma once

#include <string_view>
#include <vector>

#include "pc/keys.h"

namespace key_press {

// What a key typed on the emulated PC: a BIOS keystroke, or Ctrl-Break (which the BIOS does
// not buffer).
struct TypedKey {
  pc::BiosKey key = 0;
  bool ctrl_break = false;
  bool operator==(const TypedKey&) const = default;
};

// The keys that type no character of their own, plus Enter, Esc, Tab and Backspace. The keypad's
// keys with Num Lock off are the cursor keys they show.
enum class Key : unsigned char {
  other,  // a key that types its character through the text (or nothing)
  enter,
  escape,
  tab,
  backspace,
  pause,  // Pause/Break: Ctrl-Break, with Ctrl or without
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  home,
  up,
  page_up,
  left,
  right,
  end,
  down,
  page_down,
  insert,
  del,
};

struct Press {
  Key key = Key::other;
  // The letter a-z the key names: its character on Latin layouts, else its place on the US
  // keyboard, so that Ctrl and Alt with a letter work on any layout; 0 for none.
  char letter = 0;
  bool shift = false, ctrl = false;
  bool alt = false;  // the left Alt key; the right one is AltGr on many layouts, its text typed
};

struct Typed {
  std::vector<TypedKey> keys;
  // The press was a keystroke of its own, or held Ctrl or Alt: the text the window system gives
  // for it (Alt-Q's "q") is not typed a second time.
  bool drop_text = false;
};

// What a key press types by itself.
Typed typed_by(const Press& press);
// What a text typed types: the PC's keyboard types ASCII only, the bytes of other characters
// are passed over.
void type_text(std::string_view utf8, std::vector<TypedKey>& out);

}  // namespace key_press
