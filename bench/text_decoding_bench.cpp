// What reading the text file costs the viewer: the novel read 512 bytes at a time, as the page
// loop reads it, with its bytes passed as they are and converted from other encodings.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/text_decoding.h"

namespace {

std::string corpus() {
  const char* env = std::getenv("VOLMI_CORPUS");
  std::ifstream in(env ? env : "../shared/corpus/neko.sjis.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The novel in `encoding`, in a memory file.
int corpus_file(const char* encoding) {
  std::string text = corpus();
  if (encoding != nullptr) {
    const iconv_t cd = iconv_open(encoding, "SHIFT_JIS");
    std::string out(text.size() * 4, '\0');
    char* in_ptr = text.data();
    char* out_ptr = out.data();
    std::size_t in_left = text.size(), out_left = out.size();
    iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    out.resize(out.size() - out_left);
    text = out;
  }
  const int fd = ::memfd_create("corpus", MFD_CLOEXEC);
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  return fd;
}

void read_through(benchmark::State& state, const char* file_encoding, const char* named) {
  const int fd = corpus_file(file_encoding);
  const auto encoding = pc::parse_text_encoding(named);
  char buffer[512];
  std::size_t bytes = 0;
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    pc::DecodedText text(fd, *encoding);
    for (long n; (n = text.read(buffer, sizeof buffer)) > 0;) bytes += static_cast<std::size_t>(n);
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));  // of Shift-JIS handed out
}

// The bytes as the viewer read them before there was a decoding layer.
void BM_ReadWhole(benchmark::State& state) {
  const int fd = corpus_file(nullptr);
  char buffer[512];
  std::size_t bytes = 0;
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    for (long n; (n = pc::read_whole(fd, buffer, sizeof buffer)) > 0;)
      bytes += static_cast<std::size_t>(n);
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadWhole);

void BM_ShiftJisAuto(benchmark::State& state) {
  read_through(state, nullptr, "auto");
}
BENCHMARK(BM_ShiftJisAuto);

void BM_Utf8Auto(benchmark::State& state) {
  read_through(state, "UTF-8", "auto");
}
BENCHMARK(BM_Utf8Auto);

void BM_Utf16Auto(benchmark::State& state) {
  read_through(state, "UTF-16", "auto");
}
BENCHMARK(BM_Utf16Auto);

void BM_EucJp(benchmark::State& state) {
  read_through(state, "EUC-JP", "euc-jp");
}
BENCHMARK(BM_EucJp);

}  // namespace

BENCHMARK_MAIN();
