// The disk buffers of the emulated DOS: the blocks of an open disk file read so far, kept in
// memory. The viewer reads its font files a glyph at a time, 32 bytes at a scattered offset,
// each read a positioning and a read of the host's kernel; from the buffers it costs a copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pc {

class ReadCache {
 public:
  static constexpr std::size_t k_block_size = 4096;
  // 256 KB at most, enough for both kanji font files whole; a block takes its memory when it is
  // first read.
  static constexpr std::size_t k_blocks = 64;

  // `fd`, a regular file, stays the caller's; the buffers read it at given offsets only, so its
  // own position is left alone.
  explicit ReadCache(int fd) : fd_(fd) {}

  // As read_whole from the position: `count` bytes, fewer where the file ends, -1 when a read
  // failed. A read of a block or more goes straight to the file.
  long read(void* buffer, std::size_t count);
  void seek(std::uint32_t offset) { position_ = offset; }

 private:
  struct Block {
    std::uint64_t number = ~std::uint64_t{0};  // of the block in the file; none yet
    std::size_t length = 0;                    // less than a block where the file ended
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  // Block `number`, read if it is not held or if it ended short of `wanted` bytes (the file may
  // have grown since); null when the read failed.
  const Block* block(std::uint64_t number, std::size_t wanted);

  int fd_;
  std::uint64_t position_ = 0;
  std::array<Block, k_blocks> blocks_;  // block n in slot n % k_blocks
};

}  // namespace pc
