/*
 * Owns the SDL window, its renderer and the textures that pages are drawn from. Opening brings up
 * whatever is missing, from SDL itself to a texture of the page's size; showing uploads a page
 * when it has changed and draws it, and redrawing repeats the last upload. Where the window calls
 * for a reduced page, a second texture is made from a kept copy of the page's pixels. Closing
 * destroys what SDL holds, while abandoning merely forgets it, for a display that has gone.
 */
#include "hosts/window/window_session.h"

#include <algorithm>
#include <cstdlib>

#include "hosts/printable.h"
#include "hosts/window/display_check.h"
#include "hosts/window/x11_faults.h"

namespace window {
namespace {

// Gives a default Size when SDL cannot tell the bounds of the first display.
Size usable_display_size() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return Size{};
  return Size{bounds.w, bounds.h};
}

std::string value_of(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Starts SDL's video on a display a person can see; false, with the reason in `error`, if none.
// SDL_VIDEODRIVER, where set, chooses as for any SDL program, offscreen and dummy included.
bool start_video(std::string& error) {
  // The host handles SIGINT and SIGTERM itself: SDL would turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // True when the drivers are picked here from the display variables; an empty SDL_VIDEODRIVER
  // counts as unset. It also decides how a failed start is worded.
  const bool chosen = value_of("SDL_VIDEODRIVER").empty();
  if (chosen) {
    const std::string drivers = drivers_for(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (drivers.empty()) {
      error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      return false;
    }
    // Override priority is needed because SDL otherwise lets an environment variable of the hint's
    // name win, even an empty one.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (chosen) {
      error = "no display answered (DISPLAY=" + printable(value_of("DISPLAY")) +
              ", WAYLAND_DISPLAY=" + printable(value_of("WAYLAND_DISPLAY")) +
              "): " + SDL_GetError();
    } else {
      error = SDL_GetError();
    }
    return false;
  }
  return true;
}

}  // namespace

WindowSession::~WindowSession() {
  end();
}

// Can be called again for a new page size: SDL and an existing window are kept, and what doesn't
// fit is replaced. After a failure the window is closed, but SDL, once started, stays up until
// end().
bool WindowSession::open(const pc::Screen& screen, const std::string& title, void (*lost)(),
                         std::string& error) {
  if (!sdl_up_) {
    if (!start_video(error)) return false;
    sdl_up_ = true;
  }
  const Size frame = frame_size(screen);
  const int scale = fitting_scale(frame, usable_display_size());
  if (window_ == nullptr) {
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               frame.width * scale, frame.height * scale, SDL_WINDOW_RESIZABLE);
    // Without a window the renderer stays null too, so the one check below catches both failures.
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
      error = SDL_GetError();
      close();
      return false;
    }
    x11::watch(window_, lost);
    SDL_StartTextInput();
  } else if (frame != frame_) {
    SDL_SetWindowSize(window_, frame.width * scale, frame.height * scale);
  }
  title_ = title;
  // A window just made has no texture yet, so this also covers a first opening.
  if (frame != frame_ || texture_ == nullptr) {
    if (!set_frame(frame, error)) {
      close();
      return false;
    }
  }
  return true;
}

// Replaces the page's texture. Clearing `uploaded_` makes the next show() fill the new one even if
// the screen's generation is unchanged, and keeps redraw() from drawing it empty.
bool WindowSession::set_frame(Size frame, std::string& error) {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               frame.width, frame.height);
  if (texture_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  // The page keeps whole pixels at any window size; what is left over is a black border.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  frame_ = frame;
  uploaded_ = false;
  return true;
}

// Textures go before the renderer, since destroying a renderer frees its textures and would leave
// these pointers dangling. Everything is reset to null, so a second call does nothing and open()
// can start afresh.
void WindowSession::close() {
  if (window_ != nullptr) x11::unwatch();
  if (reduced_texture_ != nullptr) SDL_DestroyTexture(reduced_texture_);
  reduced_texture_ = nullptr;
  shown_reduced_ = false;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  frame_ = Size{};
  uploaded_ = false;
}

void WindowSession::end() {
  close();
  if (sdl_up_) SDL_Quit();
  sdl_up_ = false;
}

// Makes no SDL call. With the pointers null and `sdl_up_` false, a later end(), from the
// destructor too, makes none either.
void WindowSession::abandon() {
  reduced_texture_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  sdl_up_ = false;
  frame_ = Size{};
  uploaded_ = false;
}

bool WindowSession::gone() const {
  return window_ != nullptr && x11::window_gone();
}

void WindowSession::set_title(const std::string& title) {
  title_ = title;
  apply_title();
}

