// Keys of the window system as PC keystrokes. Pure functions of SDL's events: no window needed.
#pragma once

#include <SDL_events.h>

#include <vector>

#include "pc/keys.h"

namespace window {

// What a key typed on the emulated PC: a BIOS keystroke, or Ctrl-Break (which the BIOS does
// not buffer).
struct TypedKey {
  pc::BiosKey key = 0;
  bool ctrl_break = false;
  bool operator==(const TypedKey&) const = default;
};

// Turns key presses and text input into keystrokes. A printable character comes from the text
// input, where the window system has applied Shift, Caps Lock and the keyboard layout; a key
// press gives the keys without a character (cursor, function keys), Enter, Esc, Tab, Backspace,
// Ctrl and Alt with a letter, and Ctrl-Break (the Pause/Break key, with Ctrl or without). The
// left Alt key is Alt; the right one is AltGr on many layouts, so its text is typed.
class KeyMapper {
 public:
  // Adds what `event` types to `out`; events other than key presses and text type nothing.
  void feed(const SDL_Event& event, std::vector<TypedKey>& out);

 private:
  void key_down(const SDL_Keysym& keysym, std::vector<TypedKey>& out);
  void text_input(const char* text, std::vector<TypedKey>& out);

  // The last key press was taken as a keystroke of its own, or held Ctrl or Alt: the text the
  // window system sends after it (Alt-Q's "q") is not typed a second time.
  bool drop_text_ = false;
};

}  // namespace window
