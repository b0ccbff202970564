// volmi itself on a pseudo-terminal, as a shell starts it: the line its messages leave open is
// ended on the terminal and nowhere else, the hint on missing font files, font files found on
// the data path, and a text read from a pipe while the keys come from the terminal.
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

// The exit status of `command` run by sh in `dir` on `terminal`, whose output has everything
// that reached the terminal once it ended; -1 if it did not end in time.
int run_in(FakeTerminal& terminal, const fs::path& dir, const std::string& command,
           const std::string& typed = "") {
  const std::string script = "cd '" + dir.string() + "' && " + command;
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t program = 0;
  const pid_t pid = terminal.spawn(argv, program);
  if (!typed.empty()) {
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
    volmi_ = "'" + testing_support::program_path("hosts/terminal/volmi") + "'";
    // Data directories of this test only: no font file of the machine's is found.
    env_ = "XDG_DATA_HOME='" + (dir_.path() / "data").string() + "' XDG_DATA_DIRS='" +
           (dir_.path() / "system").string() + "' ";
  }
  TempDir dir_;
  std::string volmi_, env_;
};

TEST_F(VolmiOnATerminal, ALineLeftOpenIsEndedOnTheTerminalOnly) {
  const std::string hint_start = "volmi: looked for k1font16.fnt in the current directory, " +
                                 (dir_.path() / "data/volmi").string() + ", " +
                                 (dir_.path() / "system/volmi").string();
  struct Case {
    const char* what;
    std::string redirect;
    std::string on_terminal;     // the end of the terminal's output (where the terminal
                                 // turns each LF into CR LF)
    std::string in_out, in_err;  // what out.txt and err.txt hold
  };
  const Case cases[] = {
      {"a missing text", "missing.txt", "FILE NOT FOUND\r\r\n", "", ""},
      {"a missing text, standard error into a file", "missing.txt 2>err.txt", "", "",
       "FILE NOT FOUND"},
      {"a missing font file", "t.txt", "CAN NOT OPEN\tK1FONT16.FNT !\r\r\n" + hint_start, "", ""},
      {"a missing font file, both into files", "t.txt >out.txt 2>err.txt", "",
       "CAN NOT OPEN\tK1FONT16.FNT !", hint_start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_.path() / "out.txt");
    fs::remove(dir_.path() / "err.txt");
    FakeTerminal terminal(Answers::xterm_vt340());
    ASSERT_EQ(run_in(terminal, dir_.path(), env_ + "exec " + volmi_ + " " + c.redirect), 1);
    const std::string shown = terminal.output();
    if (c.on_terminal.empty()) {
      EXPECT_EQ(shown.find("FILE NOT FOUND"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("CAN NOT OPEN"), std::string::npos) << shown;
    } else {
      const std::size_t at = shown.find(c.on_terminal);
      ASSERT_NE(at, std::string::npos) << shown;
      // The hint is one line, and the line it ends is the last.
      EXPECT_TRUE(
          shown.ends_with(c.on_terminal.ends_with("\r\n") ? "\r\n" : "--help tells more)\r\n"))
          << shown;
    }
    EXPECT_EQ(file_text(dir_.path() / "out.txt"), c.in_out);
    const std::string err = file_text(dir_.path() / "err.txt");
    EXPECT_TRUE(err.starts_with(c.in_err)) << err;
    if (c.in_err.starts_with("volmi:")) {
      EXPECT_TRUE(err.ends_with("--help tells more)\n")) << err;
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
