#include "hosts/terminal/terminal_session.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hosts/printable.h"
#include "hosts/terminal/clipboard.h"
#include "hosts/terminal/kitty_encoder.h"
#include "hosts/terminal/sixel_encoder.h"
#include "hosts/terminal/terminal_guard.h"
#include "hosts/write_all.h"

namespace terminal {
namespace {

// Reads are cheap but not free: while the viewer polls in a loop, look at most this often.
constexpr std::chrono::milliseconds k_read_interval{2};

// The terminal hung up: end as if SIGHUP had come (it restores what it can).
[[noreturn]] void terminal_gone() {
  raise(SIGHUP);
  guard::restore_for_exit();
  _exit(128 + SIGHUP);
}

}  // namespace

TerminalSession::TerminalSession(int tty, std::optional<Protocol> forced, const char* trace)
    : tty_(tty), forced_(forced) {
  if (trace == nullptr || *trace == '\0') return;
  trace_ = std::fopen(trace, "ae");
  if (trace_ == nullptr) {
    const std::string message =
        "volmi: VOLMI_TRACE: " + printable(trace) + ": " + std::strerror(errno) + "\n";
    write_all(2, message.data(), message.size());
  }
}

TerminalSession::~TerminalSession() {
  if (trace_ != nullptr) std::fclose(trace_);
}

void TerminalSession::start_probe() {
  if (sent_probe_ || probed_) return;
  // Raw first: the replies must neither echo nor wait for a line end.
  guard::set_raw(true);
  sent_probe_ = send_probe(tty_, environment_hints());
}

void TerminalSession::finish_probe() {
  if (sent_probe_) probe_once();
}

void TerminalSession::probe_once() {
  if (probed_) return;
  start_probe();
  probed_ = true;
  guard::set_raw(true);
  probe_ = terminal::finish_probe(tty_, *sent_probe_, k_probe_limit);
  sent_probe_.reset();
  protocol_ = forced_ ? *forced_ : choose_protocol(probe_.report);
  display_mode_ = protocol_ == Protocol::sixel && use_sixel_display_mode(probe_.report);
  title_stack_ = keeps_title_stack(probe_.report);
  feed(probe_.typed.data(), probe_.typed.size(), early_keys_);
  if (trace_ != nullptr) {
    const TerminalReport& r = probe_.report;
    std::fprintf(trace_,
                 "probe %.2f ms (%.2f ms of it waited for): answered %d, kitty %d, sixel %d, "
                 "version '%s', cell %dx%d, text %dx%d, sixel limit %dx%d; protocol %s%s\n",
                 static_cast<double>(probe_.elapsed.count()) / 1000.0,
                 static_cast<double>(probe_.waited.count()) / 1000.0, r.answered, r.kitty_graphics,
                 r.sixel, printable(r.version).c_str(), r.cell_width, r.cell_height, r.text_width,
                 r.text_height, r.sixel_max_width, r.sixel_max_height,
                 protocol_name(protocol_).data(), display_mode_ ? " (display mode)" : "");
    std::fflush(trace_);
  }

  std::string enter = "\x1b[?1049h\x1b[?25l";
  if (display_mode_) enter += "\x1b[?80h";
  // The user's title is saved for as long as volmi may show its own (an earlier page).
  if (title_stack_) enter += k_push_title;
  // The mouse reports while pages are shown (1000 presses and the wheel, 1006 as CSI < … M), so
  // that a wheel notch arrives as one report instead of as arrow keys a terminal makes up.
  enter += "\x1b[?1000h\x1b[?1006h\x1b[H\x1b[2J";
  std::string leave;
  if (protocol_ == Protocol::kitty) leave += k_kitty_delete;
  if (display_mode_) leave += "\x1b[?80l";
  if (title_stack_) leave += k_pop_title;
  leave += "\x1b[?1006l\x1b[?1000l\x1b[?25h\x1b[?1049l";
  guard::set_presentation(enter, leave);
}

void TerminalSession::take_keyboard() {
  probe_once();
  guard::set_raw(true);
}

Protocol TerminalSession::drawing_protocol() {
  probe_once();
  return protocol_;
}

void TerminalSession::enter_graphics() {
  guard::set_raw(true);
  guard::set_graphics(true);
  measure(false);
  shown_ = false;
  mark_.reset();
  title_set_ = false;
}

void TerminalSession::leave_graphics() {
  finish_probe();  // the replies are read before the terminal is given back
  guard::set_graphics(false);
  guard::set_raw(false);
  shown_ = false;
  mark_.reset();
  title_set_ = false;
}

void TerminalSession::present(const pc::Screen& screen) {
  // Taken (and the wake-up pipe emptied) even when nothing is drawn, so waits do not spin.
  const bool redraw = guard::take_redraw_request();
  if (!screen.graphics || screen.pixels == nullptr || drawing_protocol() == Protocol::none) return;
  if (!guard::graphics()) enter_graphics();
  if (redraw) measure(true);
  if (shown_ && !redraw && !stale_ && screen.generation == shown_generation_) return;
  send_frame(screen, redraw);
}

void TerminalSession::show_now(const pc::Screen& screen, const std::string& where) {
  where_ = where;
  stale_ = true;
  present(screen);
}

void TerminalSession::clear_mark() {
  if (where_.empty()) return;
  where_.clear();
  stale_ = true;
}

bool TerminalSession::shows(const pc::Screen& screen) const {
  return shown_ && !stale_ && where_.empty() && screen.generation == shown_generation_;
}

void TerminalSession::measure(bool ask) {
  // A terminal that did not answer the probe is not asked again: it would cost the time limit.
  if (ask && probe_.report.answered) {
    const std::string typed = measure_again(tty_, k_probe_limit, probe_.report);
    feed(typed.data(), typed.size(), early_keys_);
    if (trace_ != nullptr) {
      const TerminalReport& r = probe_.report;
      std::fprintf(trace_, "measured again: cell %dx%d, text %dx%d, sixel limit %dx%d\n",
                   r.cell_width, r.cell_height, r.text_width, r.text_height, r.sixel_max_width,
                   r.sixel_max_height);
      std::fflush(trace_);
    }
  }
  geometry_ = measure_terminal(tty_, probe_.report);
}

PageFit TerminalSession::fit_screen(const pc::Screen& screen) {
  Area area = image_area(geometry_, probe_.report, protocol_);
  PageFit fit = fit_page(screen.width, screen.height, screen.mode, area);
  note_.clear();
  if (!fit.reduced) return fit;
  const int cw = geometry_.cell_width, ch = geometry_.cell_height;
  int columns = 0, rows = 0;
  if (cw > 0 && ch > 0) {
    columns = (fit.exact_width + cw - 1) / cw;
    rows = (fit.exact_height + ch - 1) / ch + (protocol_ == Protocol::sixel ? 1 : 0);
  }
  // The mark keeps off the last column.
  const int room = geometry_.columns - 1;
  note_ = reduced_note(fit.exact_width, fit.exact_height, columns, rows, room);
  // The note needs cells below or beside the image: where the image takes them all, it leaves
  // the last text row to the note (if a row can hold it).
  const int length = static_cast<int>(mark_text(note_).size());
  if (!mark_place(fit.out_width, fit.out_height, geometry_, length) && ch > 0 &&
      geometry_.rows > 1 && length <= room) {
    area.height = std::min(area.height, (geometry_.rows - 1) * ch);
    fit = fit_page(screen.width, screen.height, screen.mode, area);
  }
  return fit;
}

void TerminalSession::send_frame(const pc::Screen& screen, bool clean) {
  const PageFit fit = fit_screen(screen);
  const Picture picture = place_page(screen.pixels, screen.width, screen.height, fit, reduced_);
  const bool moved = !shown_ || picture.out_width != shown_width_ ||
                     picture.out_height != shown_height_ || picture.x_scale != shown_x_scale_ ||
                     picture.y_scale != shown_y_scale_;
  const auto encode_start = Clock::now();
  // Signals that would write to the terminal wait until the whole frame is out.
  guard::FrameWriteBlock block;
  last_frame_bytes_ = 0;
  Clock::duration writing{};
  const FrameSink write_piece = [&](std::string& bytes) {
    const auto start = Clock::now();
    write_all(tty_, bytes.data(), bytes.size());
    writing += Clock::now() - start;
    last_frame_bytes_ += bytes.size();
    bytes.clear();
  };
  std::string& frame = frame_;
  frame.clear();
  // A smaller or moved image would leave parts of the last one; a redraw after a resize or a
  // resume starts from a clean screen too.
  if ((moved || clean) && protocol_ == Protocol::sixel) frame += "\x1b[2J";
  if (mark_) frame += erase_mark(*mark_);
  mark_.reset();
  frame += "\x1b[H";
  std::optional<CellPlacement> cells;
  if (protocol_ == Protocol::kitty) {
    cells = terminal_enlargement(picture, geometry_, probe_.report, protocol_);
    if (cells) {
      const Picture unscaled = whole_picture(screen.pixels, screen.width, screen.height, 1, 1);
      append_kitty(unscaled, frame, &*cells);
    } else {
      append_kitty(picture, frame);
    }
  } else {
    // Written a piece at a time as it is encoded: the terminal reads while the rest is made.
    append_sixel(picture, frame, write_piece);
    frame += "\x1b[H";
  }
  if (cells) {
    append_mark(frame, cells->columns * geometry_.cell_width, cells->rows * geometry_.cell_height);
  } else {
    append_mark(frame, picture.out_width, picture.out_height);
  }
  write_piece(frame);
  if (trace_ != nullptr) {
    using ms = std::chrono::duration<double, std::milli>;
    std::fprintf(trace_,
                 "frame %dx%d scale %dx%d%s: %zu bytes, drawn in %.2f ms, encoded in %.2f ms, "
                 "written in %.2f ms\n",
                 picture.out_width, picture.out_height, picture.x_scale, picture.y_scale,
                 cells         ? " (enlarged by the terminal)"
                 : fit.reduced ? " (reduced)"
                               : "",
                 last_frame_bytes_, ms(encode_start - pacing_.drawing_since()).count(),
                 ms(Clock::now() - encode_start - writing).count(), ms(writing).count());
    std::fflush(trace_);
  }
  shown_ = true;
  stale_ = false;
  shown_generation_ = screen.generation;
  shown_width_ = picture.out_width;
  shown_height_ = picture.out_height;
  shown_x_scale_ = picture.x_scale;
  shown_y_scale_ = picture.y_scale;
  pacing_.presented(Clock::now());
}

void TerminalSession::append_mark(std::string& frame, int width, int height) {
  image_width_ = width;
  image_height_ = height;
  // The reading tools' words, else which page; and that it is reduced, where both fit; else the
  // one there is room for.
  const std::string& words = row_.empty() ? where_ : row_;
  std::vector<std::string> texts;
  if (!words.empty() && !note_.empty()) texts.push_back(mark_text(words + "; " + note_));
  if (!words.empty()) texts.push_back(mark_text(words));
  if (!note_.empty()) texts.push_back(mark_text(note_));
  for (const std::string& text : texts) {
    mark_ = mark_place(width, height, geometry_, static_cast<int>(text.size()));
    if (!mark_) continue;
    frame += draw_mark(*mark_, text) + "\x1b[H";
    break;
  }
  if (!title_stack_) return;
  const std::string& title = title_.empty() ? where_ : title_;
  if (!title.empty()) {
    frame += title_for(title);
    title_set_ = true;
  } else if (title_set_) {
    // The live page: the user's title again, saved again for the next time.
    frame += std::string(k_pop_title) + std::string(k_push_title);
    title_set_ = false;
  }
}

void TerminalSession::set_words(const std::string& row, const std::string& title) {
  row_ = row;
  title_ = title;
}

MarkPlace TerminalSession::row_place(int length) const {
  if (const std::optional<MarkPlace> place =
          mark_place(image_width_, image_height_, geometry_, length)) {
    return *place;
  }
  return MarkPlace{std::max(geometry_.rows, 1), 1, std::max(1, geometry_.columns - 1)};
}

void TerminalSession::say(const std::string& row) {
  if (!shown_) return;
  std::string bytes;
  if (mark_) bytes += erase_mark(*mark_);
  mark_.reset();
  if (row.empty()) {
    guard::FrameWriteBlock block;
    write_all(tty_, bytes.data(), bytes.size());
    return;
  }
  const std::string text = mark_text(row);
  mark_ = row_place(static_cast<int>(text.size()));
  bytes += draw_mark(*mark_, text) + "\x1b[H";
  guard::FrameWriteBlock block;
  write_all(tty_, bytes.data(), bytes.size());
}

std::optional<std::string> TerminalSession::read_line(const std::string& prompt) {
  take_keyboard();
  const MarkPlace place = row_place(std::max(1, geometry_.columns - 1));
  std::string bytes;
  if (mark_) bytes += erase_mark(*mark_);
  mark_ = place;
  bytes += erase_mark(place) + "\x1b[" + std::to_string(place.row) + ";" +
           std::to_string(place.column) + "H" + prompt + "\x1b[?25h";
  write_all(tty_, bytes.data(), bytes.size());
  guard::set_line_input(true);
  std::string line;
  std::optional<std::string> result;
  for (;;) {
    pollfd p{tty_, POLLIN, 0};
    const int ready = ::poll(&p, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (p.revents & POLLIN) == 0) {
      guard::set_line_input(false);
      terminal_gone();
    }
    char chunk[512];
    const ssize_t n = ::read(tty_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) terminal_gone();
    // A read gives a whole line; one without Enter or Esc at its end was ended by Ctrl-C.
    line.append(chunk, static_cast<std::size_t>(n));
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      result = line;
    } else if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      result = line;
    }
    break;
  }
  guard::set_line_input(false);
  const std::string after = "\x1b[?25l" + erase_mark(place) + "\x1b[H";
  write_all(tty_, after.data(), after.size());
  mark_.reset();
  return result;
}

