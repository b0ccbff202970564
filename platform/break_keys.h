// Keeps Ctrl-Break and Ctrl-C from ending the program.
#pragma once

#include "pc/bios.h"

// Saves the INT 1Bh vector, then points INT 1Bh and INT 23h at handlers that do nothing.
// Called exactly once, first of all.
void break_keys_off();
// Puts the saved INT 1Bh vector back; INT 23h keeps the do-nothing handler until the process
// ends, so a break during the last messages cannot end it either. May run more than once.
void break_keys_restore();
