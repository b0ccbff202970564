// The clipboard sequence, taken apart and its payload decoded.
#include "hosts/terminal/clipboard.h"

#include <gtest/gtest.h>

namespace {

// Strict base64 (RFC 4648, padded): none for any character or length outside it.
std::optional<std::string> decode_base64(std::string_view text) {
  constexpr std::string_view k_digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Empty text passes this test, skips the loop and decodes to an empty string, not to none.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const std::string_view group = text.substr(at, 4);
    const bool last = at + 4 == text.size();
    const std::size_t pad = group.ends_with("==") ? 2 : group.ends_with('=') ? 1 : 0;
    if (pad > 0 && !last) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // Padding counts as digit 0, to keep the group at 24 bits. An = anywhere else in the group
      // is not among the digits, so it is refused: in "a=b=" the second character gives npos.
      const std::size_t digit = i < 4 - pad ? k_digits.find(group[i]) : 0;
      if (digit == std::string_view::npos) return std::nullopt;
      value = value << 6 | static_cast<unsigned>(digit);
    }
    // Takes bytes from the top of the 24 bits, one fewer per padding character. "YQ==" has digits
    // 24, 16, 0, 0, so value is 0x610000 and the single byte is 0x61, "a".
    for (std::size_t i = 0; i < 3 - pad; ++i) out += static_cast<char>(value >> (16 - 8 * i));
  }
  return out;
}

TEST(Clipboard, PayloadIsTheTextInBase64) {
  std::string every_byte;
  // The counter is an int because an 8-bit one could never reach 256 and end the loop.
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  const std::string texts[] = {
      "",
      "a",
      "ab",
      "abc",
      "\xe5\x90\xbe\xe8\xbc\xa9\xe3\x81\xaf\xe7\x8c\xab\xe3\x81\xa7\xe3\x81\x82\xe3\x82\x8b\n",
      "\x1b]52;c;?\x07\x1b\\",  // a text cannot end the sequence early
      every_byte,
      std::string(terminal::k_clipboard_most_bytes, 'x'),
  };
  constexpr std::string_view k_start = "\x1b]52;c;", k_end = "\x1b\\";
  for (const std::string& text : texts) {
    const auto bytes = terminal::clipboard_copy(text);
    ASSERT_TRUE(bytes) << text.size();
    ASSERT_TRUE(bytes->starts_with(k_start) && bytes->ends_with(k_end)) << *bytes;
    const std::string_view payload =
        std::string_view(*bytes).substr(k_start.size(), bytes->size() - k_start.size() - 2);
    EXPECT_EQ(decode_base64(payload), text) << payload;
  }
  // 75,000 divides by 3, so the payload is 75,000 / 3 * 4 = 100,000 characters without padding.
  EXPECT_EQ(terminal::clipboard_copy(std::string(terminal::k_clipboard_most_bytes, 'x'))->size(),
            k_start.size() + 100'000 + k_end.size());
  EXPECT_FALSE(terminal::clipboard_copy(std::string(terminal::k_clipboard_most_bytes + 1, 'x')));
}

}  // namespace
