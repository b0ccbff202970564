// The lines that follow the viewer's message when it ends: why, and what to do.
#include "hosts/exit_reason.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Arguments that pass each check on the command line, so that exit_reason goes on to the file
// records.
const std::vector<std::string> k_file = {"t.txt"};

// The two errors are independent of `opened`: a text that fails to open carries open_error, while
// one that opens and then fails carries read_error with `opened` true.
pc::FileOpen text(bool opened, int open_error = 0, int read_error = 0) {
  pc::FileOpen o;
  o.name = o.path = "t.txt";
  o.opened = opened;
  o.text = true;
  o.open_error = open_error;
  o.read_error = read_error;
  return o;
}

// With the default ENOENT an unopened font counts as missing and gets the hint about where it was
// looked for; EACCES or EISDIR brings out the system's reason instead. The text flag is left as
// pc::FileOpen sets it, and must be false for the font lookup to accept the record.
pc::FileOpen font(const std::string& name, bool opened, std::vector<std::string> searched = {},
                  int open_error = ENOENT) {
  pc::FileOpen o;
  o.name = o.path = name;
  o.opened = opened;
  o.searched = std::move(searched);
  // An opened font carries no open error, whatever the caller passed or left at the default.
  o.open_error = opened ? 0 : open_error;
  return o;
}

// A directory of its own for the cases that look at files.
struct Scratch {
  // The process id keeps test programs that run side by side apart. Tests within one process get
  // the same path, so two Scratch objects must not be alive together: the first to go would delete
  // the other's files.
  fs::path path = fs::temp_directory_path() / ("volmi-exit-reason-" + std::to_string(getpid()));
  Scratch() { fs::create_directories(path); }
  ~Scratch() { fs::remove_all(path); }
  std::string write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before its path is returned and its size is looked up.
    std::ofstream(path / name, std::ios::binary) << bytes;
    return (path / name).string();
  }
};

// No file records are passed, so an accepted command line gives an empty string and whatever text
// comes back is from the argument checks. Unknown options are looked for before the count is
// checked: the list with /q has five options and is still answered with /q.
TEST(ExitReason, SaysWhichArgumentTheViewerDidNotUnderstand) {
  const std::string options =
      " is not understood: the options after FILE are /e, /t, /m0, /m1 and /f=DIR/; see volmi "
      "--help\n";
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"t.txt", "/x"}, "volmi: /x" + options},
      {{"t.txt", "e"}, "volmi: e" + options},
      {{"t.txt", "/"}, "volmi: /" + options},
      {{"t.txt", "/m"}, "volmi: /m" + options},
      {{"t.txt", "/M2"}, "volmi: /M2" + options},
      {{"t.txt", "/f"}, "volmi: /f" + options},
      {{"t.txt", ""}, "volmi: ''" + options},
      {{"t.txt", "/\x1b[2J"}, "volmi: /\\x1b[2J" + options},
      // The first the viewer does not take, however many there are.
      {{"t.txt", "/e", "/q", "/z", "/m0", "/t"}, "volmi: /q" + options},
      {{"/x"}, ""},  // FILE is never an option
      {{}, "volmi: no FILE given; see volmi --help\n"},
      {{"t.txt", "/e", "/i", "/m0", "/t"},
       "volmi: at most three options follow FILE, not 4; see volmi --help\n"},
      // Taken: what follows the deciding characters does not count.
      {{"t.txt", "/ega", "/M0x", "/F=x/"}, ""},
      {{"t.txt", "/iabc", "/m1", "/T"}, ""},
  };
  for (const auto& c : cases) {
    // The label is the last argument; an empty list has none, and calling back() on it would be
    // undefined.
    EXPECT_EQ(exit_reason("volmi", c.arguments, {}), c.said)
        << (c.arguments.empty() ? "" : c.arguments.back());
  }
}

