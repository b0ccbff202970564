/*
 * Encodes bytes as base64 onto the end of a string, growing it once and then writing four digits
 * per three input bytes in place.
 */
#include "hosts/terminal/base64.h"

namespace terminal {

void append_base64(std::string& out, const std::uint8_t* bytes, std::size_t length) {
  static constexpr char k_digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t start = out.size();
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, 0 bytes give none.
  out.resize(start + (length + 2) / 3 * 4);
  char* at = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3, at += 4) {
    const unsigned v = unsigned{bytes[i]} << 16 | unsigned{bytes[i + 1]} << 8 | bytes[i + 2];
    at[0] = k_digits[v >> 18];
    at[1] = k_digits[v >> 12 & 63];
    at[2] = k_digits[v >> 6 & 63];
    at[3] = k_digits[v & 63];
  }
  if (i < length) {
    const bool two = i + 1 < length;
    const unsigned v = unsigned{bytes[i]} << 16 | (two ? unsigned{bytes[i + 1]} << 8 : 0u);
    at[0] = k_digits[v >> 18];
    at[1] = k_digits[v >> 12 & 63];
    at[2] = two ? k_digits[v >> 6 & 63] : '=';
    at[3] = '=';
  }
}

}  // namespace terminal
