// The positions file: where it is, what it holds, and that it survives what happens to files.
#include "hosts/positions.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "testing/shot_runner.h"

namespace {

namespace fs = std::filesystem;
using positions::Entry;
using positions::FileKey;

// The temporary stream is closed at the end of the statement, so the text is in the file before a
// caller reads it or takes its key. An existing file is emptied first, which lets the tests change
// or damage one in place.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as "", which parse_entries takes for damaged, not for an
// empty list.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Positions, FileComesFromTheEnvironment) {
  // Null is a variable not set, "" one set to nothing; both fall through to the next source. Only
  // the last two must be absolute: "state" is passed over in favour of HOME, while "my/positions"
  // is taken as it stands.
  const struct {
    const char *volmi_positions, *xdg_state_home, *home;
    std::optional<std::string> file;
  } cases[] = {
      {nullptr, nullptr, "/home/u", "/home/u/.local/state/volmi/positions"},
      {nullptr, "/state", "/home/u", "/state/volmi/positions"},
      {nullptr, "state", "/home/u", "/home/u/.local/state/volmi/positions"},  // not absolute
      {nullptr, "", "/home/u", "/home/u/.local/state/volmi/positions"},
      {"", "/state", "/home/u", "/state/volmi/positions"},
      {"my/positions", "/state", "/home/u", "my/positions"},
      {"-", "/state", "/home/u", std::nullopt},
      {nullptr, nullptr, nullptr, std::nullopt},
      {nullptr, nullptr, "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(positions::positions_file(c.volmi_positions, c.xdg_state_home, c.home), c.file)
        << c.file.value_or("none");
  }
}

TEST(Positions, AnyPathIsWrittenOnOneLineAndReadBack) {
  // The second path holds a literal backslash before "xd", which would read back as a broken
  // escape if the backslash were not doubled, and ends in bytes that are not UTF-8, which pass
  // through unchanged. The third entry puts its numbers at the limits the parser accepts.
  const std::vector<Entry> entries{
      {{"/texts/neko.txt", 1'000'000, 1'700'000'000, 123'456'789}, 312},
      {{"/a\tb\nc\\xd\\\r\x7f\x1b/\xe6\x97\xa5\x82\xa0", 0, -5, 0}, 1},
      {{"/", UINT64_MAX, INT64_MIN, 999'999'999}, 2'147'483'647},
  };
  const std::string text = positions::format_entries(entries);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;  // the header and 3 lines
  EXPECT_NE(text.find("\\x09"), std::string::npos) << text;          // a tab in a path, escaped
  EXPECT_EQ(positions::parse_entries(text), entries);
  // No entries still give the header line, and that parses to an empty list rather than to
  // nullopt.
  EXPECT_EQ(positions::parse_entries(positions::format_entries({})), std::vector<Entry>{});
}

TEST(Positions, DamagedFileIsNone) {
  const std::string good = "volmi positions 1\n3\t10\t5.0\t/t\n";
  // Checked first, so that a refusal below comes from the damage and not from the line it was made
  // from.
  ASSERT_TRUE(positions::parse_entries(good));
  // The numbers lie just outside their ranges: 2147483648 is INT_MAX + 1, and 1000000000
  // nanoseconds would be a full second. A blank line at the end counts as an entry without fields,
  // so it spoils the file too.
  const std::string damaged[] = {
      "",
      "volmi positions 2\n3\t10\t5.0\t/t\n",
      "volmi positions 1",
      "volmi positions 1\n3\t10\t5.0\t/t",  // cut short
      "volmi positions 1\n0\t10\t5.0\t/t\n",
      "volmi positions 1\n-3\t10\t5.0\t/t\n",
      "volmi positions 1\n+3\t10\t5.0\t/t\n",
      "volmi positions 1\n2147483648\t10\t5.0\t/t\n",
      "volmi positions 1\n3\t1x\t5.0\t/t\n",
      "volmi positions 1\n3\t10\t5\t/t\n",
      "volmi positions 1\n3\t10\t5.1000000000\t/t\n",
      "volmi positions 1\n3\t10\t5.0\tt\n",  // not absolute
      "volmi positions 1\n3\t10\t5.0\t\n",
      "volmi positions 1\n3\t10\t5.0\t/t\\q\n",
      "volmi positions 1\n3\t10\t5.0\t/t\\x0\n",
      "volmi positions 1\n3\t10\t5.0\t/t\\\n",
      "volmi positions 1\n3\t10\t5.0\t/t\tu\n",  // a tab written as itself
      "volmi positions 1\n3\t10\t5.0\t/t\n\n",
      "volmi positions 1\n3\t10\t5.0\n",
  };
  for (const std::string& text : damaged) EXPECT_FALSE(positions::parse_entries(text)) << text;
}

class PositionsFile : public testing::Test {
 protected:
  testing_support::TempDir dir_;
  // Declared after dir_, whose path the initialiser needs. Nothing here makes state or volmi, so
  // the first remember has to.
  std::string positions_ = (dir_.path() / "state/volmi/positions").string();

  // The file must exist before key_of looks at it, or there would be no key to dereference. The
  // key is a snapshot: writing the file again leaves it out of date.
  FileKey text_file(const std::string& name, const std::string& text) {
    write_file(dir_.path() / name, text);
    return *positions::key_of((dir_.path() / name).string());
  }
  // A failed ASSERT returns from this helper only; the calling test carries on.
  void remember(const FileKey& key, int page) {
    std::string error;
    ASSERT_TRUE(positions::remember_page(positions_, key, page, error)) << error;
  }
};

TEST_F(PositionsFile, KeyIsTheFileAsItIsNow) {
  const FileKey key = text_file("neko.txt", "abc");
  // Compared with the canonical path because the temporary directory may itself be reached through
  // a symbolic link.
  EXPECT_EQ(key.path, fs::canonical(dir_.path() / "neko.txt").string());
  EXPECT_EQ(key.size, 3u);
  fs::create_directory(dir_.path() / "sub");
  // The target is resolved from the link's own directory, sub, hence the "..".
  fs::create_symlink("../neko.txt", dir_.path() / "sub/link");
  const std::string other_ways[] = {(dir_.path() / "sub/../neko.txt").string(),
                                    (dir_.path() / "sub/link").string()};
  for (const std::string& path : other_ways) EXPECT_EQ(positions::key_of(path), key) << path;
  EXPECT_FALSE(positions::key_of((dir_.path() / "missing").string()));
  EXPECT_FALSE(positions::key_of((dir_.path() / "sub").string()));  // a directory
}

TEST_F(PositionsFile, PageIsFoundAgainOnlyForTheSameFile) {
  FileKey neko = text_file("neko.txt", "abc");
  const FileKey other = text_file("other.txt", "xyz");
  EXPECT_FALSE(positions::remembered_page(positions_, neko));  // no file yet
  remember(neko, 312);
  remember(other, 7);
  EXPECT_EQ(positions::remembered_page(positions_, neko), 312);
  EXPECT_EQ(positions::remembered_page(positions_, other), 7);
  remember(neko, 313);  // replaces the entry, does not add one
  EXPECT_EQ(positions::remembered_page(positions_, neko), 313);
  EXPECT_EQ(positions::parse_entries(read_file(positions_))->size(), 2u);

  // Changed: another size, or the same size at another time.
  FileKey grown = neko, touched = neko;
  grown.size += 1;
  // One nanosecond later, with the carry: 999,999,999 becomes 0 and the seconds go up by one,
  // while 5 becomes 6 and the seconds stay.
  touched.mtime_nanoseconds = (touched.mtime_nanoseconds + 1) % 1'000'000'000;
  touched.mtime_seconds += touched.mtime_nanoseconds == 0 ? 1 : 0;
  EXPECT_FALSE(positions::remembered_page(positions_, grown));
  EXPECT_FALSE(positions::remembered_page(positions_, touched));
  // The size goes from 3 to 4, so the keys differ even if both writes get the same modification
  // time.
  write_file(dir_.path() / "neko.txt", "abcd");
  EXPECT_FALSE(positions::remembered_page(positions_, *positions::key_of(neko.path)));

  // The file and its directories are the user's alone; no temporary file is left beside it.
  struct stat st {};
  ASSERT_EQ(::stat(positions_.c_str(), &st), 0);
  // mkstemp creates the temporary with this mode, and the rename keeps it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir_.path() / "state").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The lock leaves nothing behind either, being taken on the directory itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "state/volmi"), {}), 1);
}

TEST_F(PositionsFile, DamagedFileIsIgnoredAndReplaced) {
  const FileKey neko = text_file("neko.txt", "abc");
  remember(neko, 5);
  // The entry for neko is still intact, but one bad line makes the whole text unreadable.
  write_file(positions_, read_file(positions_) + "garbage\n");
  EXPECT_FALSE(positions::remembered_page(positions_, neko));
  const FileKey other = text_file("other.txt", "xyz");
  remember(other, 9);
  // The damaged file was read as having no entries, so page 5 is not carried over into the new
  // one.
  EXPECT_EQ(positions::parse_entries(read_file(positions_)), (std::vector<Entry>{{other, 9}}));
}

TEST_F(PositionsFile, OnlyTheNewestFilesAreKept) {
  const FileKey key = text_file("t.txt", "abc");
  std::vector<Entry> full;  // newest first: t.txt0 ... t.txt999
  for (std::size_t i = 0; i < positions::k_most_files; ++i) {
    // The paths get a number appended, so none equals that of key, which can then come in as a new
    // file.
    full.push_back(Entry{key, static_cast<int>(i) + 1});
    full.back().file.path += std::to_string(i);
  }
  fs::create_directories(fs::path(positions_).parent_path());
  write_file(positions_, positions::format_entries(full));
  // The new entry and the 999 with other paths make 1000 again.
  remember(full[500].file, 42);  // moves to the front, drops nothing
  remember(key, 1);              // new: the oldest goes
  const auto entries = positions::parse_entries(read_file(positions_));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), positions::k_most_files);
  EXPECT_EQ((*entries)[0], (Entry{key, 1}));
  EXPECT_EQ((*entries)[1], (Entry{full[500].file, 42}));
  EXPECT_EQ((*entries)[2], full[0]);
  // This is full[998]: after key and full[500] there was room for 998 more, and full[999] was left
  // out.
  EXPECT_EQ(entries->back(), full[positions::k_most_files - 2]);
}

TEST_F(PositionsFile, ProcessesWritingAtOnceLoseNoEntry) {
  const FileKey key = text_file("t.txt", "abc");
  // 160 entries in all, well under k_most_files, so a missing one was lost and not dropped for
  // age.
  constexpr int k_processes = 8, k_each = 20;
  std::vector<pid_t> children;
  for (int p = 0; p < k_processes; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves by _exit, so it neither goes on with the test nor destroys its copy of the
    // fixture.
    if (pid == 0) {
      FileKey mine = key;
      std::string error;
      bool ok = true;
      for (int i = 0; i < k_each; ++i) {
        mine.path = key.path + "." + std::to_string(p) + "." + std::to_string(i);
        // After a first failure nothing more is recorded, and the exit status tells the parent.
        ok = ok && positions::remember_page(positions_, mine, i + 1, error);
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // All the children must have ended before the file is read, or entries could still be on their
  // way.
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto entries = positions::parse_entries(read_file(positions_));
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), std::size_t{k_processes * k_each});
}

TEST_F(PositionsFile, UnwritableDirectoryIsAnError) {
  const FileKey key = text_file("t.txt", "abc");
  // mkdir on "plain" reports that it exists, which is accepted; the next one, "plain/volmi", fails
  // because its parent is no directory. Unlike a permission bit, this stops root as well.
  write_file(dir_.path() / "plain", "");
  std::string error;
  EXPECT_FALSE(
      positions::remember_page((dir_.path() / "plain/volmi/positions").string(), key, 1, error));
  EXPECT_NE(error.find("cannot make the directory"), std::string::npos) << error;
}

}  // namespace