// A text that did not open hides the font beside it, as the first case shows. A font error other
// than "not there" gives the system's reason, and does so even when the record has searched
// directories.
TEST(ExitReason, GivesTheSystemsReasonAFileDidNotOpenOrRead) {
  const struct {
    const char* what;
    std::vector<pc::FileOpen> opens;
    std::string said;
  } cases[] = {
      {"a missing text",
       {text(false, ENOENT), font("k1font16.fnt", false)},
       "volmi: t.txt: No such file or directory\n"},
      {"a directory", {text(false, EISDIR)}, "volmi: t.txt: Is a directory\n"},
      {"no permission", {text(false, EACCES)}, "volmi: t.txt: Permission denied\n"},
      {"a text that cannot be read",
       {text(true, 0, EISDIR), font("k1font16.fnt", true)},
       "volmi: cannot read t.txt: Is a directory\n"},
      {"a K1 file that is there and does not open",
       {text(true), font("f/k1font16.fnt", false, {}, EACCES)},
       "volmi: f/k1font16.fnt: Permission denied\n"},
      {"a K1 file that is a directory, on the data path",
       {text(true), font("k1font16.fnt", false, {"/d"}, EISDIR)},
       "volmi: k1font16.fnt: Is a directory\n"},
      {"all well", {text(true), font("k1font16.fnt", true), font("k2font16.fnt", false)}, ""},
      {"nothing opened", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(exit_reason("volmi", k_file, c.opens), c.said) << c.what;
}

TEST(ExitReason, SaysWhereAMissingK1FileWasLookedFor) {
  Scratch dir;
  // An empty file is enough: the hint about /f= asks only whether the file exists, not what it
  // holds.
  dir.write("k1font16.fnt", "");
  // This path has no final separator. Adding the font's name directly gives a file beside the
  // directory, not in it, as /f=DIR without its slash does; the font is then found once the slash
  // is put in.
  const std::string fonts = dir.path.string();
  // The ending shared by the cases whose name has a directory text in front. A bare name ends
  // differently, because there the message has already listed the places.
  const std::string make_where =
      "; volmi-mkfont makes the font files where volmi finds them without /f= (volmi --help "
      "tells where)\n";
  // In the case where the directory lacks the file, the name still ends in k1font16.fnt, so the
  // text before it is the directory plus "/no". With a slash added that leads to no/k1font16.fnt,
  // which does not exist, and the remark on /f= is left out.
  const struct {
    const char* what;
    std::vector<pc::FileOpen> opens;
    std::string said;
  } cases[] = {
      {"the data path",
       {text(true), font("k1font16.fnt", false, {"/h/.local/share/volmi", "/usr/share/volmi"}),
        font("k2font16.fnt", false, {"/h/.local/share/volmi", "/usr/share/volmi"})},
       "volmi: looked for k1font16.fnt in the current directory, /h/.local/share/volmi and "
       "/usr/share/volmi; volmi-mkfont makes the font files (volmi --help tells more)\n"},
      {"no data path",
       {text(true), font("k1font16.fnt", false)},
       "volmi: looked for k1font16.fnt in the current directory; volmi-mkfont makes the font "
       "files (volmi --help tells more)\n"},
      {"/f= with a directory",
       {text(true), font("fonts\\k1font16.fnt", false), font("fonts\\k2font16.fnt", false)},
       "volmi: there is no fonts\\k1font16.fnt" + make_where},
      {"/f= without its final separator, where the directory holds the file",
       {text(true), font(fonts + "k1font16.fnt", false)},
       "volmi: there is no " + fonts + "k1font16.fnt (the text of /f= is used as it stands: /f=" +
           fonts + "/, ending in /, reads " + fonts + "/k1font16.fnt)" + make_where},
      {"/f= without its final separator, where the directory lacks the file",
       {text(true), font(fonts + "/nok1font16.fnt", false)},
       "volmi: there is no " + fonts + "/nok1font16.fnt" + make_where},
      {"a name that must not reach the terminal as it is",
       {text(true), font("\x1b]0;x\x07/k1font16.fnt", false)},
       "volmi: there is no \\x1b]0;x\\x07/k1font16.fnt" + make_where},
      {"the text did not open",
       {text(false), font("k1font16.fnt", false)},
       "volmi: t.txt: cannot be opened\n"},
      {"only K2 is missing",
       {text(true), font("f/k1font16.fnt", true), font("f/k2font16.fnt", false)},
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(exit_reason("volmi", k_file, c.opens), c.said) << c.what;
}

// These cases need real files, since the reported size comes from the file system and a leftover
// .new file is looked for beside K1's path. The table runs while no such leftover exists;
// otherwise each of its cases would gain another line.
TEST(ExitReason, NamesTheFontFileThatCouldNotBeReadAndAnUnfinishedReplacement) {
  Scratch dir;
  const std::string k1 = dir.write("k1font16.fnt", "");
  // The length comes back in the expected message as "(40 bytes)".
  const std::string k2 = dir.write("k2font16.fnt", std::string(40, 'x'));
  // The record has K1's bare name but a real path, as for a font found on the data path. A
  // read_error is reported only together with came_short, which is why the failed read sets both.
  auto opened = [](const std::string& path, bool came_short, int read_error = 0) {
    pc::FileOpen o = font("k1font16.fnt", true);
    o.path = path;
    o.came_short = came_short;
    o.read_error = read_error;
    return o;
  };
  const struct {
    const char* what;
    std::vector<pc::FileOpen> opens;
    std::string said;
  } cases[] = {
      {"an empty K1 file found on the data path",
       {text(true), opened(k1, true), opened(k2, false)},
       "volmi: " + k1 +
           " is not a whole font file (0 bytes); volmi-mkfont makes the font files "
           "again\n"},
      {"a short K2 file",
       {text(true), opened(k1, false), opened(k2, true)},
       "volmi: " + k2 +
           " is not a whole font file (40 bytes); volmi-mkfont makes the font files "
           "again\n"},
      {"a failed read",
       {text(true), opened(k1, true, EIO)},
       "volmi: " + k1 + ": Input/output error\n"},
      {"whole files", {text(true), opened(k1, false), opened(k2, false)}, ""},
  };
  for (const auto& c : cases) {
    // The K2 record names k2font16.fnt.
    std::vector<pc::FileOpen> opens = c.opens;
    // Fonts are looked up by the end of their name. Left as it is, the third record would pass for
    // a second K1, and a short K2 would go unreported. Cases with two records or fewer have no K2.
    if (opens.size() > 2) opens[2].name = "k2font16.fnt";
    EXPECT_EQ(exit_reason("volmi", k_file, opens), c.said) << c.what;
  }

  // volmi-mkfont cut short between its renames leaves .NAME.new beside the pair.
  const std::string unfinished = "volmi: " + dir.path.string() +
                                 "/ holds font files that volmi-mkfont did not finish "
                                 "replacing; run volmi-mkfont again for that directory\n";
  // One leftover of either name is enough to bring the line.
  for (const char* left : {".k1font16.fnt.new", ".k2font16.fnt.new"}) {
    const std::string staged = dir.write(left, "");
    EXPECT_EQ(exit_reason("volmi", k_file, {text(true), opened(k1, false)}), unfinished) << left;
    // Removed before the next turn, so that the second name is tested alone and the check after
    // the loop starts with no leftover.
    fs::remove(staged);
  }
  dir.write(".k1font16.fnt.Ab3xYz", "");  // a temporary file: the old pair is whole
  EXPECT_EQ(exit_reason("volmi", k_file, {text(true), opened(k1, false)}), "");
}

}  // namespace
