// The host options of volmi, volmi-window and volmi-shot end to end: --help and --version
// answered with no terminal and no window, malformed options refused before either is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/process_runner.h"
#include "testing/shot_runner.h"

namespace {

using testing_support::ProcessResult;

// `program` of the build with `args`, in a session of its own: no controlling terminal.
ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& cwd = ".") {
  // setsid runs the program in its own place, so status and output are the program's; if it
  // already led a process group it would fork and return without waiting, and the exact statuses
  // checked below would no longer be the program's.
  std::vector<std::string> argv{"/usr/bin/setsid", testing_support::program_path(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  testing_support::ProcessOptions options;
  options.cwd = cwd;
  // The two data directories are made up so that the help text, which names them with /volmi
  // appended, can be compared with fixed strings. SDL refuses the unknown driver name, so
  // volmi-window cannot open a window even on a desktop.
  options.env = {{"XDG_DATA_HOME", "/data/home"},
                 {"XDG_DATA_DIRS", "/data/system"},
                 {"SDL_VIDEODRIVER", "no-such-driver"}};
  return testing_support::run_process(argv, options);
}

// Paths within the build tree; the version test takes the part after the last slash as the name
// the program prints.
constexpr const char* k_volmi = "hosts/terminal/volmi";
constexpr const char* k_window = "hosts/window/volmi-window";
constexpr const char* k_shot = "hosts/shot/volmi-shot";

TEST(CommandLine, HelpTellsANewcomerWhatToDo) {
  struct Case {
    const char* program;
    const char* option;
    // A prefix of standard output, two lines long despite the name. The second line is indented by
    // the width of "usage: PROGRAM ", which is 13 columns for volmi and 20 for volmi-window.
    const char* first_line;
  };
  const Case cases[] = {
      {k_volmi, "--help",
       "usage: volmi [--encoding=NAME] [+NUMBER | +/PATTERN] FILE\n"
       "             [/e | /t] [/m0 | /m1] [/f=DIR/]\n"},
      {k_volmi, "-h",
       "usage: volmi [--encoding=NAME] [+NUMBER | +/PATTERN] FILE\n"
       "             [/e | /t] [/m0 | /m1] [/f=DIR/]\n"},
      {k_window, "--help",
       "usage: volmi-window [--encoding=NAME] [+NUMBER | +/PATTERN] FILE\n"
       "                    [/e | /t] [/m0 | /m1] [/f=DIR/]\n"},
      {k_window, "-h",
       "usage: volmi-window [--encoding=NAME] [+NUMBER | +/PATTERN] FILE\n"
       "                    [/e | /t] [/m0 | /m1] [/f=DIR/]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.option);
    // A FILE after the option does not matter here, while the same option behind another one is
    // refused in the malformed cases below.
    const ProcessResult r = run(c.program, {c.option, "t.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with(c.first_line)) << r.out;
    // Each string may stand anywhere in the help. Those ending in a newline also fix where their
    // line ends, so /data/home/volmi must not be followed by a longer path.
    for (const char* words :
         {"--encoding=NAME", "auto", "/f=DIR/", "Ctrl-S", "b, PgUp, Backspace", "G, End", "+NUMBER",
          "+/PATTERN", "k1font16.fnt", "    /data/home/volmi\n", "    /data/system/volmi\n",
          "    volmi-mkfont\n", "sudo apt install xfonts-intl-japanese"}) {
      EXPECT_NE(r.out.find(words), std::string::npos) << words;
    }
  }
}

TEST(CommandLine, VersionIsOneLine) {
  for (const std::string program : {k_volmi, k_window, k_shot}) {
    const ProcessResult r = run(program, {"--version"});
    EXPECT_EQ(r.status, 0) << program;
    // The name is cut from the path: hosts/shot/volmi-shot gives volmi-shot. VOLMI_VERSION has to
    // be a string literal, since it is joined to its neighbours at compile time.
    EXPECT_EQ(r.out, program.substr(program.rfind('/') + 1) + " " VOLMI_VERSION "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLine, MalformedHostOptionsEndWithStatus2AndOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // after "PROGRAM: "
  };
  // In the last case the raw escape byte must come back as the four visible characters \x1b, so
  // that printing the error cannot change the terminal's colours.
  const Case cases[] = {
      {{"--bogus", "t.txt"}, "unknown option --bogus; see PROGRAM --help\n"},
      {{"--encoding=utf-8", "--help"},
       "--help goes alone, as the first argument; see PROGRAM --help\n"},
      {{"--encoding"}, "--encoding needs a NAME; see PROGRAM --help\n"},
      {{"--encoding=klingon", "t.txt"},
       "iconv knows no encoding klingon; iconv -l lists those it knows\n"},
      {{"--encoding=\x1b[31m", "t.txt"},
       "iconv knows no encoding \\x1b[31m; iconv -l lists those it knows\n"},
  };
  for (const std::string program : {"volmi", "volmi-window"}) {
    for (const Case& c : cases) {
      const ProcessResult r = run(program == "volmi" ? k_volmi : k_window, c.args);
      std::string error = c.error;
      // The iconv messages do not contain PROGRAM, and replace would throw at npos, hence the
      // test. Only the first occurrence is replaced.
      if (const std::size_t at = error.find("PROGRAM"); at != std::string::npos)
        error.replace(at, 7, program);
      EXPECT_EQ(r.status, 2) << program << " " << c.error;
      EXPECT_EQ(r.err, program + ": " + error);
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(CommandLine, PlusIsAPageOrAPatternBeforeFile) {
  // Nothing is written into this directory, so missing.txt and +x are certain not to exist.
  testing_support::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    // After "PROGRAM: ", or the viewer's own (volmi-window's, with no display) with @ where
    // the program's own line begins.
    std::string err;
  };
  // Status 2 rows are refused by their form alone; status 1 rows are accepted and get as far as
  // opening FILE. A leading ./ keeps a name that starts with + from being read as an option.
  const Case cases[] = {
      {{"+", "t.txt"}, 2, "+ is neither +NUMBER (a page) nor +/PATTERN; see PROGRAM --help\n"},
      {{"+abc", "t.txt"},
       2,
       "+abc is neither +NUMBER (a page) nor +/PATTERN; see PROGRAM --help\n"},
      {{"+0", "t.txt"}, 2, "+0: pages are numbered from 1 to 2147483647; see PROGRAM --help\n"},
      {{"+/", "t.txt"},
       2,
       "+/ needs a PATTERN: +/word starts at the first page with word; see PROGRAM --help\n"},
      {{"+12", "missing.txt"}, 1, "FILE NOT FOUND\n@missing.txt: No such file or directory\n"},
      {{"+/word", "missing.txt"}, 1, "FILE NOT FOUND\n@missing.txt: No such file or directory\n"},
      {{"./+x"}, 1, "FILE NOT FOUND\n@./+x: No such file or directory\n"},
  };
  for (const std::string program : {"volmi", "volmi-window"}) {
    for (const Case& c : cases) {
      std::string err = c.err;
      // Each status 2 row must contain PROGRAM, as this replace has no check for npos.
      if (c.status == 2) {
        err = program + ": " + err;
        err.replace(err.find("PROGRAM"), 7, program);
      }
      // For volmi-window, "@missing.txt: ..." becomes "volmi-window: missing.txt: ...", while the
      // FILE NOT FOUND line before it keeps no prefix.
      if (const std::size_t at = err.find('@'); at != std::string::npos)
        err.replace(at, 1, program + ": ");
      // volmi has no terminal here: only a refused option ends it before it looks for one.
      if (program == "volmi" && c.status != 2) continue;
      const ProcessResult r =
          run(program == "volmi" ? k_volmi : k_window, c.args, dir.path().string());
      EXPECT_EQ(r.status, c.status) << program << " " << c.args[0];
      EXPECT_EQ(r.err, err);
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(CommandLine, AfterTheHostOptionsTheViewersCommandLineIsItsOwn) {
  // Files whose names look like options, reached as the viewer's FILE.
  testing_support::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string err;     // volmi-window's, with no display
    bool usage = false;  // the viewer's usage message on standard output
  };
  const std::string missing = "FILE NOT FOUND\nvolmi-window: ";
  // Both ./ and a preceding -- make --help a file name, so each of these runs ends with a missing
  // file instead of the help text.
  const Case cases[] = {
      {{"./--help"}, missing + "./--help: No such file or directory\n"},
      {{"--", "--help"}, missing + "--help: No such file or directory\n"},
      {{"--encoding=euc-jp", "missing.txt", "/t"},
       missing + "missing.txt: No such file or directory\n"},
      // An option of the viewer's: its usage message, then which argument it did not take.
      {{"t.txt", "--help"},
       "volmi-window: --help is not understood: the options after FILE are /e, /t, /m0, /m1 and "
       "/f=DIR/; see volmi-window --help\n",
       true},
  };
  for (const Case& c : cases) {
    const ProcessResult r = run(k_window, c.args, dir.path().string());
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err);
    // Compared as two booleans, so the usage message must also be absent wherever usage is false.
    EXPECT_EQ(r.out.starts_with("Usage:VOLMI filename"), c.usage) << r.out;
  }
  // volmi, as a check that these runs have no terminal: only --help and --version need none.
  // A missing FILE is said first.
  dir.write("here.txt", "x");
  // The expected err is only what comes before the no-terminal message: nothing for a readable
  // file, one line for a missing file or a directory.
  const struct {
    const char* file;
    std::string err;
  } volmi_cases[] = {
      {"here.txt", ""},
      {"missing.txt", "volmi: missing.txt: No such file or directory\n"},
      {".", "volmi: .: Is a directory\n"},
  };
  for (const auto& c : volmi_cases) {
    // A bad FILE does not end the run early: its line is followed by the no-terminal message, and
    // the status is 1 either way.
    const ProcessResult r = run(k_volmi, {c.file}, dir.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err +
                         "volmi: no terminal to show the pages on (volmi runs in a terminal; "
                         "volmi-shot writes the pages as PNG files without one)\n");
  }
}

}  // namespace
