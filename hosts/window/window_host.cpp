// The hooks of pc/host.h for an SDL window: the window opens when a graphics page is first to be
// shown and closes on the way back to the start mode, keys come from SDL's events, and the
// viewer's streams go to the real ones whenever the window does not show them. At a wait for a
// key the window can show the pages shown before (the page history), which the title tells.
#include "hosts/window/window_host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "hosts/frame_layer.h"
#include "hosts/host_start.h"
#include "hosts/key_bindings.h"
#include "hosts/line_end.h"
#include "hosts/paging_back.h"
#include "hosts/printable.h"
#include "hosts/window/key_map.h"
#include "hosts/window/signals.h"
#include "hosts/window/window_session.h"
#include "hosts/window/x11_faults.h"
#include "hosts/write_all.h"
#include "pc/bios.h"
#include "pc/host.h"
#include "pc/input_wait.h"
#include "pc/machine.h"
#include "pc/text_decoding.h"

namespace window {
namespace {

using Clock = std::chrono::steady_clock;
// While the viewer is busy: at most one upload a display frame, events looked at this often.
constexpr std::chrono::milliseconds k_frame_interval{16};
constexpr std::chrono::milliseconds k_event_interval{2};
// A wait for events wakes this often to see whether a signal came.
constexpr int k_wait_slice_ms = 100;
// While the text is quiet, events are waited for this long before the text is looked at again.
constexpr int k_stall_slice_ms = 20;
// A display that has not let the window open by then is taken as one that never will.
constexpr int k_connect_seconds = 5;

std::string no_window(const std::string& reason) {
  return "volmi-window: cannot open a window: " + reason +
         "; volmi runs in a terminal, volmi-shot writes PNG pages\n";
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return printable(value != nullptr ? value : "");
}

struct Host {
  HostSettings settings;
  std::deque<ScriptStep> script;
  WindowSession session;
  KeyMapper mapper;
  page_history::PagingBack paging{key_bindings::window};
  frame_layer::FrameLayer frames;  // the help screen over the page
  int waits = 0;
  int steps = 0;         // host keys acted on during the current wait, for the dumps
  bool stalled = false;  // the text went quiet: the title says that volmi waits for it
  Clock::time_point last_show{}, last_events{};
};
// Never destroyed: the process ends with _Exit, also from inside Xlib when the display has gone,
// and SDL must not be called then.
Host* g_host = nullptr;

void give_back() {
  g_host->session.end();
  signals::set_holding(false);
}

void act_on_signal() {
  if (const int signal = signals::pending()) {
    give_back();
    signals::end_by(signal);
  }
}

// The window, or the connection to its display, went away under SDL: volmi ends as when the
// window is closed, without calling SDL again.
[[noreturn]] void window_lost() {
  g_host->session.abandon();
  signals::set_holding(false);
  pc::dos_exit(1);
}

// The window for `screen`, opened (or fitted to a new mode) when needed. Without a window
// volmi-window cannot show anything, so it says why and ends.
void need_window(const pc::Screen& screen) {
  WindowSession& session = g_host->session;
  if (session.is_open() && session.frame() == frame_size(screen)) return;
  signals::set_holding(true);
  std::string error;
  const bool connecting = !session.is_open();
  if (connecting) {
    signals::begin_connecting(
        k_connect_seconds,
        no_window("the display did not answer within " + std::to_string(k_connect_seconds) +
                  " s (DISPLAY=" + environment("DISPLAY") +
                  ", WAYLAND_DISPLAY=" + environment("WAYLAND_DISPLAY") + ")"));
  }
  const bool opened = session.open(screen, g_host->settings.title, window_lost, error);
  if (connecting) signals::end_connecting();
  if (opened) return;
  give_back();
  const std::string message = no_window(printable(error));
  write_all(2, message.data(), message.size());
  pc::dos_exit(1);
}

void check_window() {
  if (g_host->session.gone()) window_lost();
}

void show(const pc::Screen& screen, const std::string& dump_name = "") {
  Host& h = *g_host;
  h.last_show = Clock::now();
  if (dump_name.empty() || h.settings.dump_dir.empty()) {
    h.session.show(screen);
    check_window();
    return;
  }
  Capture capture;
  h.session.show(screen, &capture);
  check_window();
  const std::string path = h.settings.dump_dir + "/" + dump_name;
  if (!write_ppm(path, capture) ||
      !append_line(h.settings.dump_dir + "/titles.txt", dump_name + " " + h.session.title())) {
    const std::string message = "volmi-window: cannot write " + printable(path) + "\n";
    write_all(2, message.data(), message.size());
  }
}

// The window's close button: volmi ends as the viewer's own exits do.
[[noreturn]] void closed_by_user() {
  give_back();
  pc::dos_exit(1);
}

// A key from the window, or a notch of the mouse wheel (which no PC key is).
struct Input {
  TypedKey key;
  std::optional<key_bindings::Input> wheel;
};

void handle(const SDL_Event& event, std::vector<Input>& inputs) {
  switch (event.type) {
    case SDL_QUIT:
      closed_by_user();
    case SDL_SYSWMEVENT:
      if (x11::is_destruction(event)) window_lost();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_by_user();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        g_host->session.hold_minimum_size(Size{event.window.data1, event.window.data2});
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        g_host->session.redraw();
      }
      break;
    case SDL_MOUSEWHEEL: {
      // One input a notch; a flipped wheel (natural scrolling) counts the other way.
      const int notches =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      for (int i = 0; i < std::min(std::abs(notches), 8); ++i) {
        inputs.push_back(Input{
            {}, notches > 0 ? key_bindings::Input::wheel_up : key_bindings::Input::wheel_down});
      }
      break;
    }
    default: {
      std::vector<TypedKey> keys;
      g_host->mapper.feed(event, keys);
      for (const TypedKey& key : keys) inputs.push_back(Input{key, std::nullopt});
      break;
    }
  }
}

void take_events(std::vector<Input>& inputs) {
  g_host->last_events = Clock::now();
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) handle(event, inputs);
  check_window();
}

