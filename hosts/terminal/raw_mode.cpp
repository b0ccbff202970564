#include "hosts/terminal/raw_mode.h"

#include <cstring>

namespace terminal {

termios raw_mode(const termios& original) {
  termios t = original;
  // Input: keep CR as CR (Enter is 0x0D, Ctrl-J 0x0A); no XON/XOFF flow control, so Ctrl-S and
  // Ctrl-Q reach the program; no break-to-interrupt, no parity marking or stripping of bit 8.
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | BRKINT |
                                      PARMRK | ISTRIP | INPCK);
  // Output: bytes go out as written; the emulated PC already turns LF into CR LF.
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Local: no echo (keys must not print over the image); no line editing, so each byte is read
  // at once; no signal keys, so Ctrl-C, Ctrl-\ and Ctrl-Z arrive as bytes; no Ctrl-V literal
  // next or other implementation-defined input processing.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Eight data bits, no parity.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  // A read returns whatever is there, possibly nothing; waiting is done with poll.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

termios line_input_mode(const termios& original) {
  termios t = raw_mode(original);
  t.c_iflag |= IUTF8;
  // Control characters echo as ^X (Esc as ^[): no byte typed acts on the terminal.
  t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | IEXTEN;
  t.c_cc[VEOL] = '\r';
  t.c_cc[VEOL2] = 0x1B;
  t.c_cc[VEOF] = 0x03;
  t.c_cc[VMIN] = 1;
  return t;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace terminal
