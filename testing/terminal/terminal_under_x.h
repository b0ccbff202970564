// Test support: volmi in a real terminal (xterm -ti vt340, mlterm or kitty) on an Xvfb server of
// its own, driven with xdotool and looked at with ImageMagick's import, its pages compared with
// volmi-shot's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/shot_runner.h"
#include "testing/terminal/image_oracle.h"
#include "testing/x_server.h"

namespace terminal::testing {

// How the terminal is started.
struct Launch {
  std::string terminal;  // "xterm", "mlterm" or "kitty"
  std::string mode;      // the viewer's mode option, "" for mode 6
  // kitty's window in pixels; xterm's and mlterm's are 100 × 30 cells (xterm's of 10 × 20).
  int kitty_width = 1000, kitty_height = 600;
  // xterm as a newcomer starts it: 80 × 24 cells of its default font (6 × 13, 484 × 316 pixels),
  // its default colour registers and graphics size limit.
  bool xterm_defaults = false;
  std::string screen = "1600x1200x24";  // Xvfb's
  bool hold = false;                    // volmi starts at go(), not at once
  // With VOLMI_TEST_SHOTS=DIR set, each screenshot is kept as DIR/<name>-<n>.png, for a look.
  std::string name = "terminal";
};

// A Shift-JIS text of several pages in every mode: ASCII and double-byte characters on each
// line.
std::string sample_text();

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

class TerminalUnderX {
 public:
  TerminalUnderX() = default;
  ~TerminalUnderX();
  TerminalUnderX(const TerminalUnderX&) = delete;
  TerminalUnderX& operator=(const TerminalUnderX&) = delete;

  // Why the terminal cannot run here ("" when it runs): a program missing, Xvfb not starting.
  // The terminal runs a shell script that sets the window title to k_user_title, waits until
  // the terminal answers DA1 (a terminal still starting up, kitty under a software renderer,
  // would miss volmi's probe), and, once go() (at once unless held), records the modes and the
  // size (stty -a to before.txt, stty size to size.txt), runs volmi with VOLMI_TRACE=trace.txt,
  // writes its status to status.txt, the modes to after.txt, and a line then read to typed.txt.
  std::string start(const Launch& launch);
  static constexpr const char* k_user_title = "a title of the user";

  // Lets a held volmi start.
  void go() const;
  const Launch& launch() const { return launch_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::string file(const std::string& name) const;

  // Waits until volmi has shown a frame and sent nothing more for a while.
  bool wait_for_quiet_screen() const;
  static std::size_t frame_count(const std::string& trace);
  // The terminal's size in cells (stty size when volmi started); the cell size volmi was told
  // (its trace), or xterm's 10 × 20.
  std::pair<int, int> cells() const;
  std::pair<int, int> cell_size() const;

  // volmi-shot's page after `keys` (its key names, comma-separated; "" for the first page).
  IndexedImage shot_page(const std::string& keys) const;

  // Where `expected` is found exactly in the window (snapped to the EGA palette, or to
  // `colours`), within its first few pixels (the border): "" and the offset, or what differs at
  // best. The screenshot, in its own colours, goes to `taken`.
  std::string compare_screen(const RgbImage& expected, std::pair<int, int>* offset = nullptr,
                             const std::vector<std::uint32_t>* colours = nullptr,
                             RgbImage* taken = nullptr) const;
  // The screen as it is now, in its own colours.
  RgbImage screen() const;

  // Types keys as xdotool names them, with the pointer over the window (focus follows it).
  void type(const std::string& keys) const;
  // Presses and releases mouse button `button` over the window (4: a wheel notch up, 5: down).
  void click(int button) const;
  // Waits until the terminal has a window: "" then, or why not (the terminal ended, its status).
  std::string wait_for_window() const;
  // Resizes the terminal's window to `width` × `height` pixels as a window manager would.
  void resize(int width, int height) const;
  std::string window_title() const;

 private:
  std::string xdotool(const std::string& arguments) const;

  Launch launch_;
  testing_support::TempDir dir_;
  std::string volmi_, display_;
  std::optional<testing_support::XServer> xvfb_;
  pid_t terminal_ = -1;
  mutable int shots_ = 0;
};

}  // namespace terminal::testing
