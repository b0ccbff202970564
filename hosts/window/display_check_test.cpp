// The drivers volmi-window asks SDL for: those of the displays the environment names, never the
// offscreen or dummy ones that show nothing.
#include "hosts/window/display_check.h"

#include <gtest/gtest.h>

namespace window {
namespace {

TEST(DisplayCheck, TheDriversOfTheDisplaysNamed) {
  const struct {
    const char *display, *wayland;
    const char* drivers;
  } cases[] = {
      {nullptr, nullptr, ""},
      {"", "", ""},
      {":0", nullptr, "x11"},
      {":0", "", "x11"},
      {nullptr, "wayland-0", "wayland"},
      {":1", "wayland-0", "x11,wayland"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drivers_for(c.display, c.wayland), c.drivers)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
  }
}

}  // namespace
}  // namespace window
