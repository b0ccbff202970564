// The hooks of pc/host.h for a terminal: frames at the points where a person looks, keys typed
// into the emulated keyboard, the viewer's streams on the real ones, the terminal given back.
// At a wait for a key the reading tools and the pages shown before have the keys first.
#include "hosts/terminal/terminal_host.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hosts/host_start.h"
#include "hosts/line_end.h"
#include "hosts/terminal/terminal_guard.h"
#include "hosts/terminal/terminal_reading.h"
#include "hosts/terminal/terminal_session.h"
#include "hosts/write_all.h"
#include "pc/bios.h"
#include "pc/host.h"
#include "pc/input_wait.h"
#include "pc/machine.h"

namespace terminal {
namespace {

std::unique_ptr<TerminalSession> g_session;
std::vector<KeyEvent> g_keys;
bool g_stalled = false;  // the text went quiet: the mark says that volmi waits for it

void type_keys() {
  for (const KeyEvent& key : g_keys) type_key_event(key);
  g_keys.clear();
}

// The text came again (or the viewer goes on without it): the next frame has no mark.
void end_stall() {
  if (!g_stalled) return;
  g_stalled = false;
  g_session->clear_mark();
}

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// A page is about to be looked at, but the terminal can show no image, or a multiplexer would
// not pass on the kind the user asked for: say so and end, before anything of a frame is sent.
void explain_if_cannot_draw(const pc::Screen& screen) {
  if (!screen.graphics) return;
  const Protocol protocol = g_session->drawing_protocol();
  const TerminalReport& report = g_session->probe().report;
  if (protocol != Protocol::none && passes(report, protocol)) return;
  g_session->leave_graphics();
  const std::string message = cannot_draw_message(report, has_display());
  write_all(2, message.data(), message.size());
  pc::dos_exit(1);
}

}  // namespace

void start_host(int tty, std::optional<Protocol> forced, const char* trace,
                reading::SessionSettings reading) {
  g_session = std::make_unique<TerminalSession>(tty, forced, trace);
  start_reading(*g_session, std::move(reading));
  // Before the viewer starts: its start-up and the first page's drawing hide the round trip.
  g_session->start_probe();
}

}  // namespace terminal

namespace host {

using terminal::g_session;

void before_mode_change(const pc::Screen& screen, std::uint8_t new_mode) {
  terminal::end_stall();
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
  terminal::end_stall();
  g_session->read_keys(terminal::g_keys);
  if (terminal::reading_polled(terminal::g_keys)) return;
  terminal::type_keys();
  terminal::explain_if_cannot_draw(screen);
  g_session->present_while_drawing(screen);
}

void wait_begins(const pc::Screen& screen) {
  terminal::end_stall();
  terminal::explain_if_cannot_draw(screen);
  // Keys typed by now answer this wait: the page is then shown only if a frame is due.
  g_session->read_keys(terminal::g_keys, true);
  if (terminal::reading_wait_begins(screen, terminal::g_keys)) return;
  terminal::type_keys();
  g_session->present_at_wait(screen, !pc::keyboard_buffer_empty());
}

void wait_for_key(const pc::Screen& screen) {
  terminal::explain_if_cannot_draw(screen);
  if (!screen.graphics) {
    g_session->wait_for_keys(screen, terminal::g_keys);
    terminal::type_keys();
    return;
  }
  terminal::reading_wait_for_key(screen, terminal::g_keys);
}

void text_stalled(const pc::Screen& screen, int fd) {
  terminal::explain_if_cannot_draw(screen);
  if (!terminal::g_stalled) {
    // What is drawn so far, with the mark, at once and whole: a person looks at it now.
    terminal::g_stalled = true;
    g_session->show_now(screen, "waiting for input");
  }
  g_session->wait_for_keys(screen, terminal::g_keys, fd);
  // While pages turn unseen, a key stops them.
  if (terminal::reading_polled(terminal::g_keys)) return;
  for (const terminal::KeyEvent& key : terminal::g_keys) {
    const auto character = static_cast<char>(key.key & 0xFF);
    const bool quit =
        key.kind != terminal::KeyEvent::Kind::ctrl_break && (character == 'q' || character == 'Q');
    if (quit) pc::quit_while_waiting();
    terminal::type_key_event(key);  // the viewer's, when it reads keys again
  }
  terminal::g_keys.clear();
}

void stream_output(pc::Stream stream, const char* bytes, std::size_t length, bool drawn) {
  if (drawn) return;  // the picture shows them
  const int fd = stream == pc::Stream::standard_error ? 2 : 1;
  write_all(fd, bytes, length);
  line_end::note_written(fd, bytes, length);
}

void exit_process(std::uint8_t status) {
  terminal::finish_reading();
  g_session->finish_probe();
  terminal::guard::restore_for_exit();
  host_start::explain_exit("volmi");
  std::_Exit(status);
}

}  // namespace host
