// What volmi and volmi-window say about the font files when the viewer ended.
#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"

// The lines for standard error, each begun with `program`, once the text file opened: where a
// missing K1 font file was looked for and which command makes the font files; the system's
// reason when a font file was there and did not open; the file a font read or seek failed in;
// and a replacement of the font files that volmi-mkfont left unfinished beside them. Empty when
// none of these holds.
std::string font_files_reason(const std::string& program, const std::vector<pc::FileOpen>& opens);
