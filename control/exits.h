// The only ways out of the viewer. Each sets the video mode of start again and puts the break
// keys back before anything is written; the process always ends with status 1.
#pragma once

#include <cstdint>

// Sets `mode` again and restores the break keys; the caller writes its message and ends.
void restore_display(std::uint16_t mode);
// restore_display, then the end of the process, writing nothing.
[[noreturn]] void quit_viewer(std::uint16_t mode);
// restore_display, then the usage line of a malformed option, then the end of the process.
[[noreturn]] void usage_exit(std::uint16_t mode);
// Ends the process after an error message has been written.
[[noreturn]] void end_process();
