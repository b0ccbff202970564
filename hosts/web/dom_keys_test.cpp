/*
 * Runs a table of browser keydowns through keystrokes_of and compares the complete list of
 * keystrokes each one gives. The expected values are BIOS key words, with the scan code in the
 * high byte and the character in the low one: 0x1071 is scan code 0x10 with 'q'.
 */
#include "hosts/web/dom_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace web {
namespace {

using key_press::TypedKey;

TypedKey key(pc::BiosKey k) {
  return TypedKey{k, false};
}
// Ctrl-Break is told by its flag alone; the key word beside it is 0.
const TypedKey k_break{0, true};

TEST(DomKeys, KeydownsTypeThePcKeystrokes) {
  struct Case {
    const char* what;
    const char *key, *code;
    unsigned modifiers;
    // Empty where the keydown must type nothing.
    std::vector<TypedKey> typed;
  };
  // With Ctrl a letter keeps the low five bits of its code: 's' is 0x73, so Ctrl-S ends in 0x13.
  // The non-Latin key is two bytes long, so its letter comes from "KeyS" instead. Keypad 3 gives
  // the main row's 0x0433, because text is typed from `key` without regard to `code`.
  const Case cases[] = {
      {"q", "q", "KeyQ", 0, {key(0x1071)}},
      {"Shift-Q", "Q", "KeyQ", k_shift, {key(0x1051)}},
      {"space", " ", "Space", 0, {key(0x3920)}},
      {"b", "b", "KeyB", 0, {key(0x3062)}},
      {"AltGr text is typed", "@", "KeyQ", 0, {key(0x0340)}},
      {"a character beyond ASCII types nothing", "\xC3\xA9", "Digit2", 0, {}},
      {"Shift alone", "Shift", "ShiftLeft", k_shift, {}},
      {"a dead key", "Dead", "BracketLeft", 0, {}},
      {"Ctrl-S", "s", "KeyS", k_ctrl, {key(0x1F13)}},
      {"Ctrl-Shift-S", "S", "KeyS", k_ctrl | k_shift, {key(0x1F13)}},
      {"Ctrl-S on a non-Latin layout", "\xD1\x8B", "KeyS", k_ctrl, {key(0x1F13)}},
      {"Ctrl-1 types nothing", "1", "Digit1", k_ctrl, {}},
      {"Alt-Q, its text dropped", "q", "KeyQ", k_alt, {key(0x1000)}},
      {"Ctrl-Alt-letter types nothing", "q", "KeyQ", k_ctrl | k_alt, {}},
      {"Enter", "Enter", "Enter", 0, {key(0x1C0D)}},
      {"keypad Enter", "Enter", "NumpadEnter", 0, {key(0x1C0D)}},
      {"Esc", "Escape", "Escape", 0, {key(0x011B)}},
      {"Tab", "Tab", "Tab", 0, {key(0x0F09)}},
      {"Shift-Tab", "Tab", "Tab", k_shift, {key(0x0F00)}},
      {"Backspace", "Backspace", "Backspace", 0, {key(0x0E08)}},
      {"F1", "F1", "F1", 0, {key(0x3B00)}},
      {"F10", "F10", "F10", 0, {key(0x4400)}},
      {"F12", "F12", "F12", 0, {key(0x8600)}},
      {"up", "ArrowUp", "ArrowUp", 0, {key(0x4800)}},
      {"PgUp", "PageUp", "PageUp", 0, {key(0x4900)}},
      {"PgDn", "PageDown", "PageDown", 0, {key(0x5100)}},
      {"Home", "Home", "Home", 0, {key(0x4700)}},
      {"End", "End", "End", 0, {key(0x4F00)}},
      {"Delete", "Delete", "Delete", 0, {key(0x5300)}},
      {"keypad 3 without Num Lock", "PageDown", "Numpad3", 0, {key(0x5100)}},
      {"keypad 3 with Num Lock", "3", "Numpad3", 0, {key(0x0433)}},
      {"Pause", "Pause", "Pause", 0, {k_break}},
      {"Ctrl-Pause", "Cancel", "Pause", k_ctrl, {k_break}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keystrokes_of(c.key, c.code, c.modifiers), c.typed) << c.what;
}

}  // namespace
}  // namespace web
