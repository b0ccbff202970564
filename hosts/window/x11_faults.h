// The window on an X11 display can go away under SDL: another client destroys it (xdotool
// windowclose), or the connection breaks (xkill, the server ends). Xlib's own handlers would then
// print an X error and exit from inside SDL; these take their place for volmi-window.
#pragma once

#include <SDL.h>

namespace window::x11 {

// When `window` is on X11: errors about it, or about any window that no longer exists, no longer
// end the process but mark it gone, and a broken connection calls `lost`, which must not return.
// Other errors are handled as before.
// Does nothing for other video drivers.
void watch(SDL_Window* window, void (*lost)());
// The watched window is closed by volmi itself.
void unwatch();
// Whether an X error said that the watched window is no more.
bool window_gone();
// Whether `event` (a window-system event, SDL_SYSWMEVENT) tells that the watched window was
// destroyed.
bool is_destruction(const SDL_Event& event);

}  // namespace window::x11
