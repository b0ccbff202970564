// Hooks for the end-to-end tests, set by environment variables that only tests use:
//   VOLMI_WINDOW_KEYS="STEP STEP ...": each time the viewer waits for a key, the next step's
//     events are put in SDL's queue, as the window system would deliver them, and go through
//     the same handling as a person's keys. A step is a key, [ctrl+][alt+][shift+]KEY, where KEY
//     is one printable character or an SDL key name (Space, Return, PageDown, F1, Pause); or
//     "close", the window's close button; or "size=WxH", the window resized (no key).
//   VOLMI_WINDOW_DUMP=DIR: at each wait for a key the window's contents, borders included, go to
//     DIR/001.ppm, 002.ppm, ...; when the window closes, to DIR/last.ppm. Keys that the host keeps
//     for itself during a wait (paging back) are dumped after each step as DIR/002-1.ppm,
//     002-2.ppm, ... (the wait's number, then the step's). Each dump adds a line to DIR/titles.txt:
//     the file's name, a space, the window's title.
#pragma once

#include <SDL_events.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/window/frame_layout.h"
#include "hosts/window/window_session.h"

namespace window {

struct ScriptStep {
  std::vector<SDL_Event> events;  // a key press and its text, or a quit
  std::optional<Size> resize;
};

// The steps of VOLMI_WINDOW_KEYS; nullopt, with the reason in `error`, if one is malformed.
std::optional<std::vector<ScriptStep>> parse_script(std::string_view text, std::string& error);

// Writes `capture` as a binary PPM file.
bool write_ppm(const std::string& path, const Capture& capture);
// Adds `line` and a line feed to the file at `path`.
bool append_line(const std::string& path, const std::string& line);

}  // namespace window
