#pragma once

#include <string>

#include "pc/screen.h"

// Writes `screen` as an 8-bit palette PNG: each pixel's value is its colour number, the palette
// the 16 EGA colours. False, with errno-style text in `error`, when the file cannot be written.
bool write_screen_png(const std::string& path, const pc::Screen& screen, std::string& error);
