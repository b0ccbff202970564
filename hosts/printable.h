// Text from outside the program (a path, a font's own names) made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

// `text` with every byte that could act on a terminal written as \xNN: the C0 controls, DEL,
// the C1 controls (U+0080-U+009F, which some terminals obey) and bytes that are not part of a
// well-formed UTF-8 character. Printable ASCII and other UTF-8 characters stand as they are.
std::string printable(std::string_view text);
