// Which of SDL's video drivers volmi-window asks for. Left to itself, SDL falls back to its
// offscreen driver when no display answers, and a window there waits for keys nobody can type.
#pragma once

#include <string>

namespace window {

// The drivers for the displays the environment names, as a list for SDL_VIDEODRIVER: X11 first
// (SDL's own preference where both are there, as under Xwayland), then Wayland; "" when neither
// DISPLAY nor WAYLAND_DISPLAY is set. Used only when SDL_VIDEODRIVER is not set.
std::string drivers_for(const char* display, const char* wayland_display);

}  // namespace window
