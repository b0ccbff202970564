// Lines and pages: the new page, the page prompt, the new line and the keyboard look at each
// line advance. The page loop and the double-byte characters both build on these.
#pragma once

#include <cstdint>

#include "control/viewer_state.h"

constexpr std::uint16_t k_status_row = 24;  // the BIOS text row below the glyph lines

// Blanks the screen and writes the status line.
void begin_page(const ViewerState& state);
// The page prompt: "q" or "Q" ends the viewer, any other key returns.
void page_prompt(const ViewerState& state);
// Takes a waiting key, if any: Q ends the viewer, Ctrl-S pauses until another key.
void poll_keyboard(const ViewerState& state);
// Starts a new line, or a new page after the prompt when the page is full.
void wrap_line(ViewerState& state);
