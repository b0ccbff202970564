// The disk buffers give what the file holds, read by read, and read each block once.
#include "pc/read_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

constexpr std::size_t k_block = pc::ReadCache::k_block_size;

// A temporary file for one test, with a descriptor open for reading. Process id and test name in
// the path keep tests that run at the same time apart.
struct File {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("volmi-read-cache-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  int fd = -1;
  explicit File(const std::string& bytes) {
    // Before the open, which does not create a missing file.
    write(bytes);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~File() {
    ::close(fd);
    std::filesystem::remove(path);
  }
  // Replaces the contents unless told to append. The stream is closed at the end of the statement,
  // so the bytes are in the file before the next read through the descriptor.
  void write(const std::string& bytes, std::ios::openmode mode = std::ios::trunc) const {
    std::ofstream(path, std::ios::binary | mode) << bytes;
  }
};

// Bytes that differ from block to block and within each.
std::string pattern(std::size_t length) {
  std::string s(length, '\0');
  // The first term alone repeats every 256 bytes and would make all blocks equal; the second
  // shifts it, so byte 0 is 0 and byte 4096 is 16.
  for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

std::string read(pc::ReadCache& cache, std::size_t count, long* result = nullptr) {
  std::string out(count, '\0');
  const long n = cache.read(out.data(), count);
  if (result) *result = n;
  // A failed read gives an empty string, as the end of the file does; only the result tells them
  // apart.
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

// The read system calls this process has made so far, if the kernel counts them.
std::optional<long> read_calls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return std::nullopt;
}

TEST(ReadCache, ReadsGiveWhatTheFileHolds) {
  const std::string bytes = pattern(3 * k_block + 100);
  struct Case {
    const char* what;
    std::optional<std::uint32_t> seek;  // none: on from where the last read ended
    std::size_t count;
  };
  // The order matters: a case without a seek goes on from the one before. "The last bytes" gets 10
  // of its 32 and so leaves the position at the end for the next case.
  const Case cases[] = {
      {"a glyph", 64, 32},
      {"the next", std::nullopt, 32},
      {"across two blocks", k_block - 10, 32},
      {"the next, in the second block", std::nullopt, 100},
      {"back in the first", 0, 16},
      {"all but a byte of a block", 1, k_block - 1},
      {"a whole block, straight from the file", 5, k_block},
      {"more than a block", 17, 2 * k_block + 3},
      {"the last bytes", 3 * k_block + 90, 32},
      {"at the end", std::nullopt, 32},
      {"across the end", 3 * k_block - 8, 200},
      {"beyond the end", 4 * k_block, 32},
      {"a large read across the end", 2 * k_block, 2 * k_block},
      {"nothing", 7, 0},
  };
  File file(bytes);
  pc::ReadCache cache(file.fd);
  std::size_t at = 0;
  for (const Case& c : cases) {
    if (c.seek) {
      cache.seek(*c.seek);
      at = *c.seek;
    }
    // substr throws for a start beyond the end, which the case at block 4 has.
    const std::string expected = at < bytes.size() ? bytes.substr(at, c.count) : "";
    long n = 0;
    EXPECT_EQ(read(cache, c.count, &n), expected) << c.what;
    EXPECT_EQ(n, static_cast<long>(expected.size())) << c.what;
    // By the bytes given, not those asked for, as the cache moves its own position.
    at += expected.size();
  }
}

TEST(ReadCache, AFileThatGrewIsReadPastItsOldEnd) {
  File file("0123456789");
  pc::ReadCache cache(file.fd);
  cache.seek(4);
  EXPECT_EQ(read(cache, 32), "456789");
  file.write("abc", std::ios::app);
  // The held block has 10 bytes and this read wants it up to 42, so it is read again and now has
  // 13.
  EXPECT_EQ(read(cache, 32), "abc");
  cache.seek(8);
  // Bytes 8 to 11 lie within those 13, old and new together.
  EXPECT_EQ(read(cache, 4), "89ab");
}

TEST(ReadCache, AFailedReadIsReported) {
  pc::ReadCache cache(-1);
  // One count for each path: 32 goes through the buffers, a whole block straight to the file.
  for (std::size_t count : {std::size_t{32}, k_block}) {
    long n = 0;
    read(cache, count, &n);
    EXPECT_EQ(n, -1) << count;
  }
}

TEST(ReadCache, EachBlockIsReadFromTheFileOnce) {
  if (!read_calls()) GTEST_SKIP() << "no /proc/self/io";
  const std::string bytes = pattern(3 * k_block + 96);
  File file(bytes);
  pc::ReadCache cache(file.fd);
  // What looking at the count costs by itself.
  const long a = *read_calls(), b = *read_calls();
  // Reading the counter takes read calls too, so their number is subtracted from each difference
  // below.
  const long own = b - a;
  long before = *read_calls();
  for (int round = 0; round < 4; ++round) {
    // A step of 5 scatters the reads yet reaches all four blocks: glyph 385 lies in the last one,
    // which holds only 384 to 386.
    for (std::uint32_t glyph = 0; glyph < bytes.size() / 32; glyph += 5) {
      cache.seek(glyph * 32);
      ASSERT_EQ(read(cache, 32), bytes.substr(glyph * 32, 32));
    }
  }
  EXPECT_EQ(*read_calls() - before - own, 4);  // one for each block
  // Past the end the last block is looked at again, once, in case the file has grown.
  before = *read_calls();
  // The read wants the block up to byte 112 but it holds 96, so it is read once more and gives the
  // 16 bytes left.
  cache.seek(3 * k_block + 80);
  EXPECT_EQ(read(cache, 32), bytes.substr(3 * k_block + 80));
  EXPECT_EQ(*read_calls() - before - own, 1);
}

}  // namespace
