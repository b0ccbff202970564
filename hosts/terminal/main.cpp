// volmi: the viewer on the emulated PC, shown in the terminal it was started from.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control/entry.h"
#include "hosts/host_start.h"
#include "hosts/reading/reading_session.h"
#include "hosts/terminal/protocol_choice.h"
#include "hosts/terminal/terminal_guard.h"
#include "hosts/terminal/terminal_host.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
  pc::Settings settings;
  host_options::StartAt start;
  std::vector<char*> viewer_argv =
      host_start::read_command_line("volmi", "this terminal", argc, argv, settings, &start);

  // The pages and the keys use the controlling terminal, whatever the standard streams are.
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios original{};
  if (tty < 0 || ::tcgetattr(tty, &original) != 0) {
    // What the viewer would have said first: the text is not there either.
    std::fputs(host_start::text_file_problem("volmi").c_str(), stderr);
    std::fputs(
        "volmi: no terminal to show the pages on (volmi runs in a terminal; volmi-shot writes "
        "the pages as PNG files without one)\n",
        stderr);
    return 1;
  }
  terminal::guard::install(tty, original);
  terminal::start_host(tty, terminal::protocol_override(std::getenv("VOLMI_GRAPHICS")),
                       std::getenv("VOLMI_TRACE"),
                       reading::session_settings(settings, start, key_bindings::terminal));

  // A redirected stream gets the viewer's texts; the terminal still shows the pages.
  settings.standard_output_is_console = ::isatty(1) == 1;
  settings.standard_error_is_console = ::isatty(2) == 1;
  pc::power_on(settings);
  run_viewer(static_cast<int>(viewer_argv.size() - 1), viewer_argv.data());
}
