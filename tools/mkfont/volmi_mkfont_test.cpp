// volmi-mkfont as a user runs it: command lines, messages, exit status, the files it leaves.
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/shot_runner.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run left behind. status is the exit status, or 128 plus the signal number if a signal
// ended the program; it stays -1 when run() could not make its pipes.
struct Result {
  int status = -1;
  std::string out, err;
};

// Reads until end of file, which a pipe reports only once every copy of its write end is closed.
std::string read_all(int fd) {
  std::string s;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<std::size_t>(n));
  return s;
}

std::string program() {
  const char* bin = std::getenv("VOLMI_BIN");
  // Absolute: some runs start in another directory.
  return fs::absolute(std::string(bin ? bin : "build") + "/tools/mkfont/volmi-mkfont").string();
}

// Runs volmi-mkfont with `args`; `in_child` runs in the child just before the program starts.
Result run(const std::vector<std::string>& args, const std::function<void()>& in_child = {}) {
  // Worked out before the fork, so a relative VOLMI_BIN is resolved against the test's directory
  // even if in_child changes the child's.
  const std::string exe = program();
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]), close(out[1]), close(err[0]), close(err[1]);
    // Runs after the fork, so changes to environment, directory, limits or user stay in the child
    // and never reach the test process or later runs.
    if (in_child) in_child();
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and the stdio buffers the child
    // copied from the test, which would otherwise be run and written twice.
    _exit(127);
  }
  // The parent's copies of the write ends have to go before the reading starts, or read_all would
  // wait for an end of file that never comes.
  close(out[1]), close(err[1]);
  Result r;
  r.out = read_all(out[0]);  // the program writes a few lines at most: no pipe fills up
  r.err = read_all(err[0]);
  close(out[0]), close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by SIGKILL (9) gives 137, so a crash cannot pass for one of the exit statuses
  // the tests expect.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

using testing_support::TempDir;

// A set, since directory_iterator gives no fixed order. Hidden files are listed too, so a
// temporary file left behind shows up in a comparison whatever its name.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Replaces whatever the file held; the temporary stream closes, and so flushes, at the end of the
// statement, before a child can read the file.
void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A one-character BDF font of the given pixel size and charset; `glyph` is what follows its
// DWIDTH line.
std::string tiny_bdf(int pixels, const std::string& registry, const std::string& encoding,
                     const std::string& glyph = "BBX 1 1 0 0\nBITMAP\n80\n") {
  // The one character has code 12321 = 0x3021, which is JIS X 0208 row 16 cell 1 (0x30 - 0x20,
  // 0x21 - 0x20), the cell the missing-bitmap message names. A `glyph` without a BITMAP line gives
  // a character with metrics and no picture.
  const std::string p = std::to_string(pixels);
  return "STARTFONT 2.1\nFONT tiny\nSIZE " + p + " 75 75\nFONTBOUNDINGBOX " + p + " " + p +
         " 0 0\nSTARTPROPERTIES 5\nPIXEL_SIZE " + p + "\nFONT_ASCENT " + p +
         "\nFONT_DESCENT 0\nCHARSET_REGISTRY \"" + registry + "\"\nCHARSET_ENCODING \"" + encoding +
         "\"\nENDPROPERTIES\nCHARS 1\nSTARTCHAR c\nENCODING 12321\nSWIDTH 1000 0\n" + "DWIDTH " +
         p + " 0\n" + glyph + "ENDCHAR\nENDFONT\n";
}

// Absolute because some runs change directory before the program starts, and because the report
// repeats the path as it was given.
const std::string k_jis_fixture = fs::absolute("tools/mkfont/testdata/jis_sample.bdf").string();

// A font and the count of JIS X 0208 characters the report must give for it; 6879 marks a complete
// font.
struct CoverageCase {
  std::string font;
  int found;
};

