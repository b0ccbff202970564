#include "hosts/window/x11_faults.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

namespace window::x11 {
namespace {

// Xlib's handlers are the process's, not the display's, and libX11 is the one library that SDL
// loads too, so setting them here covers SDL's connection.
Window g_window = 0;
bool g_gone = false;
void (*g_lost)() = nullptr;
XErrorHandler g_previous_error_handler = nullptr;

// A window volmi-window refers to no longer exists: its own, or one SDL still names in the events
// that follow the window's end (a BadWindow on XTranslateCoordinates was seen there).
int on_error(Display* display, XErrorEvent* error) {
  const bool no_such_window = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (g_window != 0 && (error->resourceid == g_window || no_such_window)) {
    g_gone = true;
    return 0;
  }
  return g_previous_error_handler != nullptr ? g_previous_error_handler(display, error) : 0;
}

int on_io_error(Display*) {
  g_gone = true;
  if (g_lost != nullptr) g_lost();
  ::_exit(1);
}

}  // namespace

void watch(SDL_Window* window, void (*lost)()) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  g_window = info.info.x11.window;
  g_gone = false;
  g_lost = lost;
  const XErrorHandler previous = XSetErrorHandler(on_error);
  if (previous != on_error) g_previous_error_handler = previous;
  XSetIOErrorHandler(on_io_error);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void unwatch() {
  g_window = 0;
}

bool window_gone() {
  return g_gone;
}

bool is_destruction(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  return x.type == DestroyNotify && g_window != 0 && x.xdestroywindow.window == g_window;
}

}  // namespace window::x11
