// What volmi and volmi-window add when the viewer ends because its K1 font file is missing.
#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"

// When the text file opened and the K1 font file did not (so the viewer ended with its
// "CAN NOT OPEN" message), one line for standard error that says where `program` looked and
// which command makes the font files; empty otherwise.
std::string missing_font_hint(const std::string& program, const std::vector<pc::FileOpen>& opens);
