// volmi's terminal handling in a child process on a pseudo-terminal: keys read and decoded,
// redraw after a resize, and the terminal given back on every way out.
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "hosts/terminal/raw_mode.h"
#include "testing/terminal/fake_terminal.h"

namespace terminal {
namespace {

using testing::Answers;
using testing::FakeTerminal;
using testing::wait_child;

constexpr const char* k_child[] = {VOLMI_SESSION_CHILD, nullptr};
const std::string k_enter = "\x1b[?1049h";
const std::string k_leave = "\x1b[?1049l";

// Starts the child and waits for its first frame; the output offset after it. `pid` is the
// process that ends as the child ends, `child` the child itself.
std::size_t start(FakeTerminal& terminal, pid_t& pid, pid_t& child) {
  pid = terminal.spawn(k_child, child);
  const std::size_t entered = terminal.wait_for(k_enter);
  if (entered == std::string::npos) return entered;
  return terminal.wait_for("\x1b\\\x1b[H", entered);  // the end of the sixel frame
}

// The terminal as the shell had it: same modes, normal screen, cursor shown.
void expect_given_back(const FakeTerminal& terminal, std::size_t after) {
  EXPECT_TRUE(same_modes(terminal.modes(), terminal.original_modes()));
  const std::size_t left = terminal.wait_for(k_leave, after, std::chrono::milliseconds(1000));
  ASSERT_NE(left, std::string::npos);
  const std::string output = terminal.output();
  const std::string tail = output.substr(after, left - after);
  EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[?80l"), std::string::npos);  // xterm's sixel display mode reset
  // With no image string open, a string terminator is a stray byte pair (kitty logs it).
  const std::size_t frame_end = output.rfind("\x1b\\\x1b[H", left);
  if (frame_end != std::string::npos && frame_end >= after) {
    EXPECT_EQ(output.substr(frame_end + 5, left - frame_end - 5).find("\x1b\\"), std::string::npos);
  } else {
    EXPECT_EQ(tail.find("\x1b\\"), std::string::npos);
  }
  EXPECT_EQ(output.find(k_leave, left), std::string::npos) << "given back twice";
}

TEST(Session, KeysAreDecodedAndCtrlCEndsNothing) {
  FakeTerminal terminal(Answers::xterm_vt340());
  pid_t pid = 0, child = 0;
  const std::size_t shown = start(terminal, pid, child);
  ASSERT_NE(shown, std::string::npos);
  EXPECT_FALSE(same_modes(terminal.modes(), terminal.original_modes()));
  // In pieces, as a person types; the lone ESC after a pause.
  for (const char* bytes : {"\x13", "\x03", "\x1b[6~", "\x1bOP", "\x1c", "\x1b[1;5A"}) {
    terminal.type(bytes);
  }
  EXPECT_NE(terminal.wait_for("<key 1f13><key 2e03><key 5100><key 3b00><break><key 4800>", shown),
            std::string::npos);
  terminal.type("\x1b");
  const std::size_t esc = terminal.wait_for("<key 011b>", shown);
  EXPECT_NE(esc, std::string::npos);
  terminal.type("q");
  const int status = wait_child(pid, false);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_given_back(terminal, shown);
}

TEST(Session, EveryEndingSignalGivesTheTerminalBack) {
  // Those a shell, timeout or ulimit sends, then faults of volmi's own.
  const int signals[] = {SIGTERM, SIGHUP, SIGPIPE, SIGUSR1,  SIGUSR2,  SIGALRM, SIGVTALRM,
                         SIGXCPU, SIGIO,  SIGPWR,  SIGRTMIN, SIGRTMAX, SIGABRT, SIGSEGV};
  for (const int signal_number : signals) {
    SCOPED_TRACE(strsignal(signal_number));
    FakeTerminal terminal(Answers::xterm_vt340());
    pid_t pid = 0, child = 0;
    const std::size_t shown = start(terminal, pid, child);
    ASSERT_NE(shown, std::string::npos);
    if (signal_number == SIGSEGV) {
      terminal.type("\x1bx");  // a real fault: Alt-X writes through a null pointer
    } else {
      ::kill(child, signal_number);
    }
    const int status = wait_child(pid, false);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    expect_given_back(terminal, shown);
  }
}

TEST(Session, StopGivesBackAndContinueTakesAgainAndRedraws) {
  FakeTerminal terminal(Answers::xterm_vt340());
  pid_t pid = 0, child = 0;
  const std::size_t shown = start(terminal, pid, child);
  ASSERT_NE(shown, std::string::npos);
  const termios raw = terminal.modes();

  ::kill(child, SIGTSTP);
  ASSERT_TRUE(testing::wait_stopped(child));
  const std::size_t left = terminal.wait_for(k_leave, shown);
  ASSERT_NE(left, std::string::npos);
  EXPECT_TRUE(same_modes(terminal.modes(), terminal.original_modes()));

  ::kill(child, SIGCONT);
  const std::size_t back = terminal.wait_for(k_enter, left);
  ASSERT_NE(back, std::string::npos);
  EXPECT_NE(terminal.wait_for("\x1bP0;1;0q", back), std::string::npos) << "no redraw";
  // Once, though the stop's handler and the resume's both run.
  EXPECT_EQ(terminal.output().find(k_enter, back), std::string::npos) << "entered twice";
  EXPECT_TRUE(same_modes(terminal.modes(), raw));

  terminal.type("q");
  const int status = wait_child(pid, false);
  ASSERT_TRUE(WIFEXITED(status));
  expect_given_back(terminal, back);
}

// A resize measures the terminal again, its sixel limit too, and draws the page at the new
// scale; a smaller window keeps the status row in view.
TEST(Session, ResizeRedrawsAtTheNewScale) {
  const std::string xterm_da1 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
  const struct {
    const char* name;
    Answers answers;
    std::string replies;  // to the queries after the resize; "" for the same as at the start
    int columns, rows, x_pixels, y_pixels;
    std::string raster;  // of the frame drawn then
  } cases[] = {
      // 2000 × 1200 pixels above the last row: scale 3.
      {"sixel, sizes from TIOCGWINSZ only", Answers{"\x1b[?62;4c"}, "", 200, 61, 2000, 1220,
       "1920;1200"},
      {"xterm grown to 1920 x 1200: its limit grows too", Answers::xterm_vt340(),
       "\x1b[?2;0;1916;1196S" + xterm_da1, 191, 59, 1920, 1200, "1280;800"},
      {"xterm grown, its limit as at the start", Answers::xterm_vt340(), "", 191, 59, 1920, 1200,
       "640;400"},
      {"xterm shrunk to 420 x 300: whole lines, then the status row", Answers::xterm_vt340(),
       "\x1b[?2;0;416;296S" + xterm_da1, 41, 14, 420, 300, "410;256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(c.answers);
    pid_t pid = 0, child = 0;
    const std::size_t shown = start(terminal, pid, child);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_NE(terminal.output().find("\"1;1;640;400#"), std::string::npos);
    if (!c.replies.empty()) terminal.set_replies(c.replies);
    terminal.resize(c.columns, c.rows, c.x_pixels, c.y_pixels);  // the kernel sends SIGWINCH
    EXPECT_NE(terminal.wait_for("\x1b[2J\x1b[H\x1bP0;1;0q\"1;1;" + c.raster + "#", shown),
              std::string::npos)
        << terminal.output().substr(shown, 200);
    terminal.type("q");
    EXPECT_TRUE(WIFEXITED(wait_child(pid, false)));
  }
}

}  // namespace
}  // namespace terminal
