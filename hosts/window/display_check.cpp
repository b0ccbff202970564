/*
 * Lists the drivers in a fixed order, parted by a comma; a null and an empty name count alike as
 * unset.
 */
#include "hosts/window/display_check.h"

namespace window {

std::string drivers_for(const char* display, const char* wayland_display) {
  std::string drivers;
  if (display != nullptr && *display != '\0') drivers = "x11";
  if (wayland_display != nullptr && *wayland_display != '\0')
    drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

}  // namespace window
