#include "hosts/terminal/terminal_guard.h"

#include "hosts/ending_signals.h"
#include "hosts/terminal/raw_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace terminal::guard {
namespace {

struct Bytes {
  char data[256];
  std::size_t size;
};

int g_tty = -1;
termios g_original{};
termios g_raw{};
Bytes g_enter{};
Bytes g_leave{};
std::atomic<bool> g_raw_on{false};
std::atomic<bool> g_graphics_on{false};
std::atomic<bool> g_restored{false};
std::atomic<bool> g_redraw{false};
std::atomic<bool> g_given_back{false};  // by a stop, and not yet taken again
std::atomic<int> g_frame_writes{0};     // FrameWriteBlocks open: an image string may be unfinished
int g_wake_read = -1, g_wake_write = -1;

// Besides those sent from outside (ending_signals): the faults of volmi's own code.
constexpr int k_crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void write_all(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size) {
    const ssize_t n = ::write(g_tty, bytes.data + done, bytes.size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone: nothing more can be given back
    done += static_cast<std::size_t>(n);
  }
}

void set_modes(const termios& modes) {
  while (::tcsetattr(g_tty, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
}

void wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_wake_write, &byte, 1);
}

// Back to the terminal as the user had it; the state flags keep what was on, for a resume.
// What has come in unread is thrown away: keys typed ahead (a held Space) or replies still on
// their way would otherwise be read by the shell.
void give_back() {
  // A string terminator ends an image string a signal cut short; sent with none open, kitty
  // logs it as a parse error.
  if (g_graphics_on.load() && g_frame_writes.load() > 0) write_all(Bytes{"\x1b\\", 2});
  if (g_graphics_on.load()) write_all(g_leave);
  if (g_raw_on.load()) {
    ::tcflush(g_tty, TCIFLUSH);
    set_modes(g_original);
  }
  g_given_back = true;
}

// The modes again, and the presentation once after it was given back: a resume after a stop
// runs both the stop's handler and the resume's, and the enter bytes save the user's title on
// the terminal's title stack, once for each time the leave bytes restore it.
void take_again() {
  if (g_raw_on.load()) set_modes(g_raw);
  if (g_given_back.exchange(false) && g_graphics_on.load()) write_all(g_enter);
}

void restore_once() {
  if (g_restored.exchange(true)) return;
  give_back();
  g_graphics_on = false;
  g_raw_on = false;
}

void unblock(int signal_number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void set_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

// Restore, then die of the same signal by its default action: the shell sees 128 + signal.
void on_fatal_signal(int signal_number) {
  restore_once();
  set_handler(signal_number, SIG_DFL);
  unblock(signal_number);
  raise(signal_number);
}

void on_stop(int) {
  const int saved_errno = errno;
  const bool active = !g_restored.load();
  if (active) give_back();
  set_handler(SIGTSTP, SIG_DFL);
  unblock(SIGTSTP);
  raise(SIGTSTP);  // stops here until SIGCONT
  set_handler(SIGTSTP, on_stop);
  if (active && !g_restored.load()) {
    take_again();
    g_redraw = true;
    wake();
  }
  errno = saved_errno;
}

// A resume not through on_stop (after SIGSTOP, say): the shell may have set its own modes.
void on_continue(int) {
  const int saved_errno = errno;
  if (!g_restored.load() && (g_raw_on.load() || g_graphics_on.load())) {
    take_again();
    g_redraw = true;
    wake();
  }
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  g_redraw = true;
  wake();
  errno = saved_errno;
}

void copy(Bytes& to, std::string_view from) {
  to.size = std::min(from.size(), sizeof to.data);
  std::memcpy(to.data, from.data(), to.size);
}

}  // namespace

void install(int tty, const termios& original) {
  g_tty = tty;
  g_original = original;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_wake_read = pipe_fds[0];
    g_wake_write = pipe_fds[1];
  }
  for (const int s : k_crash_signals) set_handler(s, on_fatal_signal);
  for (const int s : ending_signals()) set_handler(s, on_fatal_signal);
  set_handler(SIGTSTP, on_stop);
  set_handler(SIGCONT, on_continue);
  set_handler(SIGWINCH, on_resize);
  std::atexit(restore_once);
}

void set_presentation(std::string_view enter, std::string_view leave) {
  copy(g_enter, enter);
  copy(g_leave, leave);
}

void set_raw(bool on) {
  if (on == g_raw_on.load() || g_restored.load()) return;
  if (on) {
    termios current{};
    if (::tcgetattr(g_tty, &current) == 0) g_original = current;
    g_raw = raw_mode(g_original);
  }
  FrameWriteBlock block;
  if (!on) ::tcflush(g_tty, TCIFLUSH);  // as give_back() does
  g_raw_on = on;
  set_modes(on ? g_raw : g_original);
}

void set_line_input(bool on) {
  if (!g_raw_on.load() || g_restored.load()) return;
  FrameWriteBlock block;
  g_raw = on ? line_input_mode(g_original) : raw_mode(g_original);
  set_modes(g_raw);
}

void set_graphics(bool on) {
  if (on == g_graphics_on.load() || g_restored.load()) return;
  FrameWriteBlock block;
  write_all(on ? g_enter : g_leave);
  g_graphics_on = on;
}

bool graphics() {
  return g_graphics_on.load();
}

void restore_for_exit() {
  restore_once();
}

int wakeup_fd() {
  return g_wake_read;
}

bool take_redraw_request() {
  char bytes[64];
  while (::read(g_wake_read, bytes, sizeof bytes) > 0) {
  }
  return g_redraw.exchange(false);
}

namespace {
sigset_t frame_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}
}  // namespace

FrameWriteBlock::FrameWriteBlock() {
  const sigset_t set = frame_signals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
  ++g_frame_writes;
}

FrameWriteBlock::~FrameWriteBlock() {
  --g_frame_writes;
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace terminal::guard
