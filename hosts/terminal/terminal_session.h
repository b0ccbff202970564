// The terminal as the host uses it: the graphics presentation, frames when the screen changed,
// and keys read from the terminal. Three pieces meet in present(): measuring the terminal
// (measure(), on entering the presentation and, asking the terminal again, when it asks for a
// redraw), pacing (FramePacing, asked by present_while_drawing and present_at_wait), and sending
// a given screen as one frame (send_frame()).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hosts/terminal/earlier_page_mark.h"
#include "hosts/terminal/frame_pacing.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/layout.h"
#include "hosts/terminal/protocol_choice.h"
#include "hosts/terminal/terminal_probe.h"
#include "pc/screen.h"

namespace terminal {

class TerminalSession {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the terminal has to answer the probe.
  static constexpr std::chrono::milliseconds k_probe_limit{100};
  // A lone ESC is the Esc key when nothing follows it this soon.
  static constexpr std::chrono::milliseconds k_escape_wait{50};

  // `tty` is the controlling terminal, already handed to guard::install. `forced` is the user's
  // choice of protocol, if any.
  // `trace`, if not null, names a file that gets a line on the probe and on each frame.
  TerminalSession(int tty, std::optional<Protocol> forced, const char* trace = nullptr);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Raw mode, and the probe's queries sent (unless they are out already): the replies come
  // while the viewer starts, and are read when first needed.
  void start_probe();
  // Reads the replies of a probe that was sent, so that none is left for the shell.
  void finish_probe();
  // Raw mode (for keys) without the graphics presentation; the first call probes the terminal.
  void take_keyboard();
  // The protocol frames are drawn with (none: the terminal cannot show them); probes first.
  Protocol drawing_protocol();
  // Back to the terminal as the user had it (modes, normal screen, cursor).
  void leave_graphics();

  // Sends a frame of a graphics screen if it changed since the last one, or the terminal asked
  // for a redraw. The first frame enters the graphics presentation (alternate screen, cursor
  // hidden), so that a graphics mode left again before anything was shown never flashes.
  void present(const pc::Screen& screen);
  // The viewer is drawing (it polls the keyboard): presents the screen when its drawing has
  // taken longer than a display frame, at most once a display frame (see FramePacing).
  void present_while_drawing(const pc::Screen& screen);
  // A wait for a key begins; `answered`: a key for it is already typed. Presents the screen,
  // whole, unless the key is there and the last frame is less than a display frame old.
  void present_at_wait(const pc::Screen& screen, bool answered);
  // The viewer has switched to a graphics mode and starts drawing on it.
  void drawing_starts();
  // Shows `screen` at once and whole, whatever the pacing and whether it changed: the live page,
  // or an earlier one (`where` says which, "page 3 of 7, back"; "" for the live page), which a
  // mark beside the image and the window title tell until the live page is shown again.
  void show_now(const pc::Screen& screen, const std::string& where);
  // The mark of show_now goes with the next frame, which present() then sends.
  void clear_mark();
  // Whether the terminal shows `screen` as it is now.
  bool shows(const pc::Screen& screen) const;

  // The reading tools' words, from the next frame on: `row` below the image in place of the
  // mark of an earlier page ("" for none), `title` as the window title in terminals that keep
  // a title stack ("": the user's own on the live page, as without them).
  void set_words(const std::string& row, const std::string& title);
  // Says `row` below the image now, without a frame (the progress of silent page turns); ""
  // blanks the row.
  void say(const std::string& row);
  // Reads a line typed on the row below the image after `prompt`, with the terminal's own
  // echo and editing (so an input method works); nullopt when Esc or Ctrl-C ends it.
  std::optional<std::string> read_line(const std::string& prompt);
  // Puts `text` (UTF-8) on the clipboard with OSC 52; false when it is too long to send.
  bool copy_to_clipboard(const std::string& text);

  // Keys typed so far, without waiting. The terminal is read at most every few milliseconds,
  // unless `now` asks for a read in any case.
  void read_keys(std::vector<KeyEvent>& out, bool now = false);
  // Waits for at least one key, drawing `screen` again after a resize or a resume; or, when
  // `also` is a file descriptor, until it has something to read (or its end); or, given `until`,
  // until then at most. True when a key came.
  bool wait_for_keys(const pc::Screen& screen, std::vector<KeyEvent>& out, int also = -1,
                     std::optional<Clock::time_point> until = std::nullopt);

  const ProbeResult& probe() const { return probe_; }

 private:
  void probe_once();
  void enter_graphics();
  // The terminal's cells and pixels; `ask`: the sizes the terminal reports are asked again
  // (the window changed), not taken from the probe.
  void measure(bool ask);
  // One frame of `screen` at the measured size; `clean`: clear the screen first.
  void send_frame(const pc::Screen& screen, bool clean);
  void feed(const char* bytes, std::size_t length, std::vector<KeyEvent>& out);
  // Reads what is there; false when the terminal is gone.
  bool read_available(std::vector<KeyEvent>& out);
  void flush_escape_if_due(std::vector<KeyEvent>& out);
  // How the page is shown at the measured size, and note_ set to what a reduced page's mark
  // says ("" for a page not reduced).
  PageFit fit_screen(const pc::Screen& screen);
  // The mark (an earlier page, a reduced one) and the title of an earlier page, added to `frame`
  // after an image of `width` × `height` pixels; an earlier mark is blanked first.
  void append_mark(std::string& frame, int width, int height);
  // The place of the row below the image, `length` cells long; the last text row when the image
  // leaves none.
  MarkPlace row_place(int length) const;

  int tty_;
  std::FILE* trace_ = nullptr;
  std::optional<Protocol> forced_;
  std::optional<SentProbe> sent_probe_;
  bool probed_ = false;
  ProbeResult probe_;
  Protocol protocol_ = Protocol::none;
  bool display_mode_ = false;  // xterm's sixel display mode is on while presenting
  bool title_stack_ = false;   // the user's title is pushed while presenting, popped after
  TerminalGeometry geometry_;

  KeyDecoder decoder_;
  Clock::time_point last_byte_{};
  Clock::time_point last_read_{};
  std::vector<KeyEvent> early_keys_;  // typed while the probe ran

  bool shown_ = false;  // a frame is on the screen
  bool stale_ = false;  // the next present() sends a frame whatever the screen's generation
  std::string where_;   // an earlier page is shown: which; "" for the live page
  std::string note_;    // the page is reduced: what its mark says; "" otherwise
  reduced_page::ReducedPage reduced_;       // the last reduced page; kept for its storage
  std::optional<MarkPlace> mark_;           // where the mark of an earlier page is on the screen
  std::string row_, title_;                 // the reading tools' words (set_words)
  int image_width_ = 0, image_height_ = 0;  // of the last frame, as append_mark saw it
  bool title_set_ = false;                  // the window title is volmi's, not the user's
  std::uint64_t shown_generation_ = 0;
  int shown_width_ = 0, shown_height_ = 0, shown_x_scale_ = 0, shown_y_scale_ = 0;
  FramePacing pacing_{Clock::now()};
  std::string frame_;  // the last frame's bytes; kept for its storage
  std::size_t last_frame_bytes_ = 0;
};

}  // namespace terminal
