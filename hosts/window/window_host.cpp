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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/frame_layer.h"
#include "hosts/host_start.h"
#include "hosts/key_bindings.h"
#include "hosts/line_end.h"
#include "hosts/printable.h"
#include "hosts/reading/reading_session.h"
#include "hosts/where.h"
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
// Silent page turns that take longer than this tell how far they have come, this often.
constexpr std::chrono::milliseconds k_quiet_turning{200};
constexpr std::chrono::milliseconds k_progress_interval{100};
// How long a message a key brought stays over the status row.
constexpr std::chrono::seconds k_message_time{3};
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
  std::unique_ptr<reading::Session> reading;
  Clock::time_point turning_since{};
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

// Waits until the window gives at least one key, or until `until` (then none).
std::vector<Input> next_keys(std::optional<Clock::time_point> until = std::nullopt) {
  std::vector<Input> keys;
  for (;;) {
    take_events(keys);
    if (!keys.empty() || (until && Clock::now() >= *until)) return keys;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, k_wait_slice_ms) == 1) handle(event, keys);
    check_window();
    act_on_signal();
  }
}

// The window's title: where the page shown is, and which earlier page it is.
std::string title() {
  const reading::Session& r = *g_host->reading;
  std::string title = "volmi \xE2\x80\x94 " + r.where_words(where::Letters::utf8);
  if (!r.earlier_page().empty()) title += " (" + r.earlier_page() + ")";
  return title;
}

// Shows what the reading tools say is shown (the live `screen`, a kept page, a match, the help),
// `row` over the PC's status row, or a message there.
void show_paged(const pc::Screen& screen, const std::string& dump_name,
                const std::string& row = "") {
  Host& h = *g_host;
  const pc::Screen& page =
      h.reading->frame(screen, where::ascii_only(row.empty() ? h.reading->message() : row));
  h.session.invalidate();
  need_window(page);
  h.session.set_title(title());
  show(page, dump_name);
}

// Reads a pattern typed after `prompt`, drawn over the status row as it is typed: Enter ends
// it, Esc cancels, Backspace takes off the last character.
std::optional<std::string> read_pattern(const pc::Screen& screen, const std::string& prompt) {
  // Text input is on in SDL by default, and the key map needs it: left as it was found.
  const bool text_input = SDL_IsTextInputActive() == SDL_TRUE;
  if (!text_input) SDL_StartTextInput();
  std::string line;
  std::optional<std::string> result;
  bool done = false;
  while (!done) {
    show_paged(screen, "", prompt + line);
    SDL_Event event;
    if (SDL_PollEvent(&event) != 1) {
      play_script();  // the next scripted step only once the last one is taken
      if (SDL_WaitEventTimeout(&event, k_wait_slice_ms) != 1) {
        check_window();
        act_on_signal();
        continue;
      }
    }
    if (event.type == SDL_TEXTINPUT) {
      line += event.text.text;
    } else if (event.type == SDL_KEYDOWN) {
      switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          result = line;
          done = true;
          break;
        case SDLK_ESCAPE:
          done = true;
          break;
        case SDLK_BACKSPACE:
          // A whole UTF-8 character.
          while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
            line.pop_back();
          if (!line.empty()) line.pop_back();
          break;
        default:
          break;
      }
    } else if (event.type == SDL_QUIT ||
               (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      closed_by_user();
    } else if (event.type == SDL_WINDOWEVENT) {
      std::vector<Input> ignored;
      handle(event, ignored);
    }
  }
  if (!text_input) SDL_StopTextInput();
  return result;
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
  g_host->reading = std::make_unique<reading::Session>(std::move(settings.reading));
  g_host->turning_since = Clock::now();  // +NUMBER and +/PATTERN turn pages from the start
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
  if (h.reading->turning()) {
    // Pages turn unseen: a key stops them; after a moment the status row tells how far.
    if (h.session.is_open() && now - h.last_events >= window::k_event_interval) {
      std::vector<window::Input> keys;
      window::take_events(keys);
      if (!keys.empty()) h.reading->interrupt();
    }
    if (now - h.turning_since >= window::k_quiet_turning &&
        now - h.last_show >= window::k_progress_interval && h.session.is_open()) {
      window::show_paged(screen, "", h.reading->progress());
    }
    return;
  }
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
  window::Host& h = *g_host;
  const bool was_turning = h.reading->turning();
  if (h.reading->wait_begins(screen)) {
    if (!was_turning) h.turning_since = window::Clock::now();
    pc::type_key(pc::k_key_space);
    return;
  }
  window::show_paged(screen, name);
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
  h.reading->start_wait();
  window::show_paged(screen, "");
  // Keys go through the reading tools and paging back until one is the viewer's; the keys
  // after it are typed as they come, as if typed while the viewer draws.
  for (;;) {
    window::play_script();
    bool handed = false, redraw = false;
    // A message a key brought ("Pattern not found") stays for a moment.
    const std::vector<window::Input> keys = window::next_keys(
        h.reading->message_is_brief() ? std::optional(window::Clock::now() + window::k_message_time)
                                      : std::nullopt);
    if (keys.empty()) {
      h.reading->drop_message();
      window::show_paged(screen, "");
      continue;
    }
    for (const window::Input& key : keys) {
      if (handed) {
        if (h.reading->turning()) {
          h.reading->interrupt();
        } else {
          window::type(key);
        }
        continue;
      }
      reading::Reply reply = key.wheel ? h.reading->press(*key.wheel)
                                       : h.reading->press(key.key.key, key.key.ctrl_break);
      if (reply.prompt) {
        const char* prompt = *reply.prompt == reading::Direction::forward ? "/" : "?";
        reply = h.reading->entered(window::read_pattern(screen, prompt), *reply.prompt);
      }
      if (reply.copy) SDL_SetClipboardText(reply.copy->c_str());
      redraw = redraw || reply.redraw;
      if (reply.turn) {
        handed = true;
        h.turning_since = window::Clock::now();
        pc::type_key(pc::k_key_space);
        continue;
      }
      if (reply.to_viewer) {
        handed = true;
        if (redraw) window::show_paged(screen, "");
        redraw = false;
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
  if (g_host) g_host->reading->finish();
  if (g_host) window::give_back();
  host_start::explain_exit("volmi-window");
  std::_Exit(status);
}

}  // namespace host
