// volmi on fake terminals that cannot show its pages, tmux and screen among them: nothing is sent
// that the multiplexer would misread, and one line says what works instead.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/shot_runner.h"
#include "testing/terminal/fake_terminal.h"

namespace terminal {
namespace {

using testing::Answers;
using testing::FakeTerminal;

// VOLMI_BIN names the build directory, not the program. When it is unset the path is relative, so
// the test must run from the directory that holds build/.
std::string volmi_binary() {
  const char* bin = std::getenv("VOLMI_BIN");
  return std::string(bin ? bin : "build") + "/hosts/terminal/volmi";
}

struct Case {
  const char* name;
  Answers answers;
  std::vector<std::string> env;  // NAME=value, over an environment without any of them
  const char* message;           // the line volmi ends with; "" when it draws
  // ESC _ opens a kitty graphics command and ESC P the control string that carries a sixel image,
  // so a case forbids the opening bytes, whatever would follow them.
  const char* never_sent;        // a string that must not reach the terminal
};

TEST(CannotDraw, MultiplexersAreNamedAndGetNothingTheyWouldMisread) {
  const std::string tmux = "TMUX=/tmp/tmux-1000/default,4242,0";
  // The advice in the message depends on the environment: volmi-window where DISPLAY or
  // WAYLAND_DISPLAY is set, volmi-shot where neither is.
  const Case cases[] = {
      {"tmux 3.3",
       Answers::tmux33(),
       {tmux, "DISPLAY=:0"},
       "volmi: tmux 3.3a passes no images: run volmi outside tmux, or use volmi-window",
       "\x1b_"},
      {"tmux 3.3, kitty graphics asked for",
       Answers::tmux33(),
       {tmux, "VOLMI_GRAPHICS=kitty"},
       "volmi: tmux 3.3a passes no images: run volmi outside tmux, or make PNG pages with "
       "volmi-shot",
       "\x1b_"},
      {"tmux 3.3, sixel asked for",
       Answers::tmux33(),
       {tmux, "VOLMI_GRAPHICS=sixel", "WAYLAND_DISPLAY=wayland-0"},
       "volmi: tmux 3.3a passes no images: run volmi outside tmux, or use volmi-window",
       "\x1bP"},
      // Over ssh into tmux only TERM tells: tmux's default, "screen", then its XTVERSION reply.
      {"tmux 3.3 over ssh",
       Answers::tmux33(),
       {"TERM=screen"},
       "volmi: tmux 3.3a passes no images: run volmi outside tmux, or make PNG pages with "
       "volmi-shot",
       "\x1b_"},
      {"screen",
       Answers::screen49(),
       {"STY=4242.pts-1.host"},
       "volmi: screen passes no images: run volmi outside screen, or make PNG pages with "
       "volmi-shot",
       "\x1b_"},
      {"a terminal without images on a desktop",
       Answers::plain(),
       {"DISPLAY=:0"},
       "volmi: this terminal shows neither kitty graphics nor sixel images; run volmi in kitty, "
       "xterm -ti vt340, mlterm or another terminal that does, or use volmi-window",
       "\x1bP"},
      {"tmux 3.4 built with sixel draws", Answers::tmux34_sixel(), {tmux}, "", "\x1b_"},
  };
  testing_support::TempDir dir;
  dir.write("k1font16.fnt", testing_support::indexed_font_file(4418));
  const std::string text = dir.write("t.txt", "Line 1\r\nLine 2\r\n").string();
  const std::string fonts = "/f=" + dir.path().string() + "/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(c.answers);
    std::vector<std::string> args{"/usr/bin/env"};
    // These may be set in the session that runs the test, and would change what volmi decides. The
    // env options -u come first, then the case's own assignments, then the program, the order that
    // env requires.
    for (const char* name : {"TMUX", "STY", "DISPLAY", "WAYLAND_DISPLAY", "VOLMI_GRAPHICS"})
      args.insert(args.end(), {"-u", name});
    args.insert(args.end(), c.env.begin(), c.env.end());
    args.insert(args.end(), {volmi_binary(), text, fonts});
    std::vector<const char*> argv;
    // The pointers lead into the strings of args, so args must not change between here and the
    // spawn. The null pointer ends the list.
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_t program = 0;
    const pid_t pid = terminal.spawn(argv.data(), program);
    ASSERT_GT(pid, 0);
    // An empty message marks a case that draws. There volmi stays on the page, so the test waits
    // for the start of a sixel image and types q to end it.
    if (*c.message) {
      EXPECT_NE(terminal.wait_for(c.message), std::string::npos) << terminal.output();
    } else {
      EXPECT_NE(terminal.wait_for("\x1bP"), std::string::npos) << "no sixel image";
      terminal.type("q");
    }
    const int status = testing::wait_child(pid, false);
    // The exit status means something only after a normal exit, so a death by signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Checked once the child has ended, when it can send nothing more.
    EXPECT_EQ(terminal.output().find(c.never_sent), std::string::npos) << terminal.output();
  }
}

}  // namespace
}  // namespace terminal
