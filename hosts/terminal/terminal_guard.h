// Gives the terminal back on every way out. The modes and the bytes that enter and leave the
// graphics presentation are kept ready in static storage, so that signal handlers can restore
// the terminal with async-signal-safe calls only (write, tcsetattr, sigaction, raise).
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace terminal::guard {

// Takes charge of the terminal on `tty` whose modes were `original`: installs the handlers of
// every signal that ends a process (ending_signals and the crash signals), of SIGTSTP, SIGCONT
// and SIGWINCH, and an exit handler.
void install(int tty, const termios& original);

// The bytes that enter the graphics presentation (alternate screen, cursor hidden) and leave it
// (image removed, cursor shown, normal screen). Each at most 255 bytes.
void set_presentation(std::string_view enter, std::string_view leave);

// Raw mode on or off (tcsetattr; off restores the original modes and throws away what has come
// in unread, typed ahead or replies on their way, lest the shell read it).
void set_raw(bool on);
// While raw: the line input of a prompt instead (line_input_mode), or raw again. A stop and
// resume meanwhile comes back to the same modes.
void set_line_input(bool on);
// Writes the enter or leave bytes and records the state.
void set_graphics(bool on);
bool graphics();

// Leaves the graphics presentation and restores the modes; the first call only does anything.
void restore_for_exit();

// Readable when a signal asked for attention (a resize, a resume): poll it beside the terminal.
int wakeup_fd();
// Clears the wake-up pipe; true when the picture must be drawn again since the last call
// (the window was resized or the program resumed after a stop).
bool take_redraw_request();

// Holds back the signals that stop, resume or resize while a frame is written, so that no
// handler writes into the middle of an image.
class FrameWriteBlock {
 public:
  FrameWriteBlock();
  ~FrameWriteBlock();
  FrameWriteBlock(const FrameWriteBlock&) = delete;
  FrameWriteBlock& operator=(const FrameWriteBlock&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace terminal::guard
