// The page loop: reads the text a byte at a time, lays it out in glyph lines of 80 columns,
// prompts at every full page, and looks at the keyboard for Q and Ctrl-S at every line advance.
#pragma once

#include "control/viewer_state.h"

// Runs until the process ends; never returns.
[[noreturn]] void run_pager(ViewerState& state);

// Blanks the screen and writes the status line.
void begin_page(const ViewerState& state);
// The page prompt: "q" or "Q" ends the viewer, any other key returns.
void page_prompt(const ViewerState& state);
// Takes a waiting key, if any: Q ends the viewer, Ctrl-S pauses until another key.
void poll_keyboard(const ViewerState& state);
// Starts a new line, or a new page after the prompt when the page is full.
void wrap_line(ViewerState& state);
