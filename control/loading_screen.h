#pragma once

#include "control/viewer_state.h"

// The box in the middle of the screen and the status row shown while the glyphs load.
void show_loading_screen(const ViewerState& state);
