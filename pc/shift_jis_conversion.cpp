#include "pc/shift_jis_conversion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <initializer_list>
#include <optional>

namespace pc {
namespace {

const iconv_t k_no_iconv = reinterpret_cast<iconv_t>(-1);

// The two mappings of JIS X 0208 that users meet differ in a few cells of row 1 and 2: the
// standard's (U+301C WAVE DASH, ...) and the one of the Windows code page (U+FF5E FULLWIDTH
// TILDE, ...). Both lead to the one cell; U+2014 is what older tables give for 0x815C.
struct Pair {
  char32_t unicode;
  std::uint16_t code;
};
constexpr Pair k_both_mappings[] = {
    {0x301C, 0x8160}, {0xFF5E, 0x8160}, {0x2016, 0x8161}, {0x2225, 0x8161}, {0x2212, 0x817C},
    {0xFF0D, 0x817C}, {0x2014, 0x815C}, {0x2015, 0x815C}, {0x00A2, 0x8191}, {0xFFE0, 0x8191},
    {0x00A3, 0x8192}, {0xFFE1, 0x8192}, {0x00AC, 0x81CA}, {0xFFE2, 0x81CA},
};

// The Shift-JIS code of every character of the Basic Multilingual Plane that has one, 0 for
// the others. Built from iconv's SHIFT_JIS table (JIS X 0201 and exactly the 6879 characters of
// JIS X 0208), so that no hand-made copy of the standard can drift from the system's.
struct Table {
  std::array<std::uint16_t, 0x10000> code{};
  std::array<char16_t, 0x10000> character{};  // the other way: iconv's character of each code
  bool built = false;
};

// The character that iconv decodes from `bytes` alone, or none.
std::optional<char32_t> decode(iconv_t cd, std::initializer_list<std::uint8_t> bytes) {
  std::array<char, 2> in{};
  std::size_t in_left = 0;
  for (std::uint8_t b : bytes) in[in_left++] = static_cast<char>(b);
  wchar_t out[2];
  char* in_ptr = in.data();
  char* out_ptr = reinterpret_cast<char*>(out);
  std::size_t out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
      out_left != sizeof out - sizeof(wchar_t)) {
    return std::nullopt;
  }
  return static_cast<char32_t>(out[0]);
}

Table build_table() {
  Table t;
  const iconv_t cd = iconv_open("WCHAR_T", "SHIFT_JIS");
  if (cd == k_no_iconv) return t;
  auto enter = [&](std::optional<char32_t> c, std::uint16_t code) {
    if (!c || *c >= t.code.size()) return;
    t.character[code] = static_cast<char16_t>(*c);
    if (*c >= 0x80 && t.code[*c] == 0) t.code[*c] = code;
  };
  // Single bytes: the yen sign and overline of JIS-Roman, the half-width katakana.
  for (std::uint16_t b = 0; b < 0x100; ++b) enter(decode(cd, {std::uint8_t(b)}), b);
  // Lead bytes 0x81-0x9F and 0xE0-0xEF hold rows 1-94; trail bytes 0x40-0xFC without 0x7F.
  for (unsigned lead = 0x81; lead <= 0xEF; ++lead) {
    if (lead == 0xA0) lead = 0xE0;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      enter(decode(cd, {std::uint8_t(lead), std::uint8_t(trail)}),
            static_cast<std::uint16_t>(lead << 8 | trail));
    }
  }
  iconv_close(cd);
  for (const Pair& p : k_both_mappings) t.code[p.unicode] = p.code;
  t.built = true;
  return t;
}

const Table& table() {
  static const Table t = build_table();
  return t;
}

