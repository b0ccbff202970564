#include "pc/read_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {
namespace {

// Up to `count` bytes at `offset`, fewer only where the file ends; -1 when a read failed.
long read_at(int fd, std::uint8_t* out, std::size_t count, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

}  // namespace

const ReadCache::Block* ReadCache::block(std::uint64_t number, std::size_t wanted) {
  Block& b = blocks_[number % k_blocks];
  if (b.number == number && b.length >= wanted) return &b;
  if (!b.bytes) b.bytes.reset(new std::uint8_t[k_block_size]);  // left uninitialised: read into
  // One read: from a regular file a short one means the file ends there (as it did then: a
  // block that is short of what is wanted later is read again).
  ssize_t n;
  do n = ::pread(fd_, b.bytes.get(), k_block_size, static_cast<off_t>(number * k_block_size));
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    b.number = ~std::uint64_t{0};
    return nullptr;
  }
  b.number = number;
  b.length = static_cast<std::size_t>(n);
  return &b;
}

long ReadCache::read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (count >= k_block_size) {
    const long n = read_at(fd_, out, count, position_);
    if (n > 0) position_ += static_cast<std::uint64_t>(n);
    return n;
  }
  std::size_t done = 0;
  while (done < count) {
    const std::size_t within = position_ % k_block_size;
    const std::size_t wanted = std::min(k_block_size, within + (count - done));
    const Block* b = block(position_ / k_block_size, wanted);
    if (b == nullptr) return -1;
    if (within >= b->length) break;  // the file ends before the position
    const std::size_t n = std::min(count - done, b->length - within);
    std::memcpy(out + done, b->bytes.get() + within, n);
    done += n;
    position_ += n;
    if (b->length < k_block_size) break;  // it ended in this block when it was read
  }
  return static_cast<long>(done);
}

}  // namespace pc
