// SDL's key events as PC keystrokes, through the table of hosts/key_press.h. Pure functions of
// SDL's events: no window needed.
#pragma once

#include <SDL_events.h>

#include <vector>

#include "hosts/key_press.h"

namespace window {

using key_press::TypedKey;

// Turns key presses and text input into keystrokes. A printable character comes from the text
// input, where the window system has applied Shift, Caps Lock and the keyboard layout; a key
// press gives the keys without a character (cursor, function keys), Enter, Esc, Tab, Backspace,
// Ctrl and Alt with a letter, and Ctrl-Break (the Pause/Break key, with Ctrl or without).
class KeyMapper {
 public:
  // Adds what `event` types to `out`; events other than key presses and text type nothing.
  void feed(const SDL_Event& event, std::vector<TypedKey>& out);

 private:
  // The last key press asked that the text after it be dropped (see key_press::Typed).
  bool drop_text_ = false;
};

// A key press in the terms of the shared table.
key_press::Press press_of(const SDL_Keysym& keysym);

}  // namespace window
