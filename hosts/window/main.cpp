// volmi-window: the viewer on the emulated PC, shown in an SDL window.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control/entry.h"
#include "hosts/host_start.h"
#include "hosts/printable.h"
#include "hosts/window/window_host.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
  pc::Settings pc_settings;
  host_options::StartAt start;
  std::vector<char*> viewer_argv =
      host_start::read_command_line("volmi-window", "a window", argc, argv, pc_settings, &start);
  const char* file = viewer_argv[1];

  window::HostSettings settings;
  // The title is UTF-8 for the window manager: a name's control bytes and bytes that are no
  // UTF-8 are shown escaped, as in every message.
  settings.title = std::string("volmi \xE2\x80\x94 ") + printable(file ? file : "");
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
  settings.reading = reading::session_settings(pc_settings, start, key_bindings::window);
  window::start_host(std::move(settings));

  // The window is the PC's console: what the viewer writes while a page is shown is drawn there.
  pc::power_on(pc_settings);
  run_viewer(static_cast<int>(viewer_argv.size() - 1), viewer_argv.data());
}
