// The programs on a pseudo-terminal, as a shell starts them: the line the viewer's messages
// leave open is ended on the terminal and nowhere else (volmi, volmi-window, volmi-shot), the
// hint on missing font files; and volmi finding font files on the data path and reading a text
// from a pipe while the keys come from the terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "hosts/terminal/raw_mode.h"
#include "testing/process_runner.h"
#include "testing/shot_runner.h"
#include "testing/terminal/fake_terminal.h"

namespace terminal {
namespace {

namespace fs = std::filesystem;
using testing::Answers;
using testing::FakeTerminal;
using testing::wait_child;
using testing_support::TempDir;

const std::string k_sixel = "\x1bP0;1;0q";  // the start of a page as xterm gets it

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `program` of the build, quoted for sh.
std::string quoted_program(const std::string& program) {
  std::string quoted = "'";  // appended, not prefixed: gcc 12 at -O3 warns wrongly on "'" + s
  quoted += testing_support::program_path(program);
  quoted += "'";
  return quoted;
}

// The exit status of `command` run by sh in `dir` on `terminal`, whose output has everything
// that reached the terminal once it ended; -1 if it did not end in time. `typed` goes in once a
// page is shown, or at once with `at_start`.
int run_in(FakeTerminal& terminal, const fs::path& dir, const std::string& command,
           const std::string& typed = "", bool at_start = false) {
  const std::string script = "cd '" + dir.string() + "' && " + command;
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t program = 0;
  const pid_t pid = terminal.spawn(argv, program);
  if (at_start) {
    terminal.type(typed);
  } else if (!typed.empty()) {
    // The keys once a page is shown (the end of a sixel image): not before, where the
    // viewer's look at the keyboard at a line feed would take them.
    const std::size_t image = terminal.wait_for(k_sixel);
    if (image == std::string::npos || terminal.wait_for("\x1b\\", image) == std::string::npos)
      return -1;
    terminal.type(typed);
  }
  const int status = wait_child(pid, false);
  if (status < 0 || !WIFEXITED(status)) return -1;
  // What the program wrote last may still be on its way through the pty.
  terminal.wait_for("\x01 never sent", 0, std::chrono::milliseconds(100));
  return WEXITSTATUS(status);
}

class VolmiOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("t.txt", "\x82\xA0\x8A\xBF text\r\n");
    volmi_ = quoted_program("hosts/terminal/volmi");
    // Data directories of this test only: no font file of the machine's is found.
    env_ = "XDG_DATA_HOME='" + (dir_.path() / "data").string() + "' XDG_DATA_DIRS='" +
           (dir_.path() / "system").string() + "' ";
  }
  TempDir dir_;
  std::string volmi_, env_;
};