// How many bytes `encoding` spends on an ASCII letter after the first (a byte-order mark may
// come with the first): the step over a malformed sequence that keeps UTF-16 and UTF-32 in
// step with their code units. 1 where that cannot be told.
std::size_t code_unit(const std::string& encoding) {
  const iconv_t cd = iconv_open(encoding.c_str(), "WCHAR_T");
  if (cd == k_no_iconv) return 1;
  std::size_t unit = 1;
  char out[16];
  for (int round = 0; round < 2; ++round) {
    wchar_t letter = L'A';
    char* in_ptr = reinterpret_cast<char*>(&letter);
    std::size_t in_left = sizeof letter;
    char* out_ptr = out;
    std::size_t out_left = sizeof out;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) break;
    unit = std::max<std::size_t>(sizeof out - out_left, 1);
  }
  iconv_close(cd);
  return unit;
}

}  // namespace

std::uint16_t shift_jis_of(char32_t c) {
  if (c < 0x80) return static_cast<std::uint16_t>(c);
  const Table& t = table();
  if (c >= t.code.size() || t.code[c] == 0) return k_geta;
  return t.code[c];
}

char32_t unicode_of(std::uint16_t code) {
  return table().character[code];
}

std::unique_ptr<ShiftJisConverter> ShiftJisConverter::open(const std::string& encoding,
                                                           std::string& error) {
  if (!table().built) {
    error = "iconv cannot convert SHIFT_JIS";
    return nullptr;
  }
  const iconv_t from = iconv_open("WCHAR_T", encoding.c_str());
  if (from == k_no_iconv) {
    error = "iconv knows no encoding " + encoding;
    return nullptr;
  }
  return std::unique_ptr<ShiftJisConverter>(
      new ShiftJisConverter(from, code_unit(encoding), table().code.data()));
}

ShiftJisConverter::ShiftJisConverter(iconv_t from, std::size_t unit, const std::uint16_t* codes)
    : from_(from), unit_(unit), codes_(codes) {}

ShiftJisConverter::~ShiftJisConverter() {
  iconv_close(from_);
}

void ShiftJisConverter::put(char32_t c, std::vector<std::uint8_t>& out) {
  after_malformed_ = false;
  if (at_start_) {
    at_start_ = false;
    if (c == 0xFEFF) return;  // the byte-order mark
  }
  std::uint16_t code = static_cast<std::uint16_t>(c);  // ASCII as it is
  if (c >= 0x80) code = c < 0x10000 && codes_[c] != 0 ? codes_[c] : k_geta;
  if (code >= 0x100) out.push_back(static_cast<std::uint8_t>(code >> 8));
  out.push_back(static_cast<std::uint8_t>(code & 0xFF));
}

void ShiftJisConverter::put_malformed(std::vector<std::uint8_t>& out) {
  at_start_ = false;
  if (!after_malformed_) {
    out.push_back(k_geta >> 8);
    out.push_back(k_geta & 0xFF);
  }
  after_malformed_ = true;
}

std::size_t ShiftJisConverter::convert(std::span<const std::uint8_t> in, bool at_end,
                                       std::vector<std::uint8_t>& out) {
  // iconv's interface takes char** for its input, which it only reads.
  char* src = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
  std::size_t left = in.size();
  wchar_t chars[1024];
  auto take = [&](std::size_t room) {
    const std::size_t produced = (sizeof chars - room) / sizeof(wchar_t);
    for (std::size_t i = 0; i < produced; ++i) put(static_cast<char32_t>(chars[i]), out);
  };
  while (left > 0) {
    char* dst = reinterpret_cast<char*>(chars);
    std::size_t room = sizeof chars;
    const std::size_t result = iconv(from_, &src, &left, &dst, &room);
    const int error = errno;
    take(room);
    if (result != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG && room < sizeof chars) continue;
    if (error == EINVAL && !at_end) break;  // a character cut off: it waits for its rest
    // EILSEQ, or a character the end of the text cut off.
    put_malformed(out);
    const std::size_t skip = std::min(unit_, left);
    src += skip;
    left -= skip;
  }
  if (at_end) {
    // Whatever a stateful encoding still holds, then its initial state again.
    char* dst = reinterpret_cast<char*>(chars);
    std::size_t room = sizeof chars;
    iconv(from_, nullptr, nullptr, &dst, &room);
    take(room);
  }
  return in.size() - left;
}

}  // namespace pc
