// volmi in a browser: the hooks of pc/host.h for the page of hosts/web/site. The page hands the
// text and the font files over in emscripten's file system, then calls main; the screen goes to
// the page's canvas as RGBA, keys, taps and the wheel come from the page's queue of events.
// A wait for a key suspends the viewer (ASYNCIFY) until the page has an event for it.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "control/entry.h"
#include "hosts/frame_layer.h"
#include "hosts/host_options.h"
#include "hosts/host_start.h"
#include "hosts/key_bindings.h"
#include "hosts/paging_back.h"
#include "hosts/web/dom_keys.h"
#include "hosts/web/rgba_frame.h"
#include "pc/bios.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/text_decoding.h"

// The page's side, in hosts/web/site/page.js: Module.page.
// clang-format off
EM_JS(void, volmi_page_present, (const std::uint8_t* rgba, int width, int height), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, volmi_page_where, (const char* text), {
  Module.page.where(UTF8ToString(text));
});
EM_JS(void, volmi_page_wait_begun, (), {
  Module.page.waitBegun();
});
EM_JS(void, volmi_page_output, (int stream, const char* bytes, int length, bool drawn), {
  Module.page.output(stream, HEAPU8.slice(bytes, bytes + length), drawn);
});
EM_JS(void, volmi_page_end, (int status), {
  Module.page.end(status);
});
// The next event of the queue: 0 when it is empty, else its kind (1 a key, 2 forward, 3 back)
// and, four bits up, the modifiers of a key; `key` and `code` get KeyboardEvent's names.
EM_JS(int, volmi_page_take_event, (char* key, int key_size, char* code, int code_size), {
  const e = Module.page.takeEvent();
  if (!e) return 0;
  stringToUTF8(e.key || "", key, key_size);
  stringToUTF8(e.code || "", code, code_size);
  return e.kind | (e.modifiers || 0) << 4;
});
EM_JS(double, volmi_page_now, (), {
  return performance.now();
});
// The only two places where the viewer is suspended.
EM_ASYNC_JS(void, volmi_page_next_event, (), {
  await Module.page.nextEvent();
});
EM_ASYNC_JS(void, volmi_page_yield, (), {
  await Module.page.yieldToBrowser();
});
// clang-format on

namespace {

constexpr int k_event_key = 1, k_event_forward = 2, k_event_back = 3;
// While the viewer draws, the page is given a frame this often, and its events taken.
constexpr double k_frame_ms = 16;
constexpr int k_status_bad_option = 2;

struct Host {
  page_history::PagingBack paging{key_bindings::web};
  frame_layer::FrameLayer frames;  // the help screen over the page
  web::Frame frame;
  pc::Screen shown{};  // what the canvas shows
  double last_yield = 0;
  std::string where;
} g_host;

void present(const pc::Screen& screen) {
  if (!screen.graphics) return;
  const pc::Screen& shown = g_host.shown;
  if (screen.pixels == shown.pixels && screen.generation == shown.generation &&
      screen.mode == shown.mode && screen.width == shown.width && screen.height == shown.height)
    return;  // the canvas has it
  g_host.shown = screen;
  web::draw_frame(screen, g_host.frame);
  volmi_page_present(g_host.frame.rgba.data(), g_host.frame.width, g_host.frame.height);
}

void set_where(const std::string& where) {
  if (where == g_host.where) return;
  g_host.where = where;
  volmi_page_where(where.c_str());
}

// The keystrokes of the queue's events so far; taps and the wheel are Space and b.
std::vector<key_press::TypedKey> take_events() {
  std::vector<key_press::TypedKey> keys;
  char key[64], code[64];
  while (const int event = volmi_page_take_event(key, sizeof key, code, sizeof code)) {
    switch (event & 0x0F) {
      case k_event_key: {
        const auto typed = web::keystrokes_of(key, code, static_cast<unsigned>(event >> 4));
        keys.insert(keys.end(), typed.begin(), typed.end());
        break;
      }
      case k_event_forward:
        keys.push_back(key_press::TypedKey{pc::k_key_space});
        break;
      case k_event_back:
        keys.push_back(key_press::TypedKey{pc::key_for_ascii('b')});
        break;
      default:
        break;
    }
  }
  return keys;
}

void type(const key_press::TypedKey& key) {
  if (key.ctrl_break) {
    pc::press_ctrl_break();
  } else {
    pc::type_key(key.key);  // a key typed into a full buffer is lost, as on the PC
  }
}

// Shows the page the paging is at: the live `screen`, or a kept one with the mark saying so,
// with the help screen over it when that is asked for.
void show_paged(const pc::Screen& screen) {
  const std::optional<page_history::Page> earlier = g_host.paging.shown();
  frame_layer::Layer layer;
  if (g_host.paging.help()) layer.panel = key_bindings::help_screen(key_bindings::web);
  const pc::Screen& shown = g_host.frames.compose(earlier ? earlier->screen() : screen, layer);
  if (earlier) {
    g_host.shown = {};  // a kept page's pixels are gone once it is drawn
    present(shown);
    g_host.shown = {};
  } else {
    present(shown);
  }
  set_where(g_host.paging.where());
}

void write_message(const std::string& text) {
  volmi_page_output(2, text.data(), static_cast<int>(text.size()), false);
}

}  // namespace

