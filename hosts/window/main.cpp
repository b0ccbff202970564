// volmi-window: the viewer on the emulated PC, shown in an SDL window.
#include <cstdio>
#include <cstdlib>

#include "control/entry.h"
#include "hosts/printable.h"
#include "hosts/window/window_host.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
  window::HostSettings settings;
  settings.title = std::string("volmi \xE2\x80\x94 ") + (argc > 1 ? argv[1] : "");
  if (const char* keys = std::getenv("VOLMI_WINDOW_KEYS")) {
    std::string error;
    auto script = window::parse_script(keys, error);
    if (!script) {
      std::fprintf(stderr, "volmi-window: VOLMI_WINDOW_KEYS: %s\n", printable(error).c_str());
      return 2;
    }
    settings.script = std::move(*script);
  }
  if (const char* dir = std::getenv("VOLMI_WINDOW_DUMP")) settings.dump_dir = dir;
  window::start_host(std::move(settings));

  // The window is the PC's console: what the viewer writes while a page is shown is drawn there.
  pc::power_on(pc::Settings{});
  run_viewer(argc, argv);
}
