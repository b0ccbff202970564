// Fuzz target: the key decoder on any bytes a terminal may send. It reads byte by byte, so the
// keys must not depend on how the bytes were split into reads; after a flush nothing is pending.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hosts/terminal/key_decoder.h"

namespace {

// The keys of `data` fed in reads of the lengths `read_length` gives, then a flush.
template <typename ReadLength>
std::vector<terminal::KeyEvent> decode(const std::uint8_t* data, std::size_t size,
                                       ReadLength read_length) {
  terminal::KeyDecoder decoder;
  std::vector<terminal::KeyEvent> keys;
  for (std::size_t at = 0, n = 0; at < size; at += n) {
    n = std::min(size - at, read_length(at));
    decoder.feed(data + at, n, keys);
  }
  decoder.flush(keys);
  if (decoder.pending()) {
    std::fputs("key_decoder_fuzzer: a sequence pending after a flush\n", stderr);
    std::abort();
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto whole = decode(data, size, [&](std::size_t) { return size; });
  const auto bytes = decode(data, size, [](std::size_t) { return std::size_t{1}; });
  // Reads that end wherever a byte's low bits say, as a pty splits them.
  const auto uneven =
      decode(data, size, [&](std::size_t at) { return std::size_t{data[at] % 7u + 1}; });
  if (whole != bytes || whole != uneven) {
    std::fputs("key_decoder_fuzzer: the keys depend on how the bytes were read\n", stderr);
    std::abort();
  }
  return 0;
}