namespace host {

void before_mode_change(const pc::Screen& screen, std::uint8_t) {
  present(screen);  // the canvas keeps the last picture of a mode
}

void after_mode_change(const pc::Screen& screen) {
  present(screen);
}

void keyboard_polled(const pc::Screen& screen) {
  const double now = volmi_page_now();
  if (now - g_host.last_yield < k_frame_ms) return;
  present(screen);
  volmi_page_yield();
  g_host.last_yield = volmi_page_now();
  for (const key_press::TypedKey& key : take_events()) type(key);
}

void wait_begins(const pc::Screen& screen) {
  present(screen);
  volmi_page_wait_begun();
  g_host.paging.keep(screen);
}

void wait_for_key(const pc::Screen& screen) {
  Host& h = g_host;
  present(screen);
  h.paging.keep(screen);  // already kept, unless no wait began on this screen
  h.paging.start_wait();
  // Keys go through the host's own until one is the viewer's; the keys after it are typed as
  // they come, as if typed while the viewer draws.
  for (;;) {
    std::vector<key_press::TypedKey> keys = take_events();
    if (keys.empty()) {
      volmi_page_next_event();
      continue;
    }
    bool handed = false;
    for (const key_press::TypedKey& key : keys) {
      if (handed) {
        type(key);
        continue;
      }
      const page_history::PagingBack::Outcome outcome = h.paging.press(key.key, key.ctrl_break);
      if (outcome.to_viewer) {
        handed = true;
        if (outcome.moved) show_paged(screen);
        type(key);
      }
    }
    if (handed) {
      h.last_yield = volmi_page_now();
      return;
    }
    show_paged(screen);
  }
}

// The text is a whole file in memory before the viewer starts, so it never goes quiet; were it
// to, there is nothing but it to wait for.
void text_stalled(const pc::Screen&, int fd) {
  pc::readable_within(fd, -1);
}

// All of it is kept; the page shows what the canvas did not.
void stream_output(pc::Stream stream, const char* bytes, std::size_t length, bool drawn) {
  volmi_page_output(stream == pc::Stream::standard_error ? 2 : 1, bytes, static_cast<int>(length),
                    drawn);
}

void exit_process(std::uint8_t status) {
  volmi_page_end(status);
  std::_Exit(status);
}

}  // namespace host

// The page calls main with volmi's command line: --encoding=NAME, the text's name in the file
// system, the viewer's options. The font files are in /volmi, the data path.
int main(int argc, char** argv) {
  std::string error;
  auto options = host_options::parse_host_options(argc, argv, error);
  pc::Settings settings;
  settings.data_path = {"/volmi"};
  if (options && options->action == host_options::HostOptions::Action::run &&
      host_start::set_text_file(settings, options->viewer_argv[1], options->encoding, error)) {
    pc::power_on(settings);
    run_viewer(static_cast<int>(options->viewer_argv.size() - 1), options->viewer_argv.data());
  }
  write_message("volmi: " + (error.empty() ? std::string("no text to show") : error) + "\n");
  host::exit_process(k_status_bad_option);
}
