// The options of the command line: /e, /t, /m0, /m1, /f=path\ and the silent /i.
#pragma once

#include <string>

#include "control/viewer_state.h"

// The names under which the two font files are opened.
struct FontPaths {
  std::string k1 = "k1font16.fnt";
  std::string k2 = "k2font16.fnt";
};

// Reads one option argument. /e and /t switch the display at once; a malformed option ends the
// program through usage_exit.
void read_option(ViewerState& state, const char* argument, FontPaths& paths);
