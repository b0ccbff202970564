#include "hosts/window/window_session.h"

namespace window {
namespace {

Size usable_display_size() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return Size{};
  return Size{bounds.w, bounds.h};
}

}  // namespace

WindowSession::~WindowSession() {
  end();
}

bool WindowSession::open(const pc::Screen& screen, const std::string& title, std::string& error) {
  if (!sdl_up_) {
    // The host handles SIGINT and SIGTERM itself: SDL would turn them into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    sdl_up_ = true;
  }
  const Size frame = frame_size(screen);
  const int scale = fitting_scale(frame, usable_display_size());
  if (window_ == nullptr) {
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               frame.width * scale, frame.height * scale, SDL_WINDOW_RESIZABLE);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
      error = SDL_GetError();
      close();
      return false;
    }
    SDL_StartTextInput();
  } else if (frame != frame_) {
    SDL_SetWindowSize(window_, frame.width * scale, frame.height * scale);
  }
  if (frame != frame_ || texture_ == nullptr) {
    if (!set_frame(frame, error)) {
      close();
      return false;
    }
  }
  return true;
}

bool WindowSession::set_frame(Size frame, std::string& error) {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               frame.width, frame.height);
  if (texture_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  // The page keeps whole pixels at any window size; what is left over is a black border.
  SDL_RenderSetLogicalSize(renderer_, frame.width, frame.height);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  SDL_SetWindowMinimumSize(window_, frame.width, frame.height);
  frame_ = frame;
  uploaded_ = false;
  return true;
}

void WindowSession::close() {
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

void WindowSession::show(const pc::Screen& screen, Capture* capture) {
  if (texture_ == nullptr || frame_size(screen) != frame_) return;
  const bool changed = !uploaded_ || screen.generation != uploaded_generation_;
  if (changed) {
    const std::vector<std::uint32_t> pixels = frame_pixels(screen);
    SDL_UpdateTexture(texture_, nullptr, pixels.data(),
                      frame_.width * static_cast<int>(sizeof(std::uint32_t)));
    uploaded_ = true;
    uploaded_generation_ = screen.generation;
  }
  if (changed || capture != nullptr) draw(capture);
}

void WindowSession::redraw() {
  if (uploaded_) draw(nullptr);
}

void WindowSession::resize(Size size) {
  if (window_ != nullptr) SDL_SetWindowSize(window_, size.width, size.height);
}

void WindowSession::draw(Capture* capture) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  if (capture != nullptr) {
    // Read before presenting (the buffer is undefined after it), and the whole window: without
    // the logical size the read covers the borders too.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_GetRendererOutputSize(renderer_, &capture->width, &capture->height);
    capture->rgb.assign(
        static_cast<std::size_t>(capture->width) * static_cast<std::size_t>(capture->height) * 3,
        0);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, capture->rgb.data(),
                             capture->width * 3) != 0) {
      capture->width = capture->height = 0;
      capture->rgb.clear();
    }
    SDL_RenderSetLogicalSize(renderer_, frame_.width, frame_.height);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace window
