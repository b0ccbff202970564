// The page loop: reads the text a byte at a time, lays it out in glyph lines of 80 columns,
// prompts at every full page, and looks at the keyboard for Q and Ctrl-S at every line advance.
#pragma once

#include "control/viewer_state.h"

// Runs until the process ends; never returns.
[[noreturn]] void run_pager(ViewerState& state);
