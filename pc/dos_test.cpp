// The standard streams, files and heap blocks of the emulated DOS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "pc/bios.h"
#include "pc/data_path.h"
#include "pc/input_wait.h"
#include "pc/machine.h"
#include "testing/recording_host.h"

namespace {

using recording_host::ProcessExit;

void write(pc::Stream s, const std::string& text) {
  pc::dos_write(s, text.data(), text.size());
}

TEST(Dos, StreamsWriteLineFeedsAsCrLf) {
  auto& rec = recording_host::start();
  write(pc::Stream::standard_output, "a\nb");
  write(pc::Stream::standard_error, "\nc\n");
  EXPECT_EQ(rec.standard_output, "a\r\nb");
  EXPECT_EQ(rec.standard_error, "\r\nc\r\n");
  EXPECT_TRUE(rec.drawn_output.empty());  // text mode: the host's own screen shows them
}

TEST(Dos, OnTheGraphicsConsoleTextIsDrawnAtTheCursor) {
  auto& rec = recording_host::start();
  pc::Registers r;
  r.ax = 0x0006;
  pc::int10h(r);
  write(pc::Stream::standard_output, "\n\tx");
  EXPECT_EQ(rec.drawn_output, "\r\n\tx");
  EXPECT_EQ(pc::cursor().row, 1);
  EXPECT_EQ(pc::cursor().column, 9);  // the tab took the cursor to column 8
}

TEST(Dos, RedirectedStandardOutputWaitsForItsBufferOrTheEnd) {
  pc::Settings s;
  s.standard_output_is_console = false;
  auto& rec = recording_host::start(s);
  write(pc::Stream::standard_output, "held");
  write(pc::Stream::standard_error, "now");
  EXPECT_EQ(rec.standard_output, "");
  EXPECT_EQ(rec.standard_error, "now");
  write(pc::Stream::standard_output, std::string(600, 'x'));
  EXPECT_EQ(rec.standard_output.size(), 512u);
  EXPECT_THROW(pc::dos_exit(1), ProcessExit);
  EXPECT_EQ(rec.standard_output, "held" + std::string(600, 'x'));
}

TEST(Dos, ExitStatusReachesTheHost) {
  recording_host::start();
  try {
    pc::dos_exit(1);
    FAIL();
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 1);
  }
}

TEST(Dos, HeapLimitRefusesWhatWouldPassIt) {
  pc::Settings s;
  s.heap_limit = 1000;
  recording_host::start(s);
  EXPECT_NE(pc::dos_alloc(600), nullptr);
  EXPECT_EQ(pc::dos_alloc(401), nullptr);
  EXPECT_NE(pc::dos_alloc(400), nullptr);
  EXPECT_EQ(pc::dos_alloc(1), nullptr);
}

