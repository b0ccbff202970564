#include "hosts/terminal/key_decoder.h"

namespace terminal {
namespace {

constexpr std::uint8_t k_esc = 0x1B;
constexpr std::size_t k_longest_csi = 32;

KeyEvent key(pc::BiosKey value) {
  return KeyEvent{KeyEvent::Kind::key, value};
}
KeyEvent scan_key(std::uint8_t scan) {
  return key(pc::key_for_scan(scan));
}

bool is_letter(std::uint8_t byte) {
  return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
}

// A key named by a letter after CSI or SS3, or 0.
std::uint8_t scan_of_final(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return pc::scan::up;
    case 'B':
      return pc::scan::down;
    case 'C':
      return pc::scan::right;
    case 'D':
      return pc::scan::left;
    case 'H':
      return pc::scan::home;
    case 'F':
      return pc::scan::end;
    case 'P':
      return pc::scan::f1;
    case 'Q':
      return pc::scan::f1 + 1;
    case 'R':
      return pc::scan::f1 + 2;
    case 'S':
      return pc::scan::f1 + 3;
    default:
      return 0;
  }
}

// A key named by the number of CSI n ~ (vt220 and xterm numbering), or 0.
std::uint8_t scan_of_tilde(int number) {
  switch (number) {
    case 1:
    case 7:
      return pc::scan::home;
    case 2:
      return pc::scan::insert;
    case 3:
      return pc::scan::del;
    case 4:
    case 8:
      return pc::scan::end;
    case 5:
      return pc::scan::page_up;
    case 6:
      return pc::scan::page_down;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<std::uint8_t>(pc::scan::f1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<std::uint8_t>(pc::scan::f1 + 5 + number - 17);
    case 23:
      return pc::scan::f11;
    case 24:
      return pc::scan::f12;
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::feed(const std::uint8_t* bytes, std::size_t length, std::vector<KeyEvent>& out) {
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t byte = bytes[i];
    switch (state_) {
      case State::ground:
        ground(byte, out);
        break;
      case State::escape:
        escape(byte, out);
        break;
      case State::csi:
        csi(byte, out);
        break;
      case State::ss3:
        state_ = State::ground;
        if (const std::uint8_t scan = scan_of_final(byte))
          out.push_back(scan_key(scan));
        else if (byte == 'M')
          out.push_back(key(pc::k_key_enter));  // keypad Enter
        break;
      case State::string:
        if (byte == k_esc)
          state_ = State::string_escape;
        else if (byte == 0x07 && string_ends_on_bel_)
          state_ = State::ground;
        break;
      case State::string_escape:
        state_ = byte == '\\'    ? State::ground
                 : byte == k_esc ? State::string_escape
                                 : State::string;
        break;
      case State::x10_mouse:
        if (--mouse_left_ == 0) state_ = State::ground;
        break;
      case State::utf8:
        if ((byte & 0xC0) != 0x80) {
          state_ = State::ground;
          ground(byte, out);
        } else {
          utf8_ += static_cast<char>(byte);
          if (--utf8_left_ == 0) {
            state_ = State::ground;
            out.push_back(KeyEvent{KeyEvent::Kind::text, 0, utf8_});
          }
        }
        break;
    }
  }
}

void KeyDecoder::flush(std::vector<KeyEvent>& out) {
  if (state_ == State::escape) out.push_back(key(pc::k_key_esc));
  if (state_ == State::ss3) out.push_back(key(pc::key_for_alt_letter('o')));  // ESC O was Alt-O
  state_ = State::ground;
  sequence_.clear();
  overlong_ = false;
}

void KeyDecoder::ground(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte >= 0x20 && byte <= 0x7E) {
    out.push_back(key(pc::key_for_ascii(byte)));
    return;
  }
  switch (byte) {
    case k_esc:
      state_ = State::escape;
      return;
    case 0x08:
    case 0x7F:
      out.push_back(key(pc::k_key_backspace));
      return;
    case 0x09:
      out.push_back(key(pc::k_key_tab));
      return;
    case 0x0D:
      out.push_back(key(pc::k_key_enter));
      return;
    case 0x00:
      out.push_back(key(pc::bios_key(0x03, 0x00)));
      return;  // Ctrl-@ (Ctrl-2)
    case 0x1C:
      out.push_back(KeyEvent{KeyEvent::Kind::ctrl_break, 0});
      return;
    case 0x1A:  // Ctrl-Z: the terminal's stop key, which raw mode hands over as a byte
      out.push_back(KeyEvent{KeyEvent::Kind::suspend, 0});
      return;
    case 0x1D:
      out.push_back(key(pc::bios_key(0x1B, 0x1D)));
      return;  // Ctrl-]
    case 0x1E:
      out.push_back(key(pc::bios_key(0x07, 0x1E)));
      return;  // Ctrl-^ (Ctrl-6)
    case 0x1F:
      out.push_back(key(pc::bios_key(0x0C, 0x1F)));
      return;  // Ctrl-_ (Ctrl--)
    default:
      break;
  }
  if (byte < 0x20) {
    out.push_back(key(pc::key_for_ctrl_letter(static_cast<char>('a' + byte - 1))));
  } else if (byte >= 0xC2 && byte <= 0xF4) {  // the lead byte of a UTF-8 character
    state_ = State::utf8;
    utf8_left_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    utf8_.assign(1, static_cast<char>(byte));
  }
}

void KeyDecoder::escape(std::uint8_t byte, std::vector<KeyEvent>& out) {
  state_ = State::ground;
  switch (byte) {
    case '[':
      state_ = State::csi;
      sequence_.clear();
      return;
    case 'O':
      state_ = State::ss3;
      return;
    case 'P':
    case ']':
    case '_':
    case '^':
    case 'X':  // DCS, OSC, APC, PM, SOS: replies
      state_ = State::string;
      string_ends_on_bel_ = byte == ']';
      return;
    case k_esc:
      out.push_back(key(pc::k_key_esc));
      state_ = State::escape;
      return;
    default:
      break;
  }
  if (is_letter(byte)) {
    out.push_back(key(pc::key_for_alt_letter(static_cast<char>(byte))));
  } else if (byte >= '1' && byte <= '9') {
    out.push_back(key(pc::bios_key(static_cast<std::uint8_t>(0x78 + byte - '1'), 0)));
  } else if (byte == '0') {
    out.push_back(key(pc::bios_key(0x81, 0)));
  } else {
    // No Alt form for it on the PC: the Esc key, then the byte on its own.
    out.push_back(key(pc::k_key_esc));
    ground(byte, out);
  }
}

void KeyDecoder::csi(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte >= 0x40 && byte <= 0x7E && !(byte == '[' && sequence_.empty())) {
    state_ = State::ground;
    if (!overlong_) finish_csi(byte, out);  // too long for a key: a reply
    sequence_.clear();
    overlong_ = false;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    // A long reply (a DA1 that lists many features) is read to its end all the same.
    if (sequence_.size() < k_longest_csi) {
      sequence_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
  } else if (byte == '[') {
    sequence_ += '[';  // the Linux console's F1-F5: CSI [ A to CSI [ E
  } else {
    sequence_.clear();
    overlong_ = false;
    state_ = State::ground;
    ground(byte, out);
  }
}

void KeyDecoder::finish_csi(std::uint8_t final_byte, std::vector<KeyEvent>& out) {
  if (sequence_.empty() && final_byte == 'M') {
    // A mouse report of the older encoding: button, column and row as three bytes.
    state_ = State::x10_mouse;
    mouse_left_ = 3;
    return;
  }
  if (sequence_.starts_with('<') && (final_byte == 'M' || final_byte == 'm')) {
    mouse_report(final_byte, out);
    return;
  }
  if (sequence_ == "[") {
    if (final_byte >= 'A' && final_byte <= 'E') {
      out.push_back(scan_key(static_cast<std::uint8_t>(pc::scan::f1 + final_byte - 'A')));
    }
    return;
  }
  // Private markers (<=>?) and intermediates mark replies and reports, not keys.
  for (const char c : sequence_) {
    if ((c >= '<' && c <= '?') || c < 0x30) return;
  }
  // The first parameter; the second (after ';') is the modifiers, which are ignored.
  int first = 0;
  bool has_first = false;
  for (const char c : sequence_) {
    if (c == ';' || c == ':') break;
    if (c >= '0' && c <= '9') {
      first = first * 10 + (c - '0');
      has_first = true;
      if (first > 9999) return;
    }
  }
  if (final_byte == '~') {
    if (const std::uint8_t scan = scan_of_tilde(first)) out.push_back(scan_key(scan));
    return;
  }
  if (final_byte == 'Z') {
    out.push_back(key(pc::bios_key(pc::scan::tab, 0)));  // Shift-Tab
    return;
  }
  // CSI A, CSI 1;5A: cursor and F1-F4 keys. Other first numbers would be reports (CSI r;c R).
  if (has_first && first != 1) return;
  if (const std::uint8_t scan = scan_of_final(final_byte)) out.push_back(scan_key(scan));
}

void KeyDecoder::mouse_report(std::uint8_t final_byte, std::vector<KeyEvent>& out) {
  // CSI < button ; column ; row M: the wheel is button 64 (up) or 65 (down), pressed, with
  // Shift (4), Meta (8) and Ctrl (16) added; everything else of the mouse is dropped.
  int button = 0;
  for (std::size_t i = 1; i < sequence_.size() && sequence_[i] != ';'; ++i) {
    if (sequence_[i] < '0' || sequence_[i] > '9' || button > 999) return;
    button = button * 10 + (sequence_[i] - '0');
  }
  if (final_byte != 'M') return;
  switch (button & ~(4 | 8 | 16)) {
    case 64:
      out.push_back(KeyEvent{KeyEvent::Kind::wheel_up, 0});
      break;
    case 65:
      out.push_back(KeyEvent{KeyEvent::Kind::wheel_down, 0});
      break;
    default:
      break;
  }
}

}  // namespace terminal