TEST_F(VolmiOnATerminal, ALineLeftOpenIsEndedOnTheTerminalOnly) {
  struct Program {
    std::string name, command;
    bool says_why;  // a line of its own follows the viewer's message
  };
  const Program programs[] = {
      {"volmi", volmi_, true},
      {"volmi-window", quoted_program("hosts/window/volmi-window"), true},
      {"volmi-shot", quoted_program("hosts/shot/volmi-shot") + " --", false},
  };
  // The viewer's bytes exactly in a file; on the terminal (which turns each LF into CR LF) the
  // line they leave open is ended, then comes the program's own line (@ in these texts), which
  // in a file begins a line of its own too.
  struct Case {
    const char* what;
    std::string redirect, on_terminal, in_out, in_err;
    bool font_missing = false;
  };
  const std::string k1 = "CAN NOT OPEN\tK1FONT16.FNT !";
  const Case cases[] = {
      {"a missing text", "missing.txt", "FILE NOT FOUND\r\r\n@", "", ""},
      {"a missing text, standard error into a file", "missing.txt 2>err.txt", "", "",
       "FILE NOT FOUND\n@"},
      {"a missing text, both into one file", "missing.txt >err.txt 2>&1", "", "",
       "FILE NOT FOUND\n@"},
      {"a missing font file", "t.txt", k1 + "\r\r\n@", "", "", true},
      {"a missing font file, both into files", "t.txt >out.txt 2>err.txt", "", k1, "@", true},
      {"a missing font file, both into one file", "t.txt >err.txt 2>&1", "", "", k1 + "\n@", true},
  };
  // Font files installed on this machine are found on the data path: no font file is missing.
  const std::string installed = VOLMI_INSTALL_PREFIX "/share/volmi/k1font16.fnt";
  const bool fonts_installed = fs::exists(installed);
  for (const Program& p : programs) {
    for (const Case& c : cases) {
      if (fonts_installed && c.font_missing) continue;
      SCOPED_TRACE(p.name + ", " + c.what);
      std::string said;
      if (p.says_why && c.font_missing) {
        said = p.name + ": looked for k1font16.fnt in the current directory, " +
               (dir_.path() / "data/volmi").string() +
               ", " VOLMI_INSTALL_PREFIX "/share/volmi and " +
               (dir_.path() / "system/volmi").string() + "; volmi-mkfont makes the font files (" +
               p.name + " --help tells more)\n";
      } else if (p.says_why) {
        said = p.name + ": missing.txt: No such file or directory\n";
      }
      auto with_line = [&](std::string text, bool terminal) {
        if (const std::size_t at = text.find('@'); at != std::string::npos)
          text.replace(at, 1,
                       terminal && !said.empty() ? said.substr(0, said.size() - 1) + "\r\n" : said);
        // Without a line of the program's own, the viewer's bytes are all there is.
        if (said.empty() && text.ends_with("\n") && !terminal) text.pop_back();
        return text;
      };
      fs::remove(dir_.path() / "out.txt");
      fs::remove(dir_.path() / "err.txt");
      FakeTerminal terminal(Answers::xterm_vt340());
      ASSERT_EQ(
          run_in(terminal, dir_.path(),
                 env_ + "SDL_VIDEODRIVER=no-such-driver exec " + p.command + " " + c.redirect),
          1);
      const std::string shown = terminal.output(), tail = with_line(c.on_terminal, true);
      const std::size_t message = std::min(shown.find("FILE NOT"), shown.find("CAN NOT"));
      if (tail.empty()) {
        EXPECT_EQ(message, std::string::npos) << shown;
      } else {
        EXPECT_EQ(message, shown.size() - std::min(tail.size(), shown.size())) << shown;
        EXPECT_TRUE(shown.ends_with(tail)) << shown;
      }
      EXPECT_EQ(file_text(dir_.path() / "out.txt"), with_line(c.in_out, false));
      EXPECT_EQ(file_text(dir_.path() / "err.txt"), with_line(c.in_err, false));
    }
  }
  if (fonts_installed) GTEST_SKIP() << installed << " exists: no case of a missing font file ran";
}

