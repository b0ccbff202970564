// Test support: the terminal end of a pseudo-terminal, answering the probe like a chosen
// terminal and recording every byte the program sends.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace terminal::testing {

// What the fake terminal answers to the probe's DA1 query (all its replies, in one write).
struct Answers {
  std::string replies;
  int x_pixels = 1000, y_pixels = 600;  // TIOCGWINSZ's, for 100 × 30 cells of 10 × 20
  int columns = 100, rows = 30;
  static Answers kitty();  // kitty 0.26: graphics OK, cell 10×20, DA1 without sixel
  // xterm 379 -ti vt340: DA1 with 4, XTSMGRAPHICS 1000×600, TIOCGWINSZ with its border
  static Answers xterm_vt340();
  static Answers plain();         // DA1 without sixel, nothing else
  static Answers tmux33();        // tmux 3.3a: XTVERSION, its own DA1, nothing else
  static Answers tmux34_sixel();  // tmux 3.4 built with sixel: DA1 with 4
  static Answers screen49();      // screen 4.9: its own DA1 only
  static Answers silent();        // nothing at all
};

class FakeTerminal {
 public:
  // A pseudo-terminal of the answers' cells and pixels (100×30 cells, 1000×600 pixels unless
  // they say otherwise), in the modes a shell leaves.
  explicit FakeTerminal(Answers answers);
  ~FakeTerminal();
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  int program_side() const { return slave_; }  // the program's terminal (in this process)
  int terminal_side() const { return master_; }
  // Starts `argv` on the pseudo-terminal as a shell would: a session leader (the "shell", the
  // returned pid, which ends as the program ends: same status, same signal) and the program in
  // its own foreground process group, whose pid goes to `program`. So job control works: a
  // process group with no shell above it would ignore SIGTSTP. Whatever still runs when the
  // terminal is destroyed (a test that stopped early) is killed then.
  pid_t spawn(const char* const* argv, pid_t& program);

  void type(const std::string& bytes);
  // From now on each DA1 query is answered with `replies`.
  void set_replies(const std::string& replies);
  // The window takes a new size; the kernel sends SIGWINCH to the program's process group.
  void resize(int columns, int rows, int x_pixels, int y_pixels);
  // Everything the program wrote so far.
  std::string output() const;
  // Waits until the output holds `text` after offset `from`; the offset just past it, or
  // std::string::npos after `limit`.
  std::size_t wait_for(const std::string& text, std::size_t from = 0,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;
  termios modes() const;
  const termios& original_modes() const { return original_; }

 private:
  void read_loop();

  Answers answers_;
  int master_ = -1, slave_ = -1;
  termios original_{};
  mutable std::mutex mutex_;
  std::string output_;
  std::size_t answered_up_to_ = 0;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::vector<std::pair<pid_t, pid_t>> spawned_;  // each shell and its program
};

// Waits for a child to end or stop, at most `limit`; the wait status, or -1 (the child is then
// killed).
// Whether process `pid` is stopped; waits for it up to `limit`.
bool wait_stopped(pid_t pid, bool stopped = true,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

int wait_child(pid_t pid, bool stopped_too,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// Waits until the program in `terminal` has sent nothing for a quarter of a second, at most 10 s.
void wait_until_quiet(const FakeTerminal& terminal);

}  // namespace terminal::testing
