// The standard streams, files and heap blocks of the emulated DOS.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/bios.h"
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

}  // namespace