// GoogleTest finds this by argument-dependent lookup and prints the font's path for a parameter
// instead of its raw bytes.
void PrintTo(const CoverageCase& c, std::ostream* os) {
  *os << c.font;
}

// The report of a run: the line on JIS X 0208 given, then the one on row 13 (NEC's special
// characters), whose words depend on the outline fonts installed to draw what the font lacks.
void expect_report(const std::string& out, const std::string& coverage) {
  // Compares only the leading part, so a wrong or short output shows up as two readable strings in
  // the failure.
  EXPECT_EQ(out.substr(0, coverage.size()), coverage);
  // substr throws when it starts past the end; output shorter than the expected part has to fail
  // the checks below rather than end the test with an exception.
  const std::string rest = out.size() > coverage.size() ? out.substr(coverage.size()) : "";
  EXPECT_TRUE(rest.starts_with("volmi-mkfont: row 13 (NEC's special characters): ")) << rest;
  // Exactly one newline: the row 13 line is the last thing printed, and it is complete.
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
}

class Coverage : public testing::TestWithParam<CoverageCase> {};

// Runs each font into an empty directory and checks status, messages, file names and sizes; a font
// that is not installed skips its case instead of failing.
TEST_P(Coverage, ReportsCoverageAndWritesBothFilesWhole) {
  const CoverageCase& c = GetParam();
  if (!fs::exists(c.font)) GTEST_SKIP() << c.font << " is not installed";
  TempDir dir;
  const Result r = run({c.font, dir.path().string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  expect_report(r.out, "volmi-mkfont: " + std::to_string(c.found) +
                           " of 6879 JIS X 0208 characters found in " + c.font + "; wrote " +
                           (dir / "k1font16.fnt") + " and " + (dir / "k2font16.fnt") + "\n");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"k1font16.fnt", "k2font16.fnt"}));
  // 32 bytes a glyph and 94 cells a row: 141376 is 47 rows and, for the second file, 111296 is 37,
  // together the 84 rows of JIS X 0208.
  EXPECT_EQ(fs::file_size(dir / "k1font16.fnt"), 141376u);
  EXPECT_EQ(fs::file_size(dir / "k2font16.fnt"), 111296u);
  // j90-16 has no row 13: with IPAGothic installed, ① (row 13 cell 1) is drawn from it.
  if (c.found == 6879 && fs::exists("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")) {
    EXPECT_NE(r.out.find("in the font and "), std::string::npos) << r.out;
    std::ifstream k1(dir / "k1font16.fnt", std::ios::binary);
    // Filled with zeros first, so a read that brings nothing fails the check below just as a blank
    // glyph does.
    std::string glyph(32, '\0');
    // Rows count from 1, so row 13 starts after 12 rows of 94 glyphs: 32 * 12 * 94 = byte 36096.
    k1.seekg(32 * 12 * 94);
    k1.read(glyph.data(), 32);
    EXPECT_NE(glyph, std::string(32, '\0'));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, Coverage,
    testing::Values(CoverageCase{k_jis_fixture, 5},
                    CoverageCase{"/usr/share/fonts/X11/misc/j90-16.pcf.gz", 6879},
                    CoverageCase{"/usr/share/fonts/X11/misc/shnmk16.pcf.gz", 6879}),
    [](const testing::TestParamInfo<CoverageCase>& param) {
      // Two stems take off both extensions: j90-16.pcf.gz becomes j90-16.pcf, then j90-16. The
      // dash turns into an underscore because test names may hold only letters, digits and
      // underscores.
      std::string name = fs::path(param.param.font).stem().stem();
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// A fontconfig configuration whose one font directory is `fonts`, its cache kept beside it.
void write_fontconfig_file(const std::string& path, const fs::path& fonts) {
  write_text(path, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts.string() +
                       "</dir><cachedir>" + (fonts.parent_path() / "cache").string() +
                       "</cachedir></fontconfig>\n");
}

// In the child: HOME is `home`, XDG_DATA_HOME as given (unset when null), fonts found through
// `fontconfig_file` (the machine's own configuration when empty).
std::function<void()> environment(const std::string& home, const char* data_home,
                                  const std::string& fontconfig_file = "") {
  // Copies the strings but only the pointer `data_home`, so the caller's text must stay alive
  // until run() has forked.
  return [=] {
    setenv("HOME", home.c_str(), 1);
    if (data_home) {
      setenv("XDG_DATA_HOME", data_home, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    if (!fontconfig_file.empty()) setenv("FONTCONFIG_FILE", fontconfig_file.c_str(), 1);
  };
}

// Goes through the ways of naming, or not naming, a destination. Each case states where the pair
// must land, and the program has to create the directories on the way there.
TEST(VolmiMkfont, WritesIntoTheDataDirectoryByDefaultCreatingItsParents) {
  TempDir dir;
  const std::string fonts = dir / "fonts", config = dir / "fonts.conf";
  fs::create_directories(fonts);
  fs::copy_file(k_jis_fixture, fonts + "/j90-16.bdf");
  // A fonts.dir starts with its number of entries, then has one line per font: file name, then X
  // name. The X name is what the program repeats in brackets when it takes the font.
  write_text(fonts + "/fonts.dir",
             "1\nj90-16.bdf -misc-fixed-medium-r-normal--16-150-75-75-c-160-jisx0208.1990-0\n");
  write_fontconfig_file(config, fonts);
  const std::string taking = "volmi-mkfont: no FONT given; taking " + fonts +
                             "/j90-16.bdf (-misc-fixed-medium-r-normal--16-150-75-75-c-160-"
                             "jisx0208.1990-0)\n";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* data_home;   // XDG_DATA_HOME below the test's directory; unset when null
    std::string written;     // the directory below the test's directory the files go to
    bool dir_given = false;  // `written` is given as DIR
  };
  const Case cases[] = {
      {"no arguments, XDG_DATA_HOME unset", {}, nullptr, "home/.local/share/volmi"},
      {"no arguments, XDG_DATA_HOME set", {}, "data/home", "data/home/volmi"},
      {"FONT alone, XDG_DATA_HOME unset", {k_jis_fixture}, nullptr, "home/.local/share/volmi"},
      {"FONT alone, XDG_DATA_HOME set", {k_jis_fixture}, "data/home", "data/home/volmi"},
      {"FONT and a DIR whose parents are missing", {k_jis_fixture}, nullptr, "a/b/c", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases share one temporary directory, so what an earlier one created is removed; otherwise a
    // later case would find its parents already there. Only home itself is made again.
    for (const char* sub : {"home", "data", "a"}) fs::remove_all(dir / sub);
    fs::create_directory(dir / "home");
    std::vector<std::string> args = c.args;
    if (c.dir_given) args.push_back(dir / c.written);
    // A named variable rather than a temporary, since environment() keeps just the pointer into it
    // until the child uses it.
    const std::string data_home = c.data_home ? dir / c.data_home : "";
    const Result r =
        run(args, environment(dir / "home", c.data_home ? data_home.c_str() : nullptr, config));
    // The same relative path serves as DIR and as the expected place: XDG_DATA_HOME at data/home
    // must lead to data/home/volmi, and HOME alone to home/.local/share/volmi.
    const std::string out = dir / c.written;
    const std::string font = c.args.empty() ? fonts + "/j90-16.bdf" : k_jis_fixture;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The line saying which font was taken is expected only in the cases that name no FONT; there
    // it comes before the coverage line.
    expect_report(r.out, (c.args.empty() ? taking : "") +
                             "volmi-mkfont: 5 of 6879 JIS X 0208 characters found in " + font +
                             "; wrote " + out + "/k1font16.fnt and " + out + "/k2font16.fnt\n");
    EXPECT_EQ(names_in(out), (std::set<std::string>{"k1font16.fnt", "k2font16.fnt"}));
  }
}

// volmi-mkfont writes by default where volmi looks first: with neither variable an absolute
// path there is no such place, and it asks for a DIR.
TEST(VolmiMkfont, WithoutAnAbsoluteHomeOrDataHomeItAsksForADir) {
  // An empty HOME and a relative one must end alike. FONT is given, so the missing destination is
  // the only thing left to complain about.
  for (const char* home : {"", "relative/home"}) {
    SCOPED_TRACE(home);
    const Result r = run({k_jis_fixture}, environment(home, nullptr));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "volmi-mkfont: neither XDG_DATA_HOME nor HOME is an absolute path; name a DIR\n");
  }
}

// Both values must send the files to the default place under HOME, as if the variable were not
// set.
TEST(VolmiMkfont, ReadsAnEmptyOrRelativeXdgDataHomeAsUnset) {
  TempDir dir;
  for (const char* data_home : {"", "relative/data"}) {
    SCOPED_TRACE(data_home);
    fs::remove_all(dir / "home");
    fs::create_directory(dir / "home");
    // Captures by reference are fine here, because run() calls the function in the child before it
    // returns.
    const Result r = run({k_jis_fixture}, [&] {
      environment(dir / "home", data_home)();
      // Starts the program inside the temporary directory, so a relative path wrongly followed
      // would create `relative` there, where the last check looks. Status 126 tells a failed chdir
      // from a failure of the program.
      if (chdir(dir.path().c_str()) != 0) _exit(126);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names_in(dir / "home/.local/share/volmi"),
              (std::set<std::string>{"k1font16.fnt", "k2font16.fnt"}));
    EXPECT_FALSE(fs::exists(dir / "relative"));
  }
}

// Fixture font directories: each font is the JIS fixture under another name, and its fonts.dir
// line says what it is.
struct ChoiceCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> fonts;  // file name, X name
  std::string taken;                                       // file name; none when empty
};

const std::string k_j90_name = "-misc-fixed-medium-r-normal--16-150-75-75-c-160-jisx0208.1990-0";
const std::string k_shnmk16_name =
    "-shinonome-gothic-medium-r-normal--16-150-75-75-c-160-jisx0208.1990-0";
// Another 16-pixel JIS X 0208 font, of the 1983 edition and neither of the two preferred ones, so
// it should win only when both are absent.
const std::string k_jiskan16_name =
    "-jis-fixed-medium-r-normal--16-150-75-75-c-160-jisx0208.1983-0";
// The right charset at 12 pixels: it must be passed over even when nothing else is there.
const std::string k_twelve_name =
    "-shinonome-gothic-medium-r-normal--12-110-75-75-c-120-jisx0208.1990-0";

// In the cases with a winner, the best font is listed last and another file comes first by name,
// so taking the first entry in either order would fail. As the files are all copies of one
// fixture, only their file and X names can decide.
TEST(VolmiMkfont, WithoutFontTakesTheBestInstalledAndSaysWhich) {
  const ChoiceCase cases[] = {
      {"j90-16 first",
       {{"a16.bdf", k_jiskan16_name}, {"shnmk16.bdf", k_shnmk16_name}, {"j90-16.bdf", k_j90_name}},
       "j90-16.bdf"},
      {"then shnmk16",
       {{"a16.bdf", k_jiskan16_name}, {"shnmk16.bdf", k_shnmk16_name}},
       "shnmk16.bdf"},
      {"then another 16-pixel JIS X 0208 font",
       {{"a12.bdf", k_twelve_name}, {"b16.bdf", k_jiskan16_name}},
       "b16.bdf"},
      {"none", {{"a12.bdf", k_twelve_name}}, ""},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string fonts = dir / "fonts", config = dir / "fonts.conf";
    fs::create_directories(fonts + "/misc");
    std::string fonts_dir = std::to_string(c.fonts.size()) + "\n";
    for (const auto& [file, name] : c.fonts) {
      fs::copy_file(k_jis_fixture, fonts + "/misc/" + file);
      fonts_dir += file + " " + name + "\n";
    }
    write_text(fonts + "/misc/fonts.dir", fonts_dir);
    write_fontconfig_file(config, fonts);
    fs::create_directory(dir / "home");
    const Result r = run({}, environment(dir / "home", nullptr, config));
    // With nothing to take, the run must fail with advice on standard error and must not even
    // create the default directory.
    if (c.taken.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                "volmi-mkfont: no FONT given and none installed to take (j90-16, shnmk16, another "
                "16-pixel JIS X 0208 bitmap font, a Japanese outline font); install one, for "
                "instance with 'sudo apt install xfonts-intl-japanese', or name a FONT\n");
      EXPECT_FALSE(fs::exists(dir / "home/.local"));
      continue;
    }
    const std::string taken = fonts + "/misc/" + c.taken;
    const std::string out = dir / "home/.local/share/volmi";
    std::string name;
    // Finds the X name that belongs to the expected file, since the report shows the two together.
    for (const auto& font : c.fonts) {
      if (font.first == c.taken) name = font.second;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_report(r.out, "volmi-mkfont: no FONT given; taking " + taken + " (" + name +
                             ")\nvolmi-mkfont: 5 of 6879 JIS X 0208 characters found in " + taken +
                             "; wrote " + out + "/k1font16.fnt and " + out + "/k2font16.fnt\n");
  }
}

// The machine's own fonts, as a new user meets them: `font` is taken, found through the
// system's fontconfig configuration or one whose only font directory is `config_dir`.
void expect_takes_installed_font(const std::string& font, const std::string& name,
                                 const std::string& config_dir = "") {
  TempDir dir;
  fs::create_directory(dir / "home");
  // Stays empty when no directory is given, and environment() then leaves FONTCONFIG_FILE alone,
  // so the system's configuration applies.
  std::string config;
  if (!config_dir.empty()) {
    config = dir / "fonts.conf";
    write_fontconfig_file(config, config_dir);
  }
  const Result r = run({}, environment(dir / "home", nullptr, config));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string taking = "volmi-mkfont: no FONT given; taking " + font + " (" + name + ")\n";
  // Checks the first line only: the lines after it depend on what the installed font contains.
  EXPECT_EQ(r.out.substr(0, taking.size()), taking);
  EXPECT_EQ(names_in(dir / "home/.local/share/volmi"),
            (std::set<std::string>{"k1font16.fnt", "k2font16.fnt"}));
}

TEST(VolmiMkfont, WithoutFontTakesJ90FromTheSystemsFontDirectories) {
  const std::string j90 = "/usr/share/fonts/X11/misc/j90-16.pcf.gz";
  if (!fs::exists(j90)) GTEST_SKIP() << j90 << " is not installed";
  expect_takes_installed_font(j90, k_j90_name);
}

TEST(VolmiMkfont, WithoutABitmapFontTakesAJapaneseOutlineFont) {
  const std::string ipa = "/usr/share/fonts/opentype/ipafont-gothic";
  if (!fs::exists(ipa + "/ipag.ttf")) GTEST_SKIP() << ipa << " is not installed";
  // The configuration lists this one directory, which hides bitmap fonts installed elsewhere that
  // would be taken first. An outline font is reported by its family name, not by an X name.
  expect_takes_installed_font(ipa + "/ipag.ttf", "IPAGothic", ipa);
}

TEST(VolmiMkfont, ShowsTheControlBytesOfADirectoryEscaped) {
  TempDir dir;
  // The literal is split after \x9b because a hex escape runs on through every hex digit, and the
  // 2 that follows would become part of it.
  const std::string out = dir /
                          "x\x1b[31m\x9b"
                          "2J",
                    shown = dir / "x\\x1b[31m\\x9b2J";
  fs::create_directory(out);
  const Result r = run({k_jis_fixture, out});
  EXPECT_EQ(r.status, 0);
  // The directory on disk keeps its raw bytes; only the printed path has ESC as \x1b and the byte
  // 0x9b as \x9b.
  expect_report(r.out, "volmi-mkfont: 5 of 6879 JIS X 0208 characters found in " + k_jis_fixture +
                           "; wrote " + shown + "/k1font16.fnt and " + shown + "/k2font16.fnt\n");
}

// Looks for single words and phrases, so the help can be rearranged or reworded around them
// without breaking the test.
TEST(VolmiMkfont, HelpExplainsUsageFormatsFilesAndWhereToGetAFont) {
  const Result r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* text :
       {"Usage: volmi-mkfont [FONT [DIR]]", "k1font16.fnt", "k2font16.fnt", "XDG_DATA_HOME",
        "~/.local/share/volmi", "BDF", "PCF", "TrueType", "OpenType", "JIS X 0208", "Unicode",
        "j90-16", "shnmk16", "fontconfig", "sudo apt install xfonts-intl-japanese", "--version"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
}

TEST(VolmiMkfont, VersionIsOneLine) {
  const Result r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // VOLMI_VERSION must be a string literal, since it is joined with its neighbours at compile
  // time.
  EXPECT_EQ(r.out, "volmi-mkfont " VOLMI_VERSION "\n");
}

// Runs a table of failures against one output directory. A mistake in the command line ends with
// status 2, a failure with a font or directory with 1; in each case standard output stays empty
// and no file appears.
TEST(VolmiMkfont, FailsWithOneMessageAndNoFiles) {
  TempDir dir;
  const std::string font = dir / "font.bdf", text = dir / "text.txt";
  const std::string twelve = dir / "twelve.bdf", latin = dir / "latin.bdf";
  const std::string no_bitmap = dir / "no-bitmap.bdf", hostile = dir / "hostile.bdf";
  // What a terminal would obey: a title change and a colour.
  const std::string attack = "x\x1b]0;PWNED\a\x1b[31mRED",
                    shown = "x\\x1b]0;PWNED\\x07\\x1b[31mRED";
  fs::copy_file(k_jis_fixture, font);
  write_text(text, "not a font\n");
  // Each font breaks one requirement: twelve has the wrong size, latin the wrong charset,
  // no_bitmap a glyph without a picture, and hostile carries control bytes in its charset name.
  write_text(twelve, tiny_bdf(12, "JISX0208.1983", "0"));
  write_text(latin, tiny_bdf(16, "ISO8859", "1"));
  write_text(no_bitmap, tiny_bdf(16, "JISX0208.1983", "0", "BBX 8 8 0 0\n"));
  write_text(hostile, tiny_bdf(16, attack, "1"));
  const std::string out = dir / "out";
  fs::create_directory(out);
  const std::string again = "; try 'volmi-mkfont --help'";

  // `message` leaves out the program name and the newline, which the check below adds to every
  // case. System error texts come from strerror, so they follow the C library's wording.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{font, out, "extra"}, 2, "too many arguments" + again},
      {{"--bogus", font}, 2, "unknown option '--bogus'" + again},
      {{dir / "missing.pcf", out},
       1,
       "cannot open " + (dir / "missing.pcf") + ": No such file or directory"},
      {{font, text + "/fonts"}, 1, "cannot create " + text + "/fonts: " + std::strerror(ENOTDIR)},
      {{font, font}, 1, font + ": not a directory"},
      {{text, out},
       1,
       text + ": not a font file (BDF, PCF, TrueType or OpenType) FreeType can read"},
      {{twelve, out}, 1, twelve + ": no 16-pixel strike (its strikes: 12 pixels)"},
      {{latin, out},
       1,
       latin + ": encoding ISO8859-1 is neither JIS X 0208 (JISX0208) nor Unicode (ISO10646)"},
      {{no_bitmap, out}, 1, no_bitmap + ": the glyph of JIS X 0208 row 16 cell 1 has no bitmap"},
      // Outside text in a message shows its control bytes escaped.
      {{attack, out}, 1, "cannot open " + shown + ": No such file or directory"},
      {{font, text + "/" + attack},
       1,
       "cannot create " + text + "/" + shown + ": " + std::strerror(ENOTDIR)},
      {{"--" + attack, font}, 2, "unknown option '--" + shown + "'" + again},
      {{hostile, out},
       1,
       hostile + ": encoding " + shown +
           "-1 is neither JIS X 0208 (JISX0208) nor Unicode (ISO10646)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "volmi-mkfont: " + c.message + "\n");
    // All cases share `out`, so it must be empty again after each one for the next check to mean
    // anything.
    EXPECT_TRUE(fs::is_empty(out));
  }
}

TEST(VolmiMkfont, RefusesADirectoryItCannotWrite) {
  // The directory is read-only; root, whom that does not stop, runs the program as nobody.
  TempDir dir;
  // The program may run as nobody here, who must be able to pass through the temporary directory
  // and read the font; then the output directory is the only obstacle.
  fs::permissions(dir.path(), fs::perms(0755));
  const std::string font = dir / "font.bdf", out = dir / "out";
  fs::copy_file(k_jis_fixture, font);
  fs::permissions(font, fs::perms(0644));
  fs::create_directory(out);
  fs::permissions(out, fs::perms(0555));
  const Result r = run({font, out}, [] {
    // An ordinary user is already stopped by the 0555 mode, and could not change user anyway.
    if (geteuid() != 0) return;
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    // The group goes first: once setuid has given up root, setgid would be refused. A failure of
    // either exits with 126, so the program never runs as root and writes after all.
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "volmi-mkfont: cannot write to " + out + ": " + std::strerror(EACCES) + "\n");
  EXPECT_TRUE(fs::is_empty(out));
}

// A directory where a font file goes: said, and nothing written, by this run and the next.
TEST(VolmiMkfont, ADirectoryWhereAFontFileGoesIsSaidAndNothingIsLeft) {
  TempDir dir;
  const std::string font = dir / "font.bdf", out = dir / "out";
  fs::copy_file(k_jis_fixture, font);
  // Each file name takes its turn as the obstacle. With k2font16.fnt blocked, k1font16.fnt must
  // not appear either, so the program has to find the obstacle before it puts the first file in
  // place.
  for (const char* name : {"k1font16.fnt", "k2font16.fnt"}) {
    SCOPED_TRACE(name);
    fs::remove_all(out);
    fs::create_directories(fs::path(out) / name);
    // The second run starts from what the first one left, and has to give the same message and the
    // same listing.
    for (int run_number = 0; run_number < 2; ++run_number) {
      const Result r = run({font, out});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "volmi-mkfont: " + out + "/" + name +
                           ": a directory, where the file goes; nothing written\n");
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(out))
        left.push_back(entry.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{name});
    }
  }
}

// Starts volmi-mkfont with `args` and its output thrown away.
pid_t start(const std::vector<std::string>& args) {
  // Returns as soon as the child exists, unlike run(), so the caller can signal it midway; the
  // caller must also collect it with waitpid.
  const std::string exe = program();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// A user's Ctrl-C, a closed terminal, a shutdown or a kill at any moment of a run: afterwards the
// directory holds the old pair or the new one and nothing else, after SIGKILL once the next run
// (here one that fails for want of a font) has put it in order.
TEST(VolmiMkfont, SignalsAtRandomMomentsLeaveOnePairWhole) {
  const std::string j90 = "/usr/share/fonts/X11/misc/j90-16.pcf.gz";
  const std::string font = fs::exists(j90) ? j90 : k_jis_fixture;
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directory(out);
  // Puts back known contents before each start, so that afterwards a file can be told as old or
  // replaced by its text alone.
  const auto start_from_the_old_pair = [&] {
    write_text(out + "/k1font16.fnt", "old k1");
    write_text(out + "/k2font16.fnt", "old k2");
    return start({font, out});
  };
  // The longest of three whole runs: the signals come at moments spread over it.
  std::chrono::steady_clock::duration whole_run{};
  for (int i = 0; i < 3; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    waitpid(start_from_the_old_pair(), nullptr, 0);
    whole_run = std::max(whole_run, std::chrono::steady_clock::now() - begin);
  }
  // A fixed seed draws the same delays, as fractions of the measured time, on each execution of
  // the test; where in the program they fall still varies with the machine.
  std::mt19937 random(20250108);
  std::uniform_int_distribution<long> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(whole_run).count());
  constexpr int k_runs = 20;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    int finished = 0, old_pair = 0, new_pair = 0;
    for (int i = 0; i < k_runs; ++i) {
      const pid_t pid = start_from_the_old_pair();
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      // If the program has already ended, the signal does nothing: until waitpid collects it, the
      // child's process id cannot pass to another process.
      kill(pid, sig);
      int status = 0;
      waitpid(pid, &status, 0);
      // Counts the runs that got to a normal end before the signal took effect.
      finished += WIFEXITED(status) && WEXITSTATUS(status) == 0;
      // SIGKILL cannot be caught, so the killed run has no chance to tidy up. The next one must do
      // it even though its own font is missing.
      if (sig == SIGKILL) run({dir / "missing.bdf", out});
      const std::string label = std::string(strsignal(sig)) + ", run " + std::to_string(i);
      // ASSERT rather than EXPECT: with a file missing or left over, the comparisons below and the
      // runs after it would say nothing useful.
      ASSERT_EQ(names_in(out), (std::set<std::string>{"k1font16.fnt", "k2font16.fnt"})) << label;
      const bool old_k1 = read_text(out + "/k1font16.fnt") == "old k1";
      const bool old_k2 = read_text(out + "/k2font16.fnt") == "old k2";
      // One old file beside one new one is the state to rule out. Anything other than the old text
      // counts as new.
      EXPECT_EQ(old_k1, old_k2) << label;
      old_pair += old_k1 && old_k2;
      new_pair += !old_k1 && !old_k2;
    }
    // Printed for information, with no expectation attached: how the runs divide between old and
    // new depends on timing.
    std::printf(
        "%s at random moments of a %.1f ms run: %d runs, %d finished first; %d left the "
        "old pair, %d the new\n",
        strsignal(sig), std::chrono::duration<double, std::milli>(whole_run).count(), k_runs,
        finished, old_pair, new_pair);
  }
}

TEST(VolmiMkfont, AFailedWriteLeavesTheOldFilesAndNoTemporaryFile) {
  // A file size limit makes the write fail part way, as a full disk would.
  TempDir dir;
  write_text(dir / "k1font16.fnt", "old k1");
  write_text(dir / "k2font16.fnt", "old k2");
  const Result r = run({k_jis_fixture, dir.path().string()}, [] {
    // Past the limit the kernel sends SIGXFSZ, which kills by default. Ignored, it lets the write
    // fail with EFBIG instead, and both the ignored signal and the limit carry over through execv.
    signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes is far below the 141376 of k1font16.fnt, so the very first file cannot be
    // completed. The limit does not apply to the pipes, so the message still gets through.
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "volmi-mkfont: cannot write " + (dir / "k1font16.fnt") + ": " +
                       std::strerror(EFBIG) + "\n");
  // The old names and nothing more: a partly written temporary file would show up here, and the
  // two reads below show that the old contents were not touched.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"k1font16.fnt", "k2font16.fnt"}));
  EXPECT_EQ(read_text(dir / "k1font16.fnt"), "old k1");
  EXPECT_EQ(read_text(dir / "k2font16.fnt"), "old k2");
}

}  // namespace