// volmi asks the terminal what it can show as it starts, whatever comes next: the answers are
// read before it ends, however early, and none is left for the shell; nor are keys typed ahead,
// nor the mouse reports it switched on while it showed a page.
TEST_F(VolmiOnATerminal, TheTerminalsAnswersNeverReachTheShell) {
  dir_.write("fonts/k1font16.fnt", testing_support::indexed_font_file(4418));
  struct Case {
    const char* what;
    std::string arguments, typed;
    bool at_start = false;  // typed as volmi starts, before it reads the answers: kept for it
  };
  const Case cases[] = {
      {"a missing text", "missing.txt", ""},
      {"a missing font file", "t.txt", ""},
      {"too many parameters", "t.txt /e /m0 /m1 /t", ""},
      {"a page shown, then x", "t.txt /f=fonts/", "x"},
      {"q typed at once", "t.txt /f=fonts/", "q", true},
      // More than volmi reads at once, as from a key held to the end: the rest is thrown away.
      {"x and a held Space", "t.txt /f=fonts/", "x" + std::string(1500, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_.path() / "left.txt");
    FakeTerminal terminal(Answers::xterm_vt340());
    // The shell's next read, as soon as volmi has ended: whatever the terminal still holds.
    ASSERT_EQ(run_in(terminal, dir_.path(),
                     env_ + volmi_ + " " + c.arguments +
                         "; stty -icanon -echo min 0 time 3; od -An -c > left.txt",
                     c.typed, c.at_start),
              0);
    const std::string output = terminal.output();
    EXPECT_NE(output.find("\x1b[c"), std::string::npos);  // the probe went out
    EXPECT_EQ(file_text(dir_.path() / "left.txt"), "");
    // Mouse reports on while a page is shown, and off again before the shell reads.
    const bool paged = !c.typed.empty() && !c.at_start;
    EXPECT_EQ(output.find("\x1b[?1000h\x1b[?1006h") != std::string::npos, paged);
    if (paged) {
      EXPECT_GT(output.rfind("\x1b[?1006l\x1b[?1000l"), output.rfind("\x1b[?1000h"));
    }
  }
}

TEST_F(VolmiOnATerminal, FontFilesAreFoundInTheUsersDataDirectoryFromAnEmptyDirectory) {
  dir_.write("data/volmi/k1font16.fnt", testing_support::indexed_font_file(4418));
  fs::create_directories(dir_.path() / "empty");
  FakeTerminal terminal(Answers::xterm_vt340());
  const int status =
      run_in(terminal, dir_.path() / "empty", env_ + "exec " + volmi_ + " ../t.txt", "x");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(terminal.output().find("CAN NOT OPEN"), std::string::npos);
  EXPECT_NE(terminal.output().find(k_sixel), std::string::npos);  // a page was shown
}

TEST_F(VolmiOnATerminal, TheTextComesThroughAPipeAndTheKeysFromTheTerminal) {
  dir_.write("k1font16.fnt", testing_support::indexed_font_file(4418));
  FakeTerminal terminal(Answers::xterm_vt340());
  const int status =
      run_in(terminal, dir_.path(), "cat t.txt | " + env_ + "exec " + volmi_ + " -", "x");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(terminal.output().find("FILE NOT FOUND"), std::string::npos);
  EXPECT_NE(terminal.output().find(k_sixel), std::string::npos);
}

TEST_F(VolmiOnATerminal, DashWithTheTerminalAsStandardInputIsRefused) {
  FakeTerminal terminal(Answers::xterm_vt340());
  EXPECT_EQ(run_in(terminal, dir_.path(), "exec " + volmi_ + " -"), 2);
  EXPECT_NE(terminal.output().find("volmi: - reads the text from standard input, which is a "
                                   "terminal here"),
            std::string::npos)
      << terminal.output();
  EXPECT_EQ(terminal.output().find("\x1b["), std::string::npos);  // the terminal untouched
}

// What volmi says, after the viewer's bytes or instead of starting, on standard error (a file
// here) and on a line of its own.
TEST_F(VolmiOnATerminal, SaysWhyOnALineOfItsOwn) {
  const std::string data = (dir_.path() / "data/volmi").string();
  const std::string k1 = testing_support::indexed_font_file(4418);
  const std::string make_again = "; volmi-mkfont makes the font files again\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // written for the case
    std::string arguments, typed;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"standard input closed",
       {},
       "- <&-",
       "",
       2,
       "volmi: - reads the text from standard input, which is closed here; pipe a text into it\n"},
      {"an encoding with a /",
       {},
       "--encoding=// t.txt",
       "",
       2,
       "volmi: iconv knows no encoding //; iconv -l lists those it knows\n"},
      {"an encoding with flags",
       {},
       "--encoding=utf-8//ignore t.txt",
       "",
       2,
       "volmi: iconv knows no encoding utf-8//ignore; iconv -l lists those it knows\n"},
      {"a directory as standard input",
       {{"k1font16.fnt", k1}},
       "- < .",
       " ",
       1,
       "volmi: cannot read standard input: Is a directory\n"},
      {"an empty K1 file on the data path",
       {{"data/volmi/k1font16.fnt", ""}},
       "t.txt",
       "",
       1,
       " read error !(code0002)\nvolmi: " + data +
           "/k1font16.fnt is not a whole font file (0 "
           "bytes)" +
           make_again},
      {"a replacement cut short",
       {{"data/volmi/k1font16.fnt", k1}, {"data/volmi/.k2font16.fnt.new", ""}},
       "t.txt",
       "q",
       1,
       "volmi: " + data +
           "/ holds font files that volmi-mkfont did not finish replacing; run "
           "volmi-mkfont again for that directory\n"},
      {"/f= without its separator",
       {{"fonts/k1font16.fnt", k1}},
       "t.txt /f=fonts",
       "",
       1,
       "volmi: there is no fontsk1font16.fnt (the text of /f= is used as it stands: /f=fonts/, "
       "ending in /, reads fonts/k1font16.fnt); volmi-mkfont makes the font files where volmi "
       "finds them without /f= (volmi --help tells where)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : c.files) dir_.write(name, bytes);
    FakeTerminal terminal(Answers::xterm_vt340());
    EXPECT_EQ(run_in(terminal, dir_.path(),
                     env_ + "exec " + volmi_ + " " + c.arguments + " 2>err.txt", c.typed),
              c.status);
    EXPECT_EQ(file_text(dir_.path() / "err.txt"), c.err);
    EXPECT_TRUE(same_modes(terminal.modes(), terminal.original_modes()));
    for (const char* made : {"k1font16.fnt", "data", "fonts"}) fs::remove_all(dir_.path() / made);
  }
}

