// A line the viewer left open on a terminal is ended before the shell gets the terminal back,
// so that the prompt starts a line of its own. Into a file or a pipe nothing is added.
#pragma once

#include <cstddef>

namespace line_end {

// `bytes` went to `fd` (1 or 2).
void note_written(int fd, const char* bytes, std::size_t length);
// Ends the last line written to each terminal among standard output and standard error, once
// for a terminal that both streams share, unless it ended with a line feed.
void end_open_lines();
// Before a line of the program's own on `fd` (1 or 2) that is not a terminal: a line feed when
// the last bytes written into the same file, by either stream, left a line open.
void start_line(int fd);

}  // namespace line_end
