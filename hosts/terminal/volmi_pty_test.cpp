// The programs on a pseudo-terminal, as a shell starts them: the line the viewer's messages
// leave open is ended on the terminal and nowhere else (volmi, volmi-window, volmi-shot), the
// hint on missing font files; and volmi finding font files on the data path and reading a text
// from a pipe while the keys come from the terminal.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
    bool hint;  // it says where the font files were looked for
  };
  const Program programs[] = {
      {"volmi", volmi_, true},
      {"volmi-window", quoted_program("hosts/window/volmi-window"), true},
      {"volmi-shot", quoted_program("hosts/shot/volmi-shot") + " --", false},
  };
  // The viewer's bytes exactly in a file; on the terminal (which turns each LF into CR LF) the
  // line they leave open is ended, then comes the hint (@ in these texts).
  struct Case {
    const char* what;
    std::string redirect, on_terminal, in_out, in_err;
    bool font_missing = false;
  };
  const std::string k1 = "CAN NOT OPEN\tK1FONT16.FNT !";
  const Case cases[] = {
      {"a missing text", "missing.txt", "FILE NOT FOUND\r\r\n", "", ""},
      {"a missing text, standard error into a file", "missing.txt 2>err.txt", "", "",
       "FILE NOT FOUND"},
      {"a missing font file", "t.txt", k1 + "\r\r\n@", "", "", true},
      {"a missing font file, both into files", "t.txt >out.txt 2>err.txt", "", k1, "@", true},
  };
  // Font files installed on this machine are found on the data path: no font file is missing.
  const std::string installed = VOLMI_INSTALL_PREFIX "/share/volmi/k1font16.fnt";
  const bool fonts_installed = fs::exists(installed);
  for (const Program& p : programs) {
    std::string hint;
    if (p.hint) {
      hint = p.name + ": looked for k1font16.fnt in the current directory, " +
             (dir_.path() / "data/volmi").string() + ", " +
             (dir_.path() / "system/volmi").string() +
             " and " VOLMI_INSTALL_PREFIX "/share/volmi; volmi-mkfont makes the font files (" +
             p.name + " --help tells more)\n";
    }
    auto with_hint = [&](std::string text, bool terminal) {
      if (const std::size_t at = text.find('@'); at != std::string::npos)
        text.replace(at, 1,
                     terminal && !hint.empty() ? hint.substr(0, hint.size() - 1) + "\r\n" : hint);
      return text;
    };
    for (const Case& c : cases) {
      if (fonts_installed && c.font_missing) continue;
      SCOPED_TRACE(p.name + ", " + c.what);
      fs::remove(dir_.path() / "out.txt");
      fs::remove(dir_.path() / "err.txt");
      FakeTerminal terminal(Answers::xterm_vt340());
      ASSERT_EQ(
          run_in(terminal, dir_.path(),
                 env_ + "SDL_VIDEODRIVER=no-such-driver exec " + p.command + " " + c.redirect),
          1);
      const std::string shown = terminal.output(), tail = with_hint(c.on_terminal, true);
      const std::size_t message = std::min(shown.find("FILE NOT"), shown.find("CAN NOT"));
      if (tail.empty()) {
        EXPECT_EQ(message, std::string::npos) << shown;
      } else {
        EXPECT_EQ(message, shown.size() - std::min(tail.size(), shown.size())) << shown;
        EXPECT_TRUE(shown.ends_with(tail)) << shown;
      }
      EXPECT_EQ(file_text(dir_.path() / "out.txt"), with_hint(c.in_out, false));
      EXPECT_EQ(file_text(dir_.path() / "err.txt"), with_hint(c.in_err, false));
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

}  // namespace
}  // namespace terminal
