// The hooks of pc/host.h for a terminal: frames at the points where a person looks, keys typed
// into the emulated keyboard, the viewer's streams on the real ones, the terminal given back.
#include "hosts/terminal/terminal_host.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "hosts/terminal/terminal_guard.h"
#include "hosts/terminal/terminal_session.h"
#include "hosts/write_all.h"
#include "pc/bios.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace terminal {
namespace {

std::unique_ptr<TerminalSession> g_session;
std::vector<KeyEvent> g_keys;

void type_keys() {
  for (const KeyEvent& key : g_keys) {
    if (key.kind == KeyEvent::Kind::ctrl_break) {
      pc::press_ctrl_break();
    } else {
      pc::type_key(key.key);  // a key typed into a full buffer is lost, as on the PC
    }
  }
  g_keys.clear();
}

// A page is about to be looked at, but the terminal can show no image: say so and end.
void explain_if_cannot_draw(const pc::Screen& screen) {
  if (!screen.graphics || g_session->drawing_protocol() != Protocol::none) return;
  g_session->leave_graphics();
  static constexpr char k_message[] =
      "volmi: this terminal shows neither kitty graphics nor sixel images; run volmi in kitty, "
      "xterm -ti vt340, mlterm or another terminal that does, or make PNG pages with volmi-shot\n";
  write_all(2, k_message, sizeof k_message - 1);
  pc::dos_exit(1);
}

}  // namespace

void start_host(int tty, std::optional<Protocol> forced, const char* trace) {
  g_session = std::make_unique<TerminalSession>(tty, forced, trace);
}

}  // namespace terminal

namespace host {

using terminal::g_session;

void before_mode_change(const pc::Screen& screen, std::uint8_t new_mode) {
  if (!screen.graphics || pc::is_graphics_mode(new_mode)) return;
  // Back to the start mode: the last picture is shown, then the terminal is given back so that
  // the viewer's closing messages print on the normal screen.
  if (terminal::guard::graphics()) g_session->present(screen);
  g_session->leave_graphics();
}

void after_mode_change(const pc::Screen& screen) {
  if (screen.graphics) g_session->drawing_starts();
}

void keyboard_polled(const pc::Screen& screen) {
  g_session->read_keys(terminal::g_keys);
  terminal::type_keys();
  terminal::explain_if_cannot_draw(screen);
  g_session->present_while_drawing(screen);
}

void wait_begins(const pc::Screen& screen) {
  terminal::explain_if_cannot_draw(screen);
  // Keys typed by now answer this wait: the page is then shown only if a frame is due.
  g_session->read_keys(terminal::g_keys, true);
  terminal::type_keys();
  g_session->present_at_wait(screen, !pc::keyboard_buffer_empty());
}

void wait_for_key(const pc::Screen& screen) {
  terminal::explain_if_cannot_draw(screen);
  g_session->wait_for_keys(screen, terminal::g_keys);
  terminal::type_keys();
}

void stream_output(pc::Stream stream, const char* bytes, std::size_t length, bool drawn) {
  if (drawn) return;  // the picture shows them
  write_all(stream == pc::Stream::standard_error ? 2 : 1, bytes, length);
}

void exit_process(std::uint8_t status) {
  terminal::guard::restore_for_exit();
  std::_Exit(status);
}

}  // namespace host
