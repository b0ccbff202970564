// Any bytes read as a text file: as auto decides, and in an encoding chosen by the first byte,
// through a file read in pieces of a size the first byte also chooses. The text read must not
// depend on the size of the pieces, and a converted text must hold nothing the viewer shows as
// a black square; converted from anything but CP932 (whose bytes mostly pass), valid CP932.
#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/text_decoding.h"

namespace {

constexpr const char* k_encodings[] = {"UTF-8",     "UTF-16",      "UTF-16BE", "UTF-32LE",
                                       "EUC-JP",    "ISO-2022-JP", "CP932",    "UTF-7",
                                       "SHIFT_JIS", "ISO-8859-1",  "GB18030",  "shift-jis"};
constexpr std::size_t k_count = sizeof k_encodings / sizeof k_encodings[0];

std::string read_all(int fd, const char* encoding, std::size_t piece) {
  ::lseek(fd, 0, SEEK_SET);
  pc::DecodedText text(fd, *pc::parse_text_encoding(encoding));
  std::string all, buffer(piece, '\0');
  for (;;) {
    const long n = text.read(buffer.data(), piece);
    if (n < 0) std::abort();  // a memory file does not fail
    all.append(buffer, 0, static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < piece) return all;
  }
}

// No lead byte past JIS X 0208's rows, read as the viewer reads: a lead byte takes the next.
bool no_black_squares(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b >= 0xEB && b <= 0xFC) return false;
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA)) ++i;
  }
  return true;
}

bool valid_cp932(const std::string& text) {
  const iconv_t cd = iconv_open("WCHAR_T", "CP932");
  char* in = const_cast<char*>(text.data());
  std::size_t left = text.size();
  bool valid = true;
  while (valid && left > 0) {
    wchar_t out[256];
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t room = sizeof out;
    valid =
        iconv(cd, &in, &left, &out_ptr, &room) != static_cast<std::size_t>(-1) || errno == E2BIG;
  }
  iconv_close(cd);
  return valid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("text", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const std::size_t piece = 1 + choice / k_count * 13;
  for (const char* encoding : {"auto", k_encodings[choice % k_count]}) {
    const std::string whole = read_all(fd, encoding, 1 << 16);
    if (read_all(fd, encoding, piece) != whole) std::abort();
    const bool passed = std::string_view(encoding) == "shift-jis" ||
                        whole == std::string_view(reinterpret_cast<const char*>(data), size);
    if (passed) continue;
    if (!no_black_squares(whole)) std::abort();
    if (std::string_view(encoding) != "CP932" && std::string_view(encoding) != "auto" &&
        !valid_cp932(whole))
      std::abort();
  }
  ::close(fd);
  return 0;
}
