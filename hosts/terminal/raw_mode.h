// The terminal modes volmi reads keys in.
#pragma once

#include <termios.h>

namespace terminal {

// `original` with every key delivered as bytes, one at a time, unseen and unchanged.
termios raw_mode(const termios& original);

// `original` as a line of text is typed in at a prompt: the terminal echoes it and edits it
// (the erase key takes off a whole UTF-8 character, so an input method's text can be typed and
// corrected), and a read returns the line once Enter (CR), Esc or Ctrl-C (the end-of-file
// character, which a read does not return) ends it. Signal keys stay off, and CR is not turned
// into a line feed: echoed, a line feed would move the cursor and could scroll the page away.
termios line_input_mode(const termios& original);

// Whether two sets of modes agree in everything tcsetattr sets.
bool same_modes(const termios& a, const termios& b);

}  // namespace terminal