// What timeout, a shell's kill or ulimit -t sends, beyond the usual signals: the terminal is
// given back, then volmi ends by the signal.
TEST_F(VolmiOnATerminal, AnySignalThatEndsItGivesTheTerminalBackFirst) {
  dir_.write("k1font16.fnt", testing_support::indexed_font_file(4418));
  for (const int signal : {SIGUSR1, SIGALRM, SIGXCPU, SIGPWR, SIGRTMIN + 3}) {
    SCOPED_TRACE(strsignal(signal));
    FakeTerminal terminal(Answers::xterm_vt340());
    const std::string script = "cd '" + dir_.path().string() + "' && exec " + volmi_ + " t.txt";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t program = 0;
    const pid_t pid = terminal.spawn(argv, program);
    const std::size_t image = terminal.wait_for(k_sixel);
    ASSERT_NE(image, std::string::npos);
    ASSERT_NE(terminal.wait_for("\x1b\\", image), std::string::npos);
    ::kill(program, signal);
    const int status = wait_child(pid, false);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(same_modes(terminal.modes(), terminal.original_modes()));
    // The normal screen again, read from the terminal as it comes.
    EXPECT_NE(terminal.wait_for("\x1b[?1049l", image), std::string::npos);
  }
}

}  // namespace
}  // namespace terminal

namespace terminal {
namespace {

// A text from a pipe that goes quiet: what is drawn shows at once with the mark, and keys are
// read meanwhile. Q ends volmi as the viewer's Q does; another key waits for the viewer, which
// takes it once the text goes on (here at the end of the text).
TEST_F(VolmiOnATerminal, APipeThatGoesQuietShowsThePageAndTakesKeys) {
  dir_.write("k1font16.fnt", testing_support::indexed_font_file(4418));
  const fs::path fifo = dir_.path() / "pipe";
  for (const bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "Q" : "another key");
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FakeTerminal terminal(Answers::xterm_vt340());
    const std::string script =
        "cd '" + dir_.path().string() + "' && " + env_ + "exec " + volmi_ + " - < pipe";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t program = 0;
    const pid_t pid = terminal.spawn(argv, program);
    // Opened after the fork, so that only this process holds the pipe's writing end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string line = "\x82\xA0\x8A\xBF text that stops here\r\n";
    ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const std::size_t mark = terminal.wait_for("waiting for input");
    ASSERT_NE(mark, std::string::npos) << "no page while the pipe is quiet";
    EXPECT_NE(terminal.output().rfind(k_sixel, mark), std::string::npos);
    terminal.type(quit ? "Q" : "x");
    if (quit) {
      EXPECT_EQ(wait_child(pid, false), 1 << 8);  // status 1, before any more text came
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      int status = 0;
      EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended without the viewer";
      ::close(writer);  // the end of the text: the viewer's wait there takes the x
      EXPECT_EQ(wait_child(pid, false), 1 << 8);
    }
    if (quit) ::close(writer);
    const termios now = terminal.modes(), before = terminal.original_modes();
    EXPECT_TRUE(now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag &&
                now.c_oflag == before.c_oflag);
  }
}

}  // namespace
}  // namespace terminal
