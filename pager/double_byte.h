#pragma once

#include <cstdint>

#include "control/viewer_state.h"

// A lead byte has arrived: reads its trail byte from the text stream, fetches the glyph, starts a
// new line when it does not fit, draws it two columns wide and advances the column by two.
void show_double_byte(ViewerState& state, std::uint8_t lead);
