// The browser build's iconv, in place of its C library's: it decodes UTF-8, UTF-16LE and
// UTF-16BE into WCHAR_T (UTF-32), which is all the PC asks of iconv for the encodings the page
// offers (their conversion to Shift-JIS has tables of its own). Every other encoding is
// unknown here, so that no text is ever converted by tables that differ from the native
// builds', and the library's tables of Chinese and Korean stay out of the wasm file.
#include "hosts/web/unicode_iconv.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace unicode_iconv {
namespace {

enum class From : std::uint8_t { utf8, utf16le, utf16be };

// One decoder per open: iconv_t is a pointer, these three are all there are.
From g_decoders[] = {From::utf8, From::utf16le, From::utf16be};

struct Decoded {
  enum class Result : std::uint8_t { ok, invalid, incomplete } result;
  char32_t c = 0;
  std::size_t length = 0;  // bytes taken
};

// UTF-8 as glibc decodes it: no overlong form, no surrogate; characters beyond U+10FFFF pass
// (they have no Shift-JIS code either). A sequence the input cuts off is incomplete if its
// bytes so far are a lead (of up to six bytes) and continuation bytes, whatever they decode to.
Decoded decode_utf8(const unsigned char* p, std::size_t left) {
  using R = Decoded::Result;
  const unsigned b = p[0];
  if (b < 0x80) return {R::ok, b, 1};
  // The leads of the sequences of two to six bytes that UTF-8 once allowed, and the least
  // character each length encodes.
  static constexpr struct {
    unsigned first, last;
    std::size_t length;
    char32_t lowest;
  } k_leads[] = {{0xC2, 0xDF, 2, 0x80},
                 {0xE0, 0xEF, 3, 0x800},
                 {0xF0, 0xF7, 4, 0x10000},
                 {0xF8, 0xFB, 5, 0x200000},
                 {0xFC, 0xFD, 6, 0x4000000}};
  std::size_t length = 0;
  char32_t lowest = 0;
  for (const auto& lead : k_leads) {
    if (b >= lead.first && b <= lead.last) length = lead.length, lowest = lead.lowest;
  }
  if (length == 0) return {R::invalid};
  char32_t c = b & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= left) return {R::incomplete};
    if ((p[i] & 0xC0) != 0x80) return {R::invalid};
    c = c << 6 | (p[i] & 0x3Fu);
  }
  if (c < lowest || (c >= 0xD800 && c <= 0xDFFF)) return {R::invalid};
  return {R::ok, c, length};
}

Decoded decode_utf16(const unsigned char* p, std::size_t left, bool big_endian) {
  using R = Decoded::Result;
  const auto unit = [&](std::size_t at) {
    return static_cast<char32_t>(big_endian ? p[at] << 8 | p[at + 1] : p[at + 1] << 8 | p[at]);
  };
  if (left < 2) return {R::incomplete};
  const char32_t first = unit(0);
  if (first >= 0xDC00 && first <= 0xDFFF) return {R::invalid};
  if (first < 0xD800 || first > 0xDBFF) return {R::ok, first, 2};
  if (left < 4) return {R::incomplete};
  const char32_t second = unit(2);
  if (second < 0xDC00 || second > 0xDFFF) return {R::invalid};
  return {R::ok, 0x10000 + ((first - 0xD800) << 10 | (second - 0xDC00)), 4};
}

bool is(const char* name, std::string_view wanted) {
  return name != nullptr && std::string_view(name) == wanted;
}

}  // namespace

iconv_t open(const char* to, const char* from) {
  if (!is(to, "WCHAR_T")) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  if (is(from, "UTF-8")) return &g_decoders[0];
  if (is(from, "UTF-16LE")) return &g_decoders[1];
  if (is(from, "UTF-16BE")) return &g_decoders[2];
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

std::size_t convert(iconv_t cd, char** in, std::size_t* in_left, char** out,
                    std::size_t* out_left) {
  if (in == nullptr || *in == nullptr) return 0;  // no shift state to reset
  const From from = *static_cast<From*>(cd);
  while (*in_left > 0) {
    const auto* p = reinterpret_cast<const unsigned char*>(*in);
    const Decoded d = from == From::utf8 ? decode_utf8(p, *in_left)
                                         : decode_utf16(p, *in_left, from == From::utf16be);
    if (d.result != Decoded::Result::ok) {
      errno = d.result == Decoded::Result::invalid ? EILSEQ : EINVAL;
      return static_cast<std::size_t>(-1);
    }
    if (*out_left < sizeof(wchar_t)) {
      errno = E2BIG;
      return static_cast<std::size_t>(-1);
    }
    const auto c = static_cast<wchar_t>(d.c);
    std::memcpy(*out, &c, sizeof c);
    *out += sizeof c;
    *out_left -= sizeof c;
    *in += d.length;
    *in_left -= d.length;
  }
  return 0;
}

}  // namespace unicode_iconv

#if defined(__EMSCRIPTEN__)
// The C library's names, taken before its own are linked in.
extern "C" {
iconv_t iconv_open(const char* to, const char* from) {
  return unicode_iconv::open(to, from);
}
std::size_t iconv(iconv_t cd, char** in, std::size_t* in_left, char** out, std::size_t* out_left) {
  return unicode_iconv::convert(cd, in, in_left, out, out_left);
}
int iconv_close(iconv_t) {
  return 0;
}
}
#endif
