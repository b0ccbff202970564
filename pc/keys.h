// PC keystrokes as the BIOS reports them: scan code in the high byte, character in the low byte.
// Hosts turn what they receive (terminal bytes, window events, scripted names) into these.
#pragma once

#include <cstdint>

namespace pc {

using BiosKey = std::uint16_t;

constexpr BiosKey bios_key(std::uint8_t scan, std::uint8_t character) {
  return static_cast<BiosKey>(scan << 8 | character);
}

// Scan codes of the US PC keyboard (set 1, as INT 16h function 00h reports them).
namespace scan {
constexpr std::uint8_t esc = 0x01, backspace = 0x0E, tab = 0x0F, enter = 0x1C, space = 0x39;
constexpr std::uint8_t f1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
constexpr std::uint8_t f11 = 0x85, f12 = 0x86;
constexpr std::uint8_t home = 0x47, up = 0x48, page_up = 0x49, left = 0x4B, right = 0x4D;
constexpr std::uint8_t end = 0x4F, down = 0x50, page_down = 0x51, insert = 0x52, del = 0x53;
}  // namespace scan

// The scan code of the key that types a printable ASCII character (0x20-0x7E), shifted or not;
// 0 for any other byte.
std::uint8_t scan_code_of_ascii(std::uint8_t character);

// The keystroke for a printable ASCII character: 'q' 0x1071, 'Q' 0x1051.
BiosKey key_for_ascii(std::uint8_t character);
// Ctrl with a letter a-z (either case): Ctrl-S 0x1F13, Ctrl-C 0x2E03.
BiosKey key_for_ctrl_letter(char letter);
// Alt with a letter a-z (either case): the letter's scan code and no character, Alt-Q 0x1000.
BiosKey key_for_alt_letter(char letter);
// A key without a character (cursor, function keys): its scan code and 0.
constexpr BiosKey key_for_scan(std::uint8_t scan_code) {
  return bios_key(scan_code, 0);
}

constexpr BiosKey k_key_enter = bios_key(scan::enter, 0x0D);
constexpr BiosKey k_key_esc = bios_key(scan::esc, 0x1B);
constexpr BiosKey k_key_tab = bios_key(scan::tab, 0x09);
constexpr BiosKey k_key_backspace = bios_key(scan::backspace, 0x08);
constexpr BiosKey k_key_space = bios_key(scan::space, 0x20);

}  // namespace pc
