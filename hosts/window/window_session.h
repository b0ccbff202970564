// The SDL window that shows a graphics screen: opened when a page is first to be shown, the
// screen uploaded only when it changed, drawn at a whole scale with black borders, or reduced in
// a window smaller than the page (the title then says so).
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

  // The title; while the page is reduced, the window's title adds that it is.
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

 private:
  void draw(Capture* capture);
  bool set_frame(Size frame, std::string& error);
  // The reduced texture of the last upload at `size`, made when the upload or the size changed;
  // false if SDL cannot make it.
  bool reduce_to(Size size);
  void apply_title();

  bool sdl_up_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Size frame_;
  bool uploaded_ = false;
  std::uint64_t uploaded_generation_ = 0;
  // The screen of the last upload, kept to be reduced at any window size.
  std::vector<std::uint8_t> page_;
  int page_width_ = 0, page_height_ = 0, page_repeat_ = 1;
  std::uint64_t uploads_ = 0;  // counts the uploads
  SDL_Texture* reduced_texture_ = nullptr;
  Size reduced_size_;
  std::uint64_t reduced_upload_ = 0;  // the upload reduced_texture_ shows
  reduced_page::ReducedPage reduced_;
  std::string title_;
  bool shown_reduced_ = false;  // the last draw was reduced
};

}  // namespace window
