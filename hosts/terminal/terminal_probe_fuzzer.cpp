// Fuzz target: the reader of terminal replies on any answer a terminal, or something posing as
// one, may give, in reads of any length, and the key decoder on what it passes on as typed.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/terminal_probe.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "terminal_probe_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  for (const std::size_t read : {size, std::size_t{1}, std::size_t{5}}) {
    terminal::ReplyReader reader;
    for (std::size_t at = 0; at < size; at += read)
      reader.feed(bytes + at, std::min(read, size - at));
    const terminal::TerminalReport& report = reader.report();
    const std::string typed = reader.typed();
    // Nothing is made up: what was typed and the version text come from the bytes read.
    if (typed.size() > size || report.version.size() > size) fail("more out than went in");
    if (report.cell_width < 0 || report.cell_height < 0 || report.text_width < 0 ||
        report.text_height < 0 || report.sixel_max_width < 0 || report.sixel_max_height < 0 ||
        report.xterm_patch() < 0) {
      fail("a negative size");
    }
    terminal::KeyDecoder decoder;
    std::vector<terminal::KeyEvent> keys;
    decoder.feed(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size(), keys);
    decoder.flush(keys);
  }
  return 0;
}