// A key typed while the viewer draws: the wheel down is Space then, up is dropped.
void type(const Input& input) {
  if (input.wheel) {
    if (*input.wheel == key_bindings::Input::wheel_down) pc::type_key(pc::k_key_space);
    return;
  }
  const TypedKey& key = input.key;
  if (key.ctrl_break) {
    pc::press_ctrl_break();
  } else {
    pc::type_key(key.key);  // a key typed into a full buffer is lost, as on the PC
  }
}

// The next scripted step that types something goes into SDL's queue; resizes before it happen.
void play_script() {
  std::deque<ScriptStep>& script = g_host->script;
  while (!script.empty()) {
    ScriptStep step = std::move(script.front());
    script.pop_front();
    if (step.resize) {
      g_host->session.resize(*step.resize);
      continue;
    }
    for (SDL_Event& event : step.events) SDL_PushEvent(&event);
    return;
  }
}

// Waits until the window gives at least one key.
std::vector<Input> next_keys() {
  std::vector<Input> keys;
  for (;;) {
    take_events(keys);
    if (!keys.empty()) return keys;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, k_wait_slice_ms) == 1) handle(event, keys);
    check_window();
    act_on_signal();
  }
}

// Shows the page the paging is at: the live `screen`, or a kept one with the title saying so.
void show_paged(const pc::Screen& screen, const std::string& dump_name) {
  Host& h = *g_host;
  const std::optional<page_history::Page> earlier = h.paging.shown();
  const pc::Screen page = earlier ? earlier->screen() : screen;
  frame_layer::Layer layer;
  if (h.paging.help()) layer.panel = key_bindings::help_screen(key_bindings::window);
  const pc::Screen& shown = h.frames.compose(page, layer);
  h.session.invalidate();
  need_window(shown);
  h.session.set_title(earlier ? h.settings.title + " (" + h.paging.where() + ")"
                              : h.settings.title);
  show(shown, dump_name);
}

// The text came again (or the viewer goes on without it): the title is volmi's own again.
void end_stall() {
  if (!g_host->stalled) return;
  g_host->stalled = false;
  if (g_host->session.is_open()) g_host->session.set_title(g_host->settings.title);
}

}  // namespace

void start_host(HostSettings settings) {
  g_host = new Host;
  g_host->script.assign(std::make_move_iterator(settings.script.begin()),
                        std::make_move_iterator(settings.script.end()));
  g_host->settings = std::move(settings);
  signals::install();
}

}  // namespace window