TEST(Dos, FilesOpenReadAndSeek) {
  recording_host::start();
  const auto dir =
      std::filesystem::temp_directory_path() / ("volmi-dos-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "f.bin";
  std::ofstream(file, std::ios::binary) << "0123456789";

  const pc::FileHandle h = pc::dos_open(file.c_str());
  ASSERT_NE(h, pc::k_no_file);
  char buf[8] = {};
  EXPECT_TRUE(pc::dos_seek(h, 6));
  EXPECT_EQ(pc::dos_read(h, buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_TRUE(pc::dos_seek(h, 100));  // beyond the end: the read that follows finds nothing
  EXPECT_EQ(pc::dos_read(h, buf, 8), 0);

  EXPECT_EQ(pc::dos_open((dir / "missing").c_str()), pc::k_no_file);
  EXPECT_EQ(pc::dos_open(dir.c_str()), pc::k_no_file);  // a directory is not a file

  // A FIFO without a writer opens at once and cannot be positioned.
  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pc::FileHandle f = pc::dos_open(fifo.c_str());
  ASSERT_NE(f, pc::k_no_file);
  EXPECT_FALSE(pc::dos_seek(f, 0));
  std::filesystem::remove_all(dir);
}

// A directory of its own for a test, removed at the end.
struct ScratchDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("volmi-dos-" + std::to_string(getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ScratchDir() { std::filesystem::create_directories(path); }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const auto file = path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }
};

std::string read_all(pc::FileHandle h) {
  std::string all;
  char buf[256];
  for (long n; (n = pc::dos_read(h, buf, sizeof buf)) > 0;) all.append(buf, std::size_t(n));
  return all;
}

TEST(Dos, BareNamesMissingHereAreLookedForOnTheDataPath) {
  ScratchDir dir;
  // Not in the current directory (the project's), in the second and third directories.
  const std::string name = "volmi-dos-data-path.bin";
  dir.write("b/" + name, "from b");
  dir.write("c/" + name, "from c");
  dir.write("b/sub/x", "x");
  pc::Settings s;
  s.data_path = {(dir.path / "a").string(), (dir.path / "b").string(), (dir.path / "c").string()};
  recording_host::start(s);

  struct Case {
    std::string name;
    std::string contents;  // empty: not found
    std::vector<std::string> searched;
    std::string path;  // where it was opened, or the last place it was looked for
  };
  const Case cases[] = {
      {name, "from b", {s.data_path[0], s.data_path[1]}, pc::path_in(s.data_path[1], name)},
      {"sub/x", "", {}, "sub/x"},  // a directory part: the name alone counts
      {"sub\\x", "", {}, "sub/x"},
      {"missing.bin", "", s.data_path, pc::path_in(s.data_path[2], "missing.bin")},
      {"pc", "", {}, "pc"},  // the current directory holds it, as a directory
      {"CMakeLists.txt", "", {}, "CMakeLists.txt"},  // the current directory's own file is taken
  };
  for (const Case& c : cases) {
    const pc::FileHandle h = pc::dos_open(c.name.c_str());
    if (c.name == "CMakeLists.txt") {
      ASSERT_NE(h, pc::k_no_file);
      EXPECT_NE(read_all(h).find("project(volmi"), std::string::npos);
    } else if (c.contents.empty()) {
      EXPECT_EQ(h, pc::k_no_file) << c.name;
    } else {
      ASSERT_NE(h, pc::k_no_file) << c.name;
      EXPECT_EQ(read_all(h), c.contents);
    }
    const pc::FileOpen& record = pc::file_opens().back();
    EXPECT_EQ(record.name, c.name);
    EXPECT_EQ(record.opened, h != pc::k_no_file) << c.name;
    EXPECT_EQ(record.searched, c.searched) << c.name;
    EXPECT_EQ(record.path, c.path) << c.name;
  }
  EXPECT_EQ(pc::file_opens().size(), std::size(cases));
}

TEST(Dos, TheTextFileIsReadInItsEncodingOnlyWhereTheViewerOpensItFirst) {
  ScratchDir dir;
  const std::string utf8 = "\xE3\x81\x82\r\n";
  const std::string file = dir.write("t.txt", utf8);
  pc::Settings s;
  s.text_file = pc::Settings::TextFile{file, *pc::parse_text_encoding("auto")};
  recording_host::start(s);
  EXPECT_EQ(read_all(pc::dos_open(file.c_str())), "\x82\xA0\r\n");
  EXPECT_EQ(read_all(pc::dos_open(file.c_str())), utf8);  // a second open: a file like any
  EXPECT_TRUE(pc::file_opens()[0].text);
  EXPECT_FALSE(pc::file_opens()[1].text);

  // Another name for the same file is not the text either.
  s.text_file->name = "t.txt";
  recording_host::start(s);
  EXPECT_EQ(read_all(pc::dos_open(file.c_str())), utf8);
}

TEST(Dos, TheTextFileCanBeStandardInput) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int saved = ::dup(0);
  ::dup2(ends[0], 0);
  ::close(ends[0]);
  const std::string utf8 = "\xE3\x81\x82-";
  ASSERT_EQ(::write(ends[1], utf8.data(), utf8.size()), static_cast<ssize_t>(utf8.size()));
  ::close(ends[1]);

  pc::Settings s;
  s.text_file = pc::Settings::TextFile{"-", *pc::parse_text_encoding("auto"), true};
  recording_host::start(s);
  const pc::FileHandle h = pc::dos_open("-");
  const std::string got = read_all(h);
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_EQ(got, "\x82\xA0-");
  EXPECT_NE(h, 0);  // a handle of its own: the machine closes it, not standard input
}

// A text that goes quiet: what came is read at once, the host is told while nothing comes, and
// the rest is read when it comes. Q there ends the program as the viewer's Q: the start mode
// again, status 1.
TEST(Dos, AQuietTextTellsTheHostAndQuitsAsTheViewerDoes) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int saved = ::dup(0);
  ::dup2(ends[0], 0);
  ::close(ends[0]);
  const std::string first = "first\r\n", rest = "rest";
  ASSERT_EQ(::write(ends[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::thread writer([&, out = ends[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // quiet for a while
    EXPECT_EQ(::write(out, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(out);
  });
  pc::Settings s;
  s.text_file = pc::Settings::TextFile{"-", *pc::parse_text_encoding("auto"), true};
  recording_host::Record& r = recording_host::start(s);
  const pc::FileHandle h = pc::dos_open("-");
  char buffer[256];
  EXPECT_EQ(pc::dos_read(h, buffer, sizeof buffer), static_cast<long>(first.size()));
  EXPECT_EQ(r.stalls, 0);
  EXPECT_EQ(pc::dos_read(h, buffer, sizeof buffer), static_cast<long>(rest.size()));
  EXPECT_GE(r.stalls, 1);
  EXPECT_EQ(std::string(buffer, rest.size()), rest);
  writer.join();
  ::dup2(saved, 0);
  ::close(saved);

  pc::Registers set_mode;
  set_mode.ax = 0x0006;
  pc::int10h(set_mode);
  std::optional<std::uint8_t> status;
  try {
    pc::quit_while_waiting();
  } catch (const ProcessExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(r.mode_changes, (std::vector<std::uint8_t>{6, 3}));
}

// A pair kept together comes from one directory: the first that holds the first of them.
TEST(Dos, NamesKeptTogetherComeFromOneDirectory) {
  ScratchDir dir;
  const std::string k1 = "volmi-dos-k1.bin", k2 = "volmi-dos-k2.bin";
  struct Case {
    const char* what;
    std::vector<std::string> files;  // DIR/NAME, written before the run
    bool in_current;                 // the run is in DIR "here"
    std::string k1_from, k2_from;    // the contents read; empty: not found
    std::vector<std::string> k2_searched;
  };
  const Case cases[] = {
      {"both in the second", {"a/" + k2, "b/" + k1, "b/" + k2}, false, "b/" + k1, "b/" + k2, {"b"}},
      {"K2 only beside another K1", {"a/" + k2, "b/" + k1}, false, "b/" + k1, "", {"b"}},
      {"K1 here, K2 on the path", {"here/" + k1, "a/" + k2}, true, "here/" + k1, "", {}},
      {"both here", {"here/" + k1, "here/" + k2, "a/" + k2}, true, "here/" + k1, "here/" + k2, {}},
      {"no K1: K2 is looked for as ever", {"b/" + k2}, false, "", "b/" + k2, {"a", "b"}},
  };
  const std::filesystem::path project = std::filesystem::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path);
    for (const std::string& f : c.files) dir.write(f, f);
    std::filesystem::create_directories(dir.path / "here");
    std::filesystem::current_path(c.in_current ? dir.path / "here" : project);
    pc::Settings s;
    s.data_path = {(dir.path / "a").string(), (dir.path / "b").string()};
    s.kept_together = {k1, k2};
    recording_host::start(s);
    const pc::FileHandle h1 = pc::dos_open(k1.c_str());
    const pc::FileHandle h2 = pc::dos_open(k2.c_str());
    std::filesystem::current_path(project);
    EXPECT_EQ(h1 == pc::k_no_file ? "" : read_all(h1), c.k1_from);
    EXPECT_EQ(h2 == pc::k_no_file ? "" : read_all(h2), c.k2_from);
    std::vector<std::string> searched;
    for (const std::string& d : c.k2_searched) searched.push_back((dir.path / d).string());
    EXPECT_EQ(pc::file_opens().at(1).searched, searched);
  }
}

// What a host tells about a file: where it was, why it did not open, why a read failed.
TEST(Dos, FailedOpensAndReadsKeepTheirReason) {
  ScratchDir dir;
  dir.write("empty.bin", "");
  dir.write("sub/k.bin", "k");
  dir.write("b/found.bin", "x");
  pc::Settings s;
  s.data_path = {(dir.path / "sub/k.bin").string(), (dir.path / "a").string(),
                 (dir.path / "b").string()};
  recording_host::start(s);
  const struct {
    std::string name, path;
    int error;
  } cases[] = {
      {(dir.path / "missing.bin").string(), (dir.path / "missing.bin").string(), ENOENT},
      {(dir.path / "sub").string(), (dir.path / "sub").string(), EISDIR},
      {(dir.path / "sub/k.bin/x").string(), (dir.path / "sub/k.bin/x").string(), ENOTDIR},
      // On the data path, the first directory where it is not missing ends the search.
      {"found.bin", (dir.path / "b/found.bin").string(), 0},
      {"volmi-nowhere.bin", (dir.path / "b/volmi-nowhere.bin").string(), ENOENT},
  };
  for (const auto& c : cases) {
    const pc::FileHandle h = pc::dos_open(c.name.c_str());
    const pc::FileOpen& record = pc::file_opens().back();
    EXPECT_EQ(record.path, c.path) << c.name;
    EXPECT_EQ(record.open_error, c.error) << c.name;
    EXPECT_EQ(h != pc::k_no_file, c.error == 0) << c.name;
  }

  // A read that gives less than asked, and one that fails: standard input a directory.
  const pc::FileHandle empty = pc::dos_open((dir.path / "empty.bin").string().c_str());
  char buffer[32];
  EXPECT_EQ(pc::dos_read(empty, buffer, sizeof buffer), 0);
  EXPECT_TRUE(pc::file_opens().back().came_short);
  EXPECT_EQ(pc::file_opens().back().read_error, 0);
  const pc::FileHandle whole = pc::dos_open((dir.path / "sub/k.bin").string().c_str());
  EXPECT_EQ(pc::dos_read(whole, buffer, 1), 1);
  EXPECT_FALSE(pc::file_opens().back().came_short);

  const int saved = ::dup(0);
  const int directory = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  ::dup2(directory, 0);
  ::close(directory);
  s.text_file = pc::Settings::TextFile{"-", *pc::parse_text_encoding("shift-jis"), true};
  recording_host::start(s);
  const pc::FileHandle text = pc::dos_open("-");
  const long got = pc::dos_read(text, buffer, sizeof buffer);
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_EQ(got, -1);
  EXPECT_EQ(pc::file_opens().back().read_error, EISDIR);
}

}  // namespace

// How far the viewer has read its text: the bytes handed over, the end at the file's end or
// at a 0x1A (the bytes before it read as they are), and the size only of a regular file.
TEST(Dos, TheTextsProgressAndItsEnd) {
  struct Case {
    const char* name;
    std::string contents;
    const char* encoding;
    std::string text;             // what the viewer reads
    std::uint64_t after_first;    // progress after a first read of 4 bytes
    bool ended_after_all = true;  // the read that returns 0 comes
  };
  const std::string kana = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88";  // 4 in UTF-8
  const Case cases[] = {
      {"Shift-JIS as it is", "abcdefgh", "shift-jis", "abcdefgh", 4},
      {"detected Shift-JIS", "abcdefgh", "auto", "abcdefgh", 4},
      {"cut at 0x1A",
       std::string("abc\x1A"
                   "def",
                   7),
       "shift-jis", "abc", 3},
      {"0x1A first",
       std::string("\x1A"
                   "abc",
                   4),
       "shift-jis", "", 0},
      // 8 bytes of Shift-JIS from 12 of UTF-8: 4 of them stand for 6 of the file.
      {"converted", kana, "auto", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string file = dir.write("t.txt", c.contents);
    pc::Settings s;
    s.text_file = pc::Settings::TextFile{file, *pc::parse_text_encoding(c.encoding)};
    recording_host::start(s);
    EXPECT_FALSE(pc::text_progress().opened);
    const pc::FileHandle h = pc::dos_open(file.c_str());
    ASSERT_NE(h, pc::k_no_file);
    pc::TextProgress p = pc::text_progress();
    EXPECT_TRUE(p.opened);
    EXPECT_EQ(p.size, c.contents.size());
    char first[4];
    const long got = pc::dos_read(h, first, sizeof first);
    std::string text(first, static_cast<std::size_t>(std::max(got, 0L)));
    if (got > 0) {
      EXPECT_EQ(pc::text_progress().read, c.after_first);
      EXPECT_FALSE(pc::text_ended());
    }
    text += read_all(h);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(pc::text_ended());
    EXPECT_EQ(pc::text_progress().read, c.contents.size());
    EXPECT_EQ(pc::dos_read(h, first, sizeof first), 0);  // after a 0x1A too
    // Another file read to its end is not the text.
    recording_host::start(s);
    const std::string other = dir.write("o.txt", "xy");
    read_all(pc::dos_open(other.c_str()));
    EXPECT_FALSE(pc::text_ended());
  }
}

TEST(Dos, TheTextFromStandardInputHasNoSize) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int saved = ::dup(0);
  ::dup2(ends[0], 0);
  ::close(ends[0]);
  ASSERT_EQ(::write(ends[1], "abc", 3), 3);
  ::close(ends[1]);
  pc::Settings s;
  s.text_file = pc::Settings::TextFile{"-", *pc::parse_text_encoding("shift-jis"), true};
  recording_host::start(s);
  const std::string got = read_all(pc::dos_open("-"));
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_EQ(got, "abc");
  const pc::TextProgress p = pc::text_progress();
  EXPECT_TRUE(p.ended);
  EXPECT_FALSE(p.size);
  EXPECT_EQ(p.read, 3u);
}
