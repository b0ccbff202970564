#include "hosts/terminal/terminal_reading.h"

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>

#include "pc/machine.h"

namespace terminal {
namespace {

using Clock = std::chrono::steady_clock;
// Silent turning that takes longer than this tells how far it has come, this often.
constexpr std::chrono::milliseconds k_quiet_turning{200};
constexpr std::chrono::milliseconds k_progress_interval{100};
// How long a message a key brought stays on the row.
constexpr std::chrono::seconds k_message_time{3};

TerminalSession* g_session = nullptr;
std::unique_ptr<reading::Session> g_reading;
const pc::Screen* g_frame = nullptr;  // what is shown instead of the live screen, if anything
Clock::time_point g_turning_since{}, g_last_progress{};

// A key at a wait, to the reading tools and paging back.
reading::Reply press(const KeyEvent& key) {
  using key_bindings::Input;
  switch (key.kind) {
    case KeyEvent::Kind::ctrl_break:
      return g_reading->press(0, true);
    case KeyEvent::Kind::suspend:
      return g_reading->press(Input::ctrl_z);
    case KeyEvent::Kind::wheel_up:
      return g_reading->press(Input::wheel_up);
    case KeyEvent::Kind::wheel_down:
      return g_reading->press(Input::wheel_down);
    case KeyEvent::Kind::text:
      return {};  // a character only a pattern takes
    case KeyEvent::Kind::key:
      break;
  }
  return g_reading->press(key.key);
}

// The viewer's next page, given without showing anything.
void turn() {
  if (!g_reading->turning()) return;
  g_turning_since = Clock::now();
  g_last_progress = g_turning_since;
  pc::type_key(pc::k_key_space);
}

// Shows what the reading tools say is shown, at once: the live `screen`, a kept page or a
// highlighted one, with its words.
void show(const pc::Screen& screen) {
  g_frame = &g_reading->frame(screen);
  g_session->set_words(g_reading->row(), g_reading->where_words(where::Letters::ascii));
  g_session->show_now(*g_frame, "");
}

// The pattern after `prompt`. Keys typed with the one that opened the prompt (a paste, a fast
// typist) were read already, from `keys` at `next` on: their characters begin the pattern, and
// Enter or Esc among them ends it; the rest is read on the row. Those keys are used up.
std::optional<std::string> read_pattern(const std::string& prompt, std::vector<KeyEvent>& keys,
                                        std::size_t next) {
  std::string typed;
  std::optional<std::string> ended;
  bool cancelled = false;
  std::size_t used = next;
  for (; used < keys.size() && !ended && !cancelled; ++used) {
    const KeyEvent& key = keys[used];
    const auto character = static_cast<char>(key.key & 0xFF);
    if (key.kind == KeyEvent::Kind::text) typed += key.text;
    if (key.kind != KeyEvent::Kind::key) continue;
    if (key.key == pc::k_key_enter) {
      ended = typed;
    } else if (key.key == pc::k_key_esc) {
      cancelled = true;
    } else if (key.key == pc::k_key_backspace) {
      // A whole UTF-8 character.
      while (!typed.empty() && (static_cast<unsigned char>(typed.back()) & 0xC0) == 0x80)
        typed.pop_back();
      if (!typed.empty()) typed.pop_back();
    } else if (character >= 0x20 && character < 0x7F) {
      typed += character;
    }
  }
  keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(next),
             keys.begin() + static_cast<std::ptrdiff_t>(used));
  if (cancelled) return std::nullopt;
  if (ended) return ended;
  const std::optional<std::string> rest = g_session->read_line(prompt + typed);
  if (!rest) return std::nullopt;
  return typed + *rest;
}

}  // namespace

void type_key_event(const KeyEvent& key) {
  switch (key.kind) {
    case KeyEvent::Kind::ctrl_break:
      pc::press_ctrl_break();
      break;
    case KeyEvent::Kind::suspend:
      // Given back and stopped as by the terminal's own stop key; `fg` draws the page again.
      ::raise(SIGTSTP);
      break;
    case KeyEvent::Kind::wheel_down:
      pc::type_key(pc::k_key_space);
      break;
    case KeyEvent::Kind::wheel_up:
    case KeyEvent::Kind::text:  // no PC key types it
      break;
    case KeyEvent::Kind::key:
      pc::type_key(key.key);  // a key typed into a full buffer is lost, as on the PC
      break;
  }
}

