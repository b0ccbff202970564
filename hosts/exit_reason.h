// What volmi and volmi-window say after the viewer's own message when it ended: why, and what to
// do about it.
#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"

// The lines for standard error, each begun with `program` (empty when there is nothing to add),
// given the viewer's `arguments` after its name (FILE and its options) and the files it opened:
// an argument the viewer did not understand, a file that did not open and the system's reason,
// font files missing, short or left half replaced by volmi-mkfont, a text that could not be read.
std::string exit_reason(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<pc::FileOpen>& opens);
