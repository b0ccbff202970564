#include "hosts/web/dom_keys.h"

namespace web {
namespace {

using key_press::Key;

struct Named {
  std::string_view name;
  Key key;
};
// KeyboardEvent.key of the keys in the table. The keypad's keys with Num Lock off have the
// names of the cursor keys they show; Ctrl with Pause is "Cancel" in some browsers.
constexpr Named k_keys[] = {
    {"Enter", Key::enter},
    {"Escape", Key::escape},
    {"Tab", Key::tab},
    {"Backspace", Key::backspace},
    {"Pause", Key::pause},
    {"Cancel", Key::pause},
    {"F1", Key::f1},
    {"F2", Key::f2},
    {"F3", Key::f3},
    {"F4", Key::f4},
    {"F5", Key::f5},
    {"F6", Key::f6},
    {"F7", Key::f7},
    {"F8", Key::f8},
    {"F9", Key::f9},
    {"F10", Key::f10},
    {"F11", Key::f11},
    {"F12", Key::f12},
    {"Home", Key::home},
    {"ArrowUp", Key::up},
    {"PageUp", Key::page_up},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    {"End", Key::end},
    {"ArrowDown", Key::down},
    {"PageDown", Key::page_down},
    {"Insert", Key::insert},
    {"Delete", Key::del},
};

Key key_of(std::string_view key) {
  for (const Named& n : k_keys) {
    if (n.name == key) return n.key;
  }
  return Key::other;
}

// The letter of a Latin layout's key, else the one at its place on the US keyboard ("KeyS").
char letter_of(std::string_view key, std::string_view code) {
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return key[0];
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return static_cast<char>(key[0] + 32);
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<char>(code[3] + 32);
  return 0;
}

}  // namespace

std::vector<key_press::TypedKey> keystrokes_of(std::string_view key, std::string_view code,
                                               unsigned modifiers) {
  key_press::Press press;
  press.key = key_of(key);
  press.letter = letter_of(key, code);
  press.shift = (modifiers & k_shift) != 0;
  press.ctrl = (modifiers & k_ctrl) != 0;
  press.alt = (modifiers & k_alt) != 0;
  key_press::Typed typed = key_press::typed_by(press);
  // A key's name ("Shift", "Unidentified") is longer than the one character a printable key has.
  if (!typed.drop_text && key.size() == 1) key_press::type_text(key, typed.keys);
  return std::move(typed.keys);
}

}  // namespace web
