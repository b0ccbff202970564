// The terminal modes volmi reads keys in.
#pragma once

#include <termios.h>

namespace terminal {

// `original` with every key delivered as bytes, one at a time, unseen and unchanged.
termios raw_mode(const termios& original);

// Whether two sets of modes agree in everything tcsetattr sets.
bool same_modes(const termios& a, const termios& b);

}  // namespace terminal
