// The SDL window that shows a graphics screen: opened when a page is first to be shown, the
// screen uploaded only when it changed, drawn at a whole scale with black borders.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/window/frame_layout.h"
#include "pc/screen.h"

namespace window {

// What the window shows, read back as 8-bit RGB, row by row, borders included.
struct Capture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

class WindowSession {
 public:
  WindowSession() = default;
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Opens the window for `screen` (a graphics screen) titled `title`, sized to the largest whole
  // scale that fits the display; a window already open takes the new screen's size. False, with
  // the reason in `error`, when there is no window to be had: no display (SDL's offscreen and
  // dummy drivers count as one only when SDL_VIDEODRIVER names them), or SDL failed. `lost` is
  // called, and must not return, when the connection to the display breaks.
  bool open(const pc::Screen& screen, const std::string& title, void (*lost)(), std::string& error);
  bool is_open() const { return window_ != nullptr; }
  // The picture's size at scale 1 (frame_size of the screen it was opened for).
  Size frame() const { return frame_; }
  // Closes the window; SDL itself stays up until end().
  void close();
  // Closes the window and shuts SDL down.
  void end();
  // The window or the display has gone: forgets both without calling SDL again.
  void abandon();
  // Whether the window system destroyed the window under SDL.
  bool gone() const;

  void set_title(const std::string& title);
  std::string title() const;

  // Shows `screen`, uploading it first if its generation changed; nothing happens when the
  // window already shows it, unless `capture` asks for what is shown.
  void show(const pc::Screen& screen, Capture* capture = nullptr);
  // The next show() uploads whatever the generation (another screen than the last one).
  void invalidate() { uploaded_ = false; }
  // Draws the last upload again (the window was exposed or resized).
  void redraw();

  // Changes the window's size as a person would by dragging its border.
  void resize(Size size);
  // The window was resized to `size`: one smaller than the page at scale 1, which a window
  // manager would have refused, is made large enough again (without a window manager nothing
  // else holds the minimum size).
  void hold_minimum_size(Size size);

 private:
  void draw(Capture* capture);
  bool set_frame(Size frame, std::string& error);

  bool sdl_up_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Size frame_;
  int status_rows_ = 0;
  bool uploaded_ = false;
  std::uint64_t uploaded_generation_ = 0;
};

}  // namespace window