namespace host {

using window::g_host;

void before_mode_change(const pc::Screen& screen, std::uint8_t new_mode) {
  window::act_on_signal();
  window::end_stall();
  if (!screen.graphics || pc::is_graphics_mode(new_mode) || !g_host->session.is_open()) return;
  // Back to the start mode: the last picture is shown, then everything is given back, so that
  // the viewer's closing messages print on the real streams with no window left.
  window::show(screen, "last.ppm");
  window::give_back();
}

void after_mode_change(const pc::Screen& screen) {
  window::act_on_signal();
  if (screen.graphics && g_host->session.is_open()) window::need_window(screen);
}

void keyboard_polled(const pc::Screen& screen) {
  window::act_on_signal();
  window::end_stall();
  if (!screen.graphics) return;
  window::Host& h = *g_host;
  const auto now = window::Clock::now();
  if (now - h.last_show >= window::k_frame_interval) {
    window::need_window(screen);
    window::show(screen);
  }
  if (h.session.is_open() && now - h.last_events >= window::k_event_interval) {
    std::vector<window::Input> keys;
    window::take_events(keys);
    for (const window::Input& key : keys) window::type(key);
  }
}

void wait_begins(const pc::Screen& screen) {
  window::act_on_signal();
  window::end_stall();
  char name[16];
  std::snprintf(name, sizeof name, "%03d.ppm", ++g_host->waits);
  g_host->steps = 0;
  if (!screen.graphics) return;
  window::need_window(screen);
  window::show(screen, name);
  g_host->paging.keep(screen);
}

void wait_for_key(const pc::Screen& screen) {
  window::act_on_signal();
  if (!screen.graphics) {
    // Only the window types keys, and a text mode has none.
    static constexpr char k_message[] = "volmi-window: the viewer waits for a key with no window\n";
    write_all(2, k_message, sizeof k_message - 1);
    pc::dos_exit(1);
  }
  window::Host& h = *g_host;
  window::need_window(screen);
  window::show(screen);
  h.paging.keep(screen);  // already kept, unless no wait began on this screen
  h.paging.start_wait();
  // Keys go through the host's own until one is the viewer's; the keys after it are typed as
  // they come, as if typed while the viewer draws.
  for (;;) {
    window::play_script();
    bool handed = false;
    for (const window::Input& key : window::next_keys()) {
      if (handed) {
        window::type(key);
        continue;
      }
      const page_history::PagingBack::Outcome outcome =
          key.wheel ? h.paging.press(*key.wheel) : h.paging.press(key.key.key, key.key.ctrl_break);
      if (outcome.to_viewer) {
        handed = true;
        if (outcome.moved) window::show_paged(screen, "");
        window::type(key);
      }
    }
    if (handed) return;
    char name[32];
    std::snprintf(name, sizeof name, "%03d-%d.ppm", h.waits, ++h.steps);
    window::show_paged(screen, name);
  }
}

void text_stalled(const pc::Screen& screen, int fd) {
  window::act_on_signal();
  if (!screen.graphics) {  // no window to show or to type keys
    pc::readable_within(fd, -1);
    return;
  }
  window::Host& h = *g_host;
  if (!h.stalled) {
    h.stalled = true;
    window::need_window(screen);
    h.session.set_title(h.settings.title + " (waiting for input)");
    h.session.invalidate();
    window::show(screen, "waiting.ppm");
  }
  // One slice of events; DOS looks at the text again after it.
  window::play_script();
  std::vector<window::Input> inputs;
  window::take_events(inputs);
  SDL_Event event;
  if (inputs.empty() && SDL_WaitEventTimeout(&event, window::k_stall_slice_ms) == 1)
    window::handle(event, inputs);
  window::check_window();
  for (const window::Input& input : inputs) {
    const auto character = static_cast<char>(input.key.key & 0xFF);
    const bool quit =
        !input.wheel && !input.key.ctrl_break && (character == 'q' || character == 'Q');
    if (quit) pc::quit_while_waiting();
    window::type(input);  // the viewer's, when it reads keys again
  }
}

void stream_output(pc::Stream stream, const char* bytes, std::size_t length, bool drawn) {
  if (drawn) return;  // the window shows them
  const int fd = stream == pc::Stream::standard_error ? 2 : 1;
  write_all(fd, bytes, length);
  line_end::note_written(fd, bytes, length);
}

void exit_process(std::uint8_t status) {
  if (g_host) window::give_back();
  host_start::explain_exit("volmi-window");
  std::_Exit(status);
}

}  // namespace host
