/*
 * Turns presses and typed text into PC keystrokes. typed_by tries Pause, then Ctrl or Alt with a
 * letter, then the named keys. A plain character key gives no keystroke there and leaves drop_text
 * false, so that its text can go through type_text instead.
 */
#include "hosts/key_press.h"

#include <cstdint>

namespace key_press {
namespace {

struct Named {
  Key key;
  pc::BiosKey typed;
};
constexpr Named k_named[] = {
    {Key::enter, pc::k_key_enter},
    {Key::escape, pc::k_key_esc},
    {Key::tab, pc::k_key_tab},
    {Key::backspace, pc::k_key_backspace},
    {Key::f11, pc::key_for_scan(pc::scan::f11)},
    {Key::f12, pc::key_for_scan(pc::scan::f12)},
    {Key::home, pc::key_for_scan(pc::scan::home)},
    {Key::up, pc::key_for_scan(pc::scan::up)},
    {Key::page_up, pc::key_for_scan(pc::scan::page_up)},
    {Key::left, pc::key_for_scan(pc::scan::left)},
    {Key::right, pc::key_for_scan(pc::scan::right)},
    {Key::end, pc::key_for_scan(pc::scan::end)},
    {Key::down, pc::key_for_scan(pc::scan::down)},
    {Key::page_down, pc::key_for_scan(pc::scan::page_down)},
    {Key::insert, pc::key_for_scan(pc::scan::insert)},
    {Key::del, pc::key_for_scan(pc::scan::del)},
};

// Sets `typed` only when it returns true. Ctrl and Alt are not looked at, so Ctrl-Home types what
// Home does.
bool named_key(const Press& press, pc::BiosKey& typed) {
  // Counts on f1 to f10 being consecutive in Key: f3 is 2 past f1 and gets the scan code f1 + 2.
  if (press.key >= Key::f1 && press.key <= Key::f10) {
    const int n = static_cast<int>(press.key) - static_cast<int>(Key::f1);
    typed = pc::key_for_scan(static_cast<std::uint8_t>(pc::scan::f1 + n));
    return true;
  }
  // Must come before the table, whose Tab row ignores Shift.
  if (press.key == Key::tab && press.shift) {
    typed = pc::key_for_scan(pc::scan::tab);  // Shift-Tab: back tab
    return true;
  }
  for (const Named& n : k_named) {
    if (n.key == press.key) {
      typed = n.typed;
      return true;
    }
  }
  return false;
}

}  // namespace

Typed typed_by(const Press& press) {
  Typed out;
  out.drop_text = press.ctrl || press.alt;
  if (press.key == Key::pause) {
    out.keys.push_back(TypedKey{0, true});
    out.drop_text = true;
    return out;
  }
  const bool letter = press.letter >= 'a' && press.letter <= 'z';
  // With both held no letter is typed, yet drop_text stays set.
  if (letter && press.ctrl != press.alt) {
    out.keys.push_back(TypedKey{press.ctrl ? pc::key_for_ctrl_letter(press.letter)
                                           : pc::key_for_alt_letter(press.letter)});
    return out;
  }
  pc::BiosKey typed = 0;
  if (named_key(press, typed)) {
    out.keys.push_back(TypedKey{typed});
    out.drop_text = true;
  }
  return out;
}

void type_text(std::string_view utf8, std::vector<TypedKey>& out) {
  for (const char c : utf8) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so none passes for ASCII.
    // Control characters, line feeds among them, are skipped too.
    if (byte >= 0x20 && byte <= 0x7E) out.push_back(TypedKey{pc::key_for_ascii(byte)});
  }
}

}  // namespace key_press
