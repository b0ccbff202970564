// How well the encoding of a text is told from its bytes: our own detector (pc/text_decoding)
// beside libuchardet, on short, medium and long pieces of the novel written by iconv in each
// encoding auto tells apart. Prints the share of pieces each detector gets right, and the time a
// detection takes; the figures behind the choice of our own detector (see docs/encodings.md).
#include <iconv.h>
#include <uchardet/uchardet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/text_decoding.h"

namespace {

using pc::Detected;

std::string corpus() {
  const char* env = std::getenv("VOLMI_CORPUS");
  std::ifstream in(env ? env : "../shared/corpus/neko.sjis.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string convert(const char* to, const std::string& sjis) {
  if (to == nullptr) return sjis;
  const iconv_t cd = iconv_open(to, "SHIFT_JIS");
  std::string out(sjis.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(sjis.data());
  char* out_ptr = out.data();
  std::size_t in_left = sjis.size(), out_left = out.size();
  iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

struct Encoding {
  const char* name;           // as printed
  const char* iconv_name;     // null: the corpus as it is
  Detected ours;              // what our detector should say
  const char* uchardet_says;  // what uchardet should say
};

const Encoding k_encodings[] = {
    {"Shift-JIS", nullptr, Detected::shift_jis, "SHIFT_JIS"},
    {"EUC-JP", "EUC-JP", Detected::euc_jp, "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP", Detected::iso_2022_jp, "ISO-2022-JP"},
    {"UTF-8", "UTF-8", Detected::utf8, "UTF-8"},
    {"UTF-16, mark", "UTF-16", Detected::utf16le, "UTF-16"},
    {"UTF-16LE", "UTF-16LE", Detected::utf16le, "UTF-16LE"},
};

// Pieces of the novel: lines of Japanese cut to at most `bytes` at a character's end, or
// (`lines` > 1) runs of that many lines.
std::vector<std::string> pieces(const std::string& text, std::size_t bytes, int lines, int count) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (static_cast<int>(out.size()) < count && at < text.size()) {
    std::size_t end = at;
    for (int i = 0; i < lines && end < text.size(); ++i) {
      const std::size_t eol = text.find('\n', end);
      end = eol == std::string::npos ? text.size() : eol + 1;
    }
    std::string piece = text.substr(at, end - at);
    at = end;
    if (piece.size() < 8 || static_cast<unsigned char>(piece[0]) < 0x80) continue;
    if (piece.size() > bytes) {
      std::size_t cut = 0;  // at a character's end, in Shift-JIS
      while (cut < bytes) {
        const auto b = static_cast<unsigned char>(piece[cut]);
        cut += (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
      }
      piece.resize(cut);
    }
    out.push_back(piece);
  }
  return out;
}

bool uchardet_right(const std::string& bytes, const char* expected, std::string& said) {
  uchardet_t ud = uchardet_new();
  uchardet_handle_data(ud, bytes.data(), bytes.size());
  uchardet_data_end(ud);
  said = uchardet_get_charset(ud);
  uchardet_delete(ud);
  return said == expected;
}

}  // namespace

int main() {
  const std::string text = corpus();
  if (text.empty()) {
    std::puts("detection_compare: no corpus (set VOLMI_CORPUS to a Shift-JIS text)");
    return 0;
  }
  struct Size {
    const char* name;
    std::vector<std::string> pieces;
  };
  const Size sizes[] = {
      {"short (at most 12 bytes)", pieces(text, 12, 1, 300)},
      {"line (at most 60 bytes)", pieces(text, 60, 1, 300)},
      {"paragraphs (10 lines)", pieces(text, 1 << 20, 10, 100)},
      {"long (64 KB)", pieces(text, 64 * 1024, 100000, 1)},
  };
  using Clock = std::chrono::steady_clock;
  std::printf("%-26s %-13s %8s %8s %10s %10s  uchardet's most common miss\n", "pieces", "encoding",
              "ours", "uchardet", "ours us", "uchar. us");
  for (const Size& size : sizes) {
    for (const Encoding& e : k_encodings) {
      int ours = 0, theirs = 0;
      Clock::duration our_time{}, their_time{};
      std::string miss;
      for (const std::string& piece : size.pieces) {
        const std::string bytes = convert(e.iconv_name, piece);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        auto t0 = Clock::now();
        const Detected d = pc::detect_encoding({data, bytes.size()}, true);
        auto t1 = Clock::now();
        std::string said;
        const bool right = uchardet_right(bytes, e.uchardet_says, said);
        auto t2 = Clock::now();
        our_time += t1 - t0;
        their_time += t2 - t1;
        ours += d == e.ours || (e.ours == Detected::shift_jis && d == Detected::cp932);
        theirs += right;
        if (!right) miss = said.empty() ? "(none)" : said;
      }
      const auto n = static_cast<double>(size.pieces.size());
      auto us = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / n;
      };
      std::printf("%-26s %-13s %7.1f%% %7.1f%% %10.1f %10.1f  %s\n", size.name, e.name,
                  100.0 * ours / n, 100.0 * theirs / n, us(our_time), us(their_time), miss.c_str());
    }
  }
  return 0;
}