bool TerminalSession::copy_to_clipboard(const std::string& text) {
  const std::optional<std::string> bytes = clipboard_copy(text);
  if (!bytes) return false;
  guard::FrameWriteBlock block;
  write_all(tty_, bytes->data(), bytes->size());
  return true;
}

void TerminalSession::present_while_drawing(const pc::Screen& screen) {
  if (pacing_.while_drawing(Clock::now())) present(screen);
}

void TerminalSession::present_at_wait(const pc::Screen& screen, bool answered) {
  if (pacing_.at_wait(Clock::now(), answered)) present(screen);
  // With its key typed the wait passes at once, and the next page is being drawn.
  if (answered) pacing_.drawing(Clock::now());
}

void TerminalSession::drawing_starts() {
  pacing_.drawing(Clock::now());
}

void TerminalSession::feed(const char* bytes, std::size_t length, std::vector<KeyEvent>& out) {
  if (length == 0) return;
  last_byte_ = Clock::now();
  decoder_.feed(reinterpret_cast<const std::uint8_t*>(bytes), length, out);
}

bool TerminalSession::read_available(std::vector<KeyEvent>& out) {
  last_read_ = Clock::now();
  for (;;) {
    pollfd p{tty_, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return true;
    if ((p.revents & POLLIN) == 0) return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    char bytes[512];
    const ssize_t n = ::read(tty_, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    // Bytes after a pause: a held ESC was the Esc key on its own.
    flush_escape_if_due(out);
    feed(bytes, static_cast<std::size_t>(n), out);
    // One read a call: more keys than that cannot fit in the keyboard buffer anyway, and a
    // flood of input (a key held in a fast terminal) stays in the terminal's queue instead of
    // piling up here.
    return true;
  }
}

void TerminalSession::flush_escape_if_due(std::vector<KeyEvent>& out) {
  if (decoder_.pending() && Clock::now() - last_byte_ >= k_escape_wait) decoder_.flush(out);
}

void TerminalSession::read_keys(std::vector<KeyEvent>& out, bool now) {
  take_keyboard();
  out.insert(out.end(), early_keys_.begin(), early_keys_.end());
  early_keys_.clear();
  if (now || Clock::now() - last_read_ >= k_read_interval) {
    if (!read_available(out)) terminal_gone();
  }
  flush_escape_if_due(out);
}

bool TerminalSession::wait_for_keys(const pc::Screen& screen, std::vector<KeyEvent>& out, int also,
                                    std::optional<Clock::time_point> until) {
  take_keyboard();
  const std::size_t before = out.size();
  for (;;) {
    // Keys typed while the probe ran, or while the terminal was measured again for a redraw.
    out.insert(out.end(), early_keys_.begin(), early_keys_.end());
    early_keys_.clear();
    if (!read_available(out)) terminal_gone();
    flush_escape_if_due(out);
    if (out.size() > before) {
      pacing_.drawing(Clock::now());
      return true;
    }
    if (until && Clock::now() >= *until) return false;
    present(screen);
    if (!early_keys_.empty()) continue;
    int timeout = -1;
    const auto wait_until = [&](Clock::duration left) {
      const int ms =
          std::max(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    };
    if (decoder_.pending()) wait_until(k_escape_wait - (Clock::now() - last_byte_));
    if (until) wait_until(*until - Clock::now());
    pollfd p[3] = {{tty_, POLLIN, 0}, {also, POLLIN, 0}, {guard::wakeup_fd(), POLLIN, 0}};
    const int ready = ::poll(p, guard::wakeup_fd() >= 0 ? 3 : 2, timeout);
    if (ready < 0 && errno != EINTR) terminal_gone();
    if (also >= 0 && p[1].revents != 0) return false;
  }
}

}  // namespace terminal
