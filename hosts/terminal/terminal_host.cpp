// The hooks of pc/host.h for a terminal: frames at the points where a person looks, keys typed
// into the emulated keyboard, the viewer's streams on the real ones, the terminal given back.
// At a wait for a key the terminal can show the pages shown before (the page history).
#include "hosts/terminal/terminal_host.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hosts/frame_layer.h"
#include "hosts/host_start.h"
#include "hosts/key_bindings.h"
#include "hosts/line_end.h"
#include "hosts/paging_back.h"
#include "hosts/terminal/terminal_guard.h"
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
page_history::PagingBack g_paging{key_bindings::terminal};
std::optional<page_history::Page> g_earlier;  // the earlier page shown at this wait, if one is
bool g_stalled = false;  // the text went quiet: the mark says that volmi waits for it

frame_layer::FrameLayer g_frames;

// Ctrl-Z: given back and stopped as by the terminal's own stop key; `fg` draws the page again.
void suspend() {
  raise(SIGTSTP);
}

// A key typed while the viewer draws (or before its wait began): the wheel down is Space then,
// up and the other mouse events are dropped.
void type(const KeyEvent& key) {
  switch (key.kind) {
    case KeyEvent::Kind::ctrl_break:
      pc::press_ctrl_break();
      break;
    case KeyEvent::Kind::suspend:
      suspend();
      break;
    case KeyEvent::Kind::wheel_down:
      pc::type_key(pc::k_key_space);
      break;
    case KeyEvent::Kind::wheel_up:
      break;
    case KeyEvent::Kind::key:
      pc::type_key(key.key);  // a key typed into a full buffer is lost, as on the PC
      break;
  }
}

void type_keys() {
  for (const KeyEvent& key : g_keys) type(key);
  g_keys.clear();
}

// What the host puts over the page it shows now: the help screen, if asked for.
frame_layer::Layer layer() {
  frame_layer::Layer l;
  if (g_paging.help()) l.panel = key_bindings::help_screen(key_bindings::terminal);
  return l;
}

// The page the paging is at, the host's layer over it: the live `screen` or a kept one (held
// in g_earlier_screen, for the screen given out refers to it).
pc::Screen g_earlier_screen;
const pc::Screen& paged_screen(const pc::Screen& screen) {
  if (!g_earlier) return g_frames.compose(screen, layer());
  g_earlier_screen = g_earlier->screen();
  return g_frames.compose(g_earlier_screen, layer());
}

// Shows the page the paging is at, at once.
void show_paged(const pc::Screen& screen) {
  g_earlier = g_paging.shown();
  g_session->show_now(paged_screen(screen), g_paging.where());
}

page_history::PagingBack::Outcome press(const KeyEvent& key) {
  using key_bindings::Input;
  switch (key.kind) {
    case KeyEvent::Kind::ctrl_break:
      return g_paging.press(0, true);
    case KeyEvent::Kind::suspend:
      return g_paging.press(Input::ctrl_z);
    case KeyEvent::Kind::wheel_up:
      return g_paging.press(Input::wheel_up);
    case KeyEvent::Kind::wheel_down:
      return g_paging.press(Input::wheel_down);
    case KeyEvent::Kind::key:
      break;
  }
  return g_paging.press(key.key);
}

// Keys go through the host's own until one is the viewer's; the keys after it are typed as they
// come, as if typed while the viewer draws. True when a key went to the viewer.
bool take_paging_keys(const pc::Screen& screen) {
  bool handed = false, moved = false;
  // Taken out first: a stop in between reads no keys into the list being walked, but keep it
  // tidy all the same.
  std::vector<KeyEvent> keys;
  keys.swap(g_keys);
  for (const KeyEvent& key : keys) {
    if (handed) {
      type(key);
      continue;
    }
    const auto outcome = press(key);
    moved = moved || outcome.moved;
    if (outcome.suspend) {
      if (moved) show_paged(screen);
      moved = false;
      suspend();
    }
    if (outcome.to_viewer) {
      handed = true;
      if (moved) show_paged(screen);
      type(key);
    }
  }
  // The page the keys lead to, whole, however many came at once.
  if (!handed && moved) show_paged(screen);
  return handed;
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

void start_host(int tty, std::optional<Protocol> forced, const char* trace) {
  g_session = std::make_unique<TerminalSession>(tty, forced, trace);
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
  terminal::type_keys();
  terminal::explain_if_cannot_draw(screen);
  g_session->present_while_drawing(screen);
}

void wait_begins(const pc::Screen& screen) {
  terminal::end_stall();
  terminal::explain_if_cannot_draw(screen);
  // Keys typed by now answer this wait: the page is then shown only if a frame is due.
  g_session->read_keys(terminal::g_keys, true);
  terminal::type_keys();
  g_session->present_at_wait(screen, !pc::keyboard_buffer_empty());
  // A page that went by unseen (its key typed ahead) is not kept.
  if (g_session->shows(screen)) terminal::g_paging.keep(screen);
}

void wait_for_key(const pc::Screen& screen) {
  terminal::explain_if_cannot_draw(screen);
  if (!screen.graphics) {
    g_session->wait_for_keys(screen, terminal::g_keys);
    terminal::type_keys();
    return;
  }
  // Shown while the wait lasts, so kept, unless already.
  terminal::g_paging.keep(screen);
  terminal::g_paging.start_wait();
  terminal::g_earlier.reset();
  for (;;) {
    g_session->wait_for_keys(terminal::paged_screen(screen), terminal::g_keys);
    if (terminal::take_paging_keys(screen)) return;
  }
}

void text_stalled(const pc::Screen& screen, int fd) {
  terminal::explain_if_cannot_draw(screen);
  if (!terminal::g_stalled) {
    // What is drawn so far, with the mark, at once and whole: a person looks at it now.
    terminal::g_stalled = true;
    g_session->show_now(screen, "waiting for input");
  }
  g_session->wait_for_keys(screen, terminal::g_keys, fd);
  for (const terminal::KeyEvent& key : terminal::g_keys) {
    const auto character = static_cast<char>(key.key & 0xFF);
    const bool quit =
        key.kind != terminal::KeyEvent::Kind::ctrl_break && (character == 'q' || character == 'Q');
    if (quit) pc::quit_while_waiting();
    terminal::type(key);  // the viewer's, when it reads keys again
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
  g_session->finish_probe();
  terminal::guard::restore_for_exit();
  host_start::explain_exit("volmi");
  std::_Exit(status);
}

}  // namespace host
