// Turns the bytes a terminal sends for keys into PC keystrokes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/keys.h"

namespace terminal {

// A keystroke for the emulated keyboard, or an event that only the host acts on: Ctrl-\ as
// Ctrl-Break, Ctrl-Z (the terminal's stop key, in raw mode a byte), a notch of the mouse wheel,
// a UTF-8 character (which no PC key types, but a pattern typed ahead of its prompt holds).
struct KeyEvent {
  enum class Kind : std::uint8_t { key, ctrl_break, suspend, wheel_up, wheel_down, text };
  Kind kind = Kind::key;
  pc::BiosKey key = 0;    // for Kind::key
  std::string text = {};  // for Kind::text: the character's UTF-8 bytes
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A byte-by-byte decoder. Escape sequences (CSI, SS3) become cursor, editing and function keys,
// whatever modifiers they carry; ESC before a letter or digit is Alt; Ctrl-\ is Ctrl-Break.
// SGR mouse reports (CSI < b;x;y M) of the wheel become wheel events; other mouse reports, those
// of the older encoding (CSI M and three bytes) and terminal replies (strings and private CSI
// sequences) are dropped; a whole UTF-8 character is a text event, a broken one is dropped.
class KeyDecoder {
 public:
  void feed(const std::uint8_t* bytes, std::size_t length, std::vector<KeyEvent>& out);
  // Whether the bytes so far may begin a longer sequence (a lone ESC, say).
  bool pending() const { return state_ != State::ground; }
  // The terminal sent nothing more for a while: a held ESC is the Esc key; an unfinished
  // sequence is dropped.
  void flush(std::vector<KeyEvent>& out);

 private:
  enum class State : std::uint8_t {
    ground,
    escape,
    csi,
    ss3,
    string,
    string_escape,
    utf8,
    x10_mouse
  };
  void ground(std::uint8_t byte, std::vector<KeyEvent>& out);
  void escape(std::uint8_t byte, std::vector<KeyEvent>& out);
  void csi(std::uint8_t byte, std::vector<KeyEvent>& out);
  void finish_csi(std::uint8_t final_byte, std::vector<KeyEvent>& out);
  void mouse_report(std::uint8_t final_byte, std::vector<KeyEvent>& out);

  State state_ = State::ground;
  std::string sequence_;   // parameter and intermediate bytes of the CSI sequence so far
  bool overlong_ = false;  // more of them than any key has: the sequence is dropped
  bool string_ends_on_bel_ = false;
  int utf8_left_ = 0;
  std::string utf8_;    // the bytes of the UTF-8 character so far
  int mouse_left_ = 0;  // bytes of an older mouse report still to come
};

}  // namespace terminal