// `title_` keeps the caller's words without the addition for a reduced page, so that can come and
// go as the window is resized.
void WindowSession::apply_title() {
  if (window_ == nullptr) return;
  const std::string title = shown_reduced_ ? title_ + reduced_title(frame_) : title_;
  SDL_SetWindowTitle(window_, title.c_str());
}

std::string WindowSession::title() const {
  return window_ != nullptr ? SDL_GetWindowTitle(window_) : "";
}

// A screen whose size differs from the opened frame is ignored; open() has to fit the window to it
// first.
void WindowSession::show(const pc::Screen& screen, Capture* capture) {
  if (texture_ == nullptr || frame_size(screen) != frame_) return;
  const bool changed = !uploaded_ || screen.generation != uploaded_generation_;
  if (changed) {
    const std::vector<std::uint32_t> pixels = frame_pixels(screen);
    // The pitch is in bytes: a frame 640 wide has rows of 640 * 4 = 2560.
    SDL_UpdateTexture(texture_, nullptr, pixels.data(),
                      frame_.width * static_cast<int>(sizeof(std::uint32_t)));
    uploaded_ = true;
    uploaded_generation_ = screen.generation;
    page_width_ = screen.width;
    page_height_ = screen.height;
    page_repeat_ = row_repeat(screen.mode);
    // The page's own pixels are kept because a later redraw() may need them at a new reduced size,
    // with no screen at hand. A screen without pixels is kept as all zeros.
    if (screen.pixels != nullptr) {
      page_.assign(screen.pixels, screen.pixels + static_cast<std::size_t>(screen.width) *
                                                      static_cast<std::size_t>(screen.height));
    } else {
      page_.assign(static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height),
                   0);
    }
    // Tells reduce_to() that its texture was made from an older page.
    ++uploads_;
  }
  // A capture needs a drawing even of an unchanged page, since the pixels are read back from the
  // renderer before it presents.
  if (changed || capture != nullptr) draw(capture);
}

void WindowSession::redraw() {
  if (uploaded_) draw(nullptr);
}

// Asks for the size without drawing; the drawing follows when the window's size event leads to
// redraw().
void WindowSession::resize(Size size) {
  if (window_ != nullptr) SDL_SetWindowSize(window_, size.width, size.height);
}

// Makes the reduced texture match `size` and the latest upload. Say upload 5 was reduced to 300 by
// 200: a redraw at that size returns at once, upload 6 refills the same texture, and another size
// needs a new texture.
bool WindowSession::reduce_to(Size size) {
  if (reduced_texture_ != nullptr && reduced_size_ == size && reduced_upload_ == uploads_) {
    return true;
  }
  if (reduced_texture_ == nullptr || reduced_size_ != size) {
    if (reduced_texture_ != nullptr) SDL_DestroyTexture(reduced_texture_);
    reduced_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
    if (reduced_texture_ == nullptr) return false;
    reduced_size_ = size;
  }
  reduced_page::reduce(page_.data(), page_width_, page_height_, page_repeat_,
                       {size.width, size.height}, reduced_);
  const std::vector<std::uint32_t> pixels = reduced_pixels(reduced_);
  SDL_UpdateTexture(reduced_texture_, nullptr, pixels.data(),
                    size.width * static_cast<int>(sizeof(std::uint32_t)));
  // Noted last, so the match above holds only once the texture has been filled.
  reduced_upload_ = uploads_;
  return true;
}

// Draws the whole window afresh: black first, then the page where place_frame() puts it, or black
// alone when it finds no place.
void WindowSession::draw(Capture* capture) {
  Size output;
  SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  const std::optional<Placement> placed = place_frame(frame_, output);
  const bool reduced = placed && placed->reduced;
  if (placed) {
    const SDL_Rect to{placed->to.x, placed->to.y, placed->to.width, placed->to.height};
    if (!reduced) {
      SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    } else if (reduce_to(Size{to.w, to.h})) {
      SDL_RenderCopy(renderer_, reduced_texture_, nullptr, &to);
    }
  }
  // The title is set again only when the page changes between full and reduced, not at each
  // drawing.
  if (reduced != shown_reduced_) {
    shown_reduced_ = reduced;
    apply_title();
  }
  if (capture != nullptr) {
    // Read before presenting: the buffer is undefined after it.
    capture->width = output.width;
    capture->height = output.height;
    capture->rgb.assign(
        static_cast<std::size_t>(capture->width) * static_cast<std::size_t>(capture->height) * 3,
        0);
    // Rows are packed, three bytes a pixel with no padding. If the read fails the capture is left
    // empty, with zero width and height.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, capture->rgb.data(),
                             capture->width * 3) != 0) {
      capture->width = capture->height = 0;
      capture->rgb.clear();
    }
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace window
