#include "testing/terminal/fake_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace terminal::testing {

// Where a set has replies, the DA1 answer (ESC [ ? ... c) comes last, as the query it answers is
// the last of the probe.
Answers Answers::kitty() {
  return {"\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[4;600;1000t\x1b[6;20;10t\x1b[?62;c"};
}
Answers Answers::xterm_vt340() {
  return {"\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;1000;600S\x1b[?63;1;2;4;6;9;15;16;22;28c", 1004, 604};
}
Answers Answers::plain() {
  return {"\x1b[?1;2c"};
}
Answers Answers::tmux33() {
  return {"\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c"};
}
// The attribute 4 in the DA1 answer announces sixel graphics; the tmux 3.3a set lacks it.
Answers Answers::tmux34_sixel() {
  return {"\x1bP>|tmux 3.4\x1b\\\x1b[?1;2;4c"};
}
Answers Answers::screen49() {
  return {"\x1b[?1;2c"};
}
Answers Answers::silent() {
  return {""};
}

FakeTerminal::FakeTerminal(Answers answers) : answers_(std::move(answers)) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(answers_.columns);
  size.ws_row = static_cast<unsigned short>(answers_.rows);
  size.ws_xpixel = static_cast<unsigned short>(answers_.x_pixels);
  size.ws_ypixel = static_cast<unsigned short>(answers_.y_pixels);
  // The modes of a fresh pseudo-terminal: canonical, echoing, with signal keys, as a shell has it.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave_, &original_);
  // Started last, once both ends are open. When openpty fails no thread exists, which is why the
  // destructor asks whether it is joinable.
  reader_ = std::thread([this] { read_loop(); });
}

FakeTerminal::~FakeTerminal() {
  // A shell not yet waited for: it, and the program's process group below it, end now. Left
  // running, the shell (a fork of the test) would keep the test's output open for its runner.
  for (const auto& [shell, program] : spawned_) {
    if (::waitpid(shell, nullptr, WNOHANG) != 0) continue;  // ended and waited for, or not ours
    // A negative pid addresses a process group; the program made itself the leader of its own, so
    // its pid is the group's number.
    if (program > 0) ::kill(-program, SIGKILL);
    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
  }
  // The reader's poll gives up after 10 ms, so it soon sees the flag. The descriptors are closed
  // only after the join, because the thread still uses the master.
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  ::close(master_);
  ::close(slave_);
}

// Forks twice: the outer process leads a new session with the slave as its controlling terminal,
// the inner one takes the foreground and becomes the program. Returns the outer pid; the inner one
// travels back through the pipe into `program`.
pid_t FakeTerminal::spawn(const char* const* argv, pid_t& program) {
  int report[2];
  if (::pipe(report) != 0) return -1;
  const pid_t shell = ::fork();
  if (shell == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    // Set before the second fork so that the program inherits it.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setpgid(0, 0);
      ::signal(SIGTTOU, SIG_IGN);  // taking the terminal from the background
      ::tcsetpgrp(slave_, ::getpid());
      ::signal(SIGTTOU, SIG_DFL);
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::dup2(slave_, 2);
      // Whatever terminal the tests run in: a multiplexer's TERM would be taken as a hint.
      ::setenv("TERM", "xterm-256color", 1);
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    [[maybe_unused]] const ssize_t n = ::write(report[1], &child, sizeof child);
    int status = 0;
    // Without WUNTRACED a stopped program does not end this wait; an interrupted wait is simply
    // repeated.
    while (::waitpid(child, &status, 0) != child) {
    }
    // Dies of the same signal as the program, so that whoever waits for the shell sees that signal
    // in its status. The default action is restored first, since an inherited setting could keep
    // the signal from killing.
    if (WIFSIGNALED(status)) {
      ::signal(WTERMSIG(status), SIG_DFL);
      ::kill(::getpid(), WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
  }
  ::close(report[1]);
  // If the first fork failed, no writer is left and the read ends at once with 0 bytes, leaving -1
  // here.
  program = -1;
  if (::read(report[0], &program, sizeof program) != sizeof program) program = -1;
  ::close(report[0]);
  if (shell > 0) spawned_.emplace_back(shell, program);
  return shell;
}

bool wait_stopped(pid_t pid, bool stopped, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    if (FILE* f = std::fopen(path, "r")) {
      char state = 0;
      // The line begins `pid (name) state`. Only the state letter is stored, so one field means
      // success; T is a process stopped by a signal.
      const int fields = std::fscanf(f, "%*d (%*[^)]) %c", &state);
      std::fclose(f);
      if (fields == 1 && (state == 'T') == stopped) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void FakeTerminal::type(const std::string& bytes) {
  [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
}

void FakeTerminal::set_replies(const std::string& replies) {
  std::lock_guard lock(mutex_);
  answers_.replies = replies;
}

// A changed size makes the kernel send SIGWINCH to the foreground process group, which is how a
// running program learns of it.
void FakeTerminal::resize(int columns, int rows, int x_pixels, int y_pixels) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_xpixel = static_cast<unsigned short>(x_pixels);
  size.ws_ypixel = static_cast<unsigned short>(y_pixels);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

std::string FakeTerminal::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

std::size_t FakeTerminal::wait_for(const std::string& text, std::size_t from,
                                   std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    {
      std::lock_guard lock(mutex_);
      const std::size_t at = output_.find(text, from);
      // The position just past the match can serve as `from` for the next wait: 3 bytes found at
      // 10 give 13.
      if (at != std::string::npos) return at + text.size();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::string::npos;
}

termios FakeTerminal::modes() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

void FakeTerminal::read_loop() {
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char bytes[4096];
    const ssize_t n = ::read(master_, bytes, sizeof bytes);
    if (n <= 0) {
      // Linux reports EIO on the master while nobody holds the slave open, and poll then returns
      // at once; the pause keeps this loop from spinning.
      if (n < 0 && errno == EIO) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    std::string reply;
    {
      std::lock_guard lock(mutex_);
      output_.append(bytes, static_cast<std::size_t>(n));
      // Answer each DA1 query (the probe's last) with the whole set of replies.
      for (std::size_t at; (at = output_.find("\x1b[c", answered_up_to_)) != std::string::npos;) {
        // Steps over the three bytes of the query, so that it is answered once. Because the search
        // covers the whole buffer from this mark, a query split over two reads is found too.
        answered_up_to_ = at + 3;
        reply += answers_.replies;
      }
    }
    // Typed after the lock is released, so a write that blocks does not hold up callers reading
    // the output.
    if (!reply.empty()) type(reply);
  }
}

// Returns the raw wait status, to be taken apart with the W... macros. At the deadline the child
// is killed and reaped, and the result is -1.
int wait_child(pid_t pid, bool stopped_too, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG | (stopped_too ? WUNTRACED : 0));
    if (r == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

void wait_until_quiet(const FakeTerminal& terminal) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::size_t size = terminal.output().size();
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    const std::size_t now = terminal.output().size();
    // The buffer only grows, so comparing sizes is enough to notice new output; each change
    // restarts the 250 ms of quiet. At the 10 s deadline the function returns all the same.
    if (now != size) {
      size = now;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= 250ms) {
      return;
    }
  }
}

}  // namespace terminal::testing