void start_reading(TerminalSession& session, reading::SessionSettings settings) {
  g_session = &session;
  g_reading = std::make_unique<reading::Session>(std::move(settings));
  g_turning_since = Clock::now();  // +NUMBER and +/PATTERN turn pages from the start
}

bool reading_wait_begins(const pc::Screen& screen, std::vector<KeyEvent>& keys) {
  if (!screen.graphics) return false;
  const bool was_turning = g_reading->turning();
  if (was_turning && !keys.empty()) {
    g_reading->interrupt();
    keys.clear();
  }
  const bool silent = g_reading->wait_begins(screen);
  if (silent) {
    if (!was_turning) g_turning_since = Clock::now();
    pc::type_key(pc::k_key_space);
    return true;
  }
  if (was_turning) {
    show(screen);
    return true;
  }
  g_frame = nullptr;
  g_session->set_words(g_reading->row(), g_reading->where_words(where::Letters::ascii));
  return false;
}

bool reading_polled(std::vector<KeyEvent>& keys) {
  if (!g_reading || !g_reading->turning()) return false;
  if (!keys.empty()) {
    g_reading->interrupt();
    keys.clear();
  }
  const auto now = Clock::now();
  if (now - g_turning_since >= k_quiet_turning && now - g_last_progress >= k_progress_interval) {
    g_last_progress = now;
    g_session->say(g_reading->progress());
  }
  return true;
}

void reading_wait_for_key(const pc::Screen& screen, std::vector<KeyEvent>& keys) {
  g_reading->start_wait();
  for (;;) {
    // A message a key brought ("Pattern not found") stays for a moment.
    const bool brief = g_reading->message_is_brief();
    if (!g_session->wait_for_keys(
            g_frame != nullptr ? *g_frame : screen, keys, -1,
            brief ? std::optional(Clock::now() + k_message_time) : std::nullopt)) {
      g_reading->drop_message();
      g_session->set_words(g_reading->row(), g_reading->where_words(where::Letters::ascii));
      g_session->say(g_reading->row());
      continue;
    }
    // Keys go through the reading tools and paging back until one is the viewer's; the keys
    // after it are typed as they come, as if typed while the viewer draws.
    bool handed = false, redraw = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const KeyEvent& key = keys[i];
      if (handed) {
        type_key_event(key);
        continue;
      }
      reading::Reply reply = press(key);
      if (reply.prompt) {
        if (redraw) show(screen);
        redraw = false;
        const std::optional<std::string> pattern =
            read_pattern(*reply.prompt == reading::Direction::forward ? "/" : "?", keys, i + 1);
        reply = g_reading->entered(pattern, *reply.prompt);
      }
      if (reply.copy && !g_session->copy_to_clipboard(*reply.copy)) {
        g_session->set_words("too much text to copy", "");
      }
      redraw = redraw || reply.redraw;
      if (reply.suspend) {
        if (redraw) show(screen);
        redraw = false;
        ::raise(SIGTSTP);  // the handler gives the terminal back; on SIGCONT it is redrawn
        continue;
      }
      if (reply.turn) {
        handed = true;
        // Keys typed with the one that started the turning stop it at the first page.
        if (i + 1 < keys.size()) g_reading->interrupt();
        turn();
        break;
      }
      if (reply.to_viewer) {
        handed = true;
        if (redraw) show(screen);
        redraw = false;
        type_key_event(key);
      }
    }
    keys.clear();
    if (redraw && !g_reading->turning()) show(screen);
    if (handed) {
      // The frames of the next page, while it is drawn, say nothing of this one.
      g_session->set_words(g_reading->row(), g_reading->where_words(where::Letters::ascii));
      return;
    }
  }
}

void finish_reading() {
  if (g_reading) g_reading->finish();
}

}  // namespace terminal
