/*
 * Builds BIOS keystrokes from characters by way of one table, filled at compile time, that maps
 * printable ASCII to scan codes. The plain, Ctrl and Alt forms all take their scan code from it
 * and differ only in the character byte. Ctrl and Alt first fold the letter to lower case.
 */
#include "pc/keys.h"

#include <array>

namespace pc {
namespace {

// Scan codes for 0x20-0x7E on the US layout; a shifted character shares its key's code.
constexpr std::array<std::uint8_t, 0x5F> k_ascii_scan = [] {
  std::array<std::uint8_t, 0x5F> t{};
  auto set = [&t](const char* chars, std::uint8_t code) {
    for (const char* c = chars; *c; ++c) t[static_cast<std::uint8_t>(*c) - 0x20] = code;
  };
  set(" ", 0x39);
  set("1!", 0x02), set("2@", 0x03), set("3#", 0x04), set("4$", 0x05), set("5%", 0x06);
  set("6^", 0x07), set("7&", 0x08), set("8*", 0x09), set("9(", 0x0A), set("0)", 0x0B);
  set("-_", 0x0C), set("=+", 0x0D), set("[{", 0x1A), set("]}", 0x1B), set(";:", 0x27);
  set("'\"", 0x28), set("`~", 0x29), set("\\|", 0x2B), set(",<", 0x33), set(".>", 0x34);
  set("/?", 0x35);
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // The scan code of the leftmost letter in each row; the others follow one by one, so 's', second
  // in its row, gets 0x1F.
  const std::uint8_t first[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; rows[r][i]; ++i) {
      auto code = static_cast<std::uint8_t>(first[r] + i);
      t[static_cast<std::uint8_t>(rows[r][i]) - 0x20] = code;
      t[static_cast<std::uint8_t>(rows[r][i] - 'a' + 'A') - 0x20] = code;
    }
  }
  return t;
}();

char lower(char letter) {
  return (letter >= 'A' && letter <= 'Z') ? char(letter - 'A' + 'a') : letter;
}

}  // namespace

std::uint8_t scan_code_of_ascii(std::uint8_t character) {
  // Keeps the index below within the table's 0x5F entries.
  if (character < 0x20 || character > 0x7E) return 0;
  return k_ascii_scan[character - 0x20];
}

BiosKey key_for_ascii(std::uint8_t character) {
  return bios_key(scan_code_of_ascii(character), character);
}

BiosKey key_for_ctrl_letter(char letter) {
  // The character is counted from 'a': 's' gives 19, which is 0x13, while an unfolded 'S' would
  // give a negative number.
  char l = lower(letter);
  return bios_key(scan_code_of_ascii(static_cast<std::uint8_t>(l)),
                  static_cast<std::uint8_t>(l - 'a' + 1));
}

BiosKey key_for_alt_letter(char letter) {
  return bios_key(scan_code_of_ascii(static_cast<std::uint8_t>(lower(letter))), 0);
}

}  // namespace pc
