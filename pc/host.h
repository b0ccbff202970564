// What a host (a terminal, a window, PNG files) provides to the emulated PC. Each executable
// links exactly one implementation of these functions, so there is no virtual call here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/bios.h"
#include "pc/screen.h"

namespace host {

// The display is about to leave `screen` for another mode (`screen` still shows the old one).
void before_mode_change(const pc::Screen& screen, std::uint8_t new_mode);
// The display has switched; `screen` shows the new mode, blank.
void after_mode_change(const pc::Screen& screen);
// The viewer polled the keyboard (INT 16h 01h): the host may type keys (pc::type_key) and may
// present the screen, at most once per display frame.
void keyboard_polled(const pc::Screen& screen);
// A DOS character read begins: a person could look at the screen now.
void wait_begins(const pc::Screen& screen);
// The keyboard buffer is empty and the viewer waits: type at least one key (pc::type_key or
// pc::press_ctrl_break) before returning. A host that can never type another key ends the
// process instead.
void wait_for_key(const pc::Screen& screen);
// The viewer reads the text file, which has had nothing to read for a moment (a pipe that went
// quiet): the host may present the screen with a mark that it waits and take keys
// (pc::type_key) until `fd` has something to read, its end, or a key has come; DOS then looks at
// `fd` again, and calls this again while it stays quiet. A host with nothing to show or read
// meanwhile waits for `fd` alone.
void text_stalled(const pc::Screen& screen, int fd);
// Bytes that leave a standard stream of the viewer after text-mode translation. `drawn` tells
// whether the console also drew them on the graphics screen.
void stream_output(pc::Stream stream, const char* bytes, std::size_t length, bool drawn);
// The process ends with `status`: present what must be presented, give back what the host took.
[[noreturn]] void exit_process(std::uint8_t status);

}  // namespace host
