// When the screen is worth a frame. A page drawn in less than a display frame is shown only
// once it is whole; a page whose drawing takes longer shows its progress, a frame at a time;
// a page whose answer is already typed (a key held down) is shown only when a display frame
// has passed since the last one, so that a run of pages costs a frame per display frame, not a
// frame per page.
#pragma once

#include <chrono>

namespace terminal {

class FramePacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds k_frame{16};

  // `now`: the viewer starts drawing.
  explicit FramePacing(Clock::time_point now) : drawing_since_(now) {}

  // The viewer polls the keyboard while it draws: whether to show the screen as it is.
  bool while_drawing(Clock::time_point now) const {
    return now - drawing_since_ >= k_frame && frame_due(now);
  }
  // A wait for a key begins; `answered`: a key for it is already typed.
  bool at_wait(Clock::time_point now, bool answered) const { return !answered || frame_due(now); }

  Clock::time_point drawing_since() const { return drawing_since_; }

  void presented(Clock::time_point now) {
    last_frame_ = now;
    shown_any_ = true;
  }
  // The viewer goes on drawing: a wait has been answered.
  void drawing(Clock::time_point now) { drawing_since_ = now; }

 private:
  bool frame_due(Clock::time_point now) const {
    return !shown_any_ || now - last_frame_ >= k_frame;
  }

  Clock::time_point drawing_since_;
  Clock::time_point last_frame_{};
  bool shown_any_ = false;
};

}  // namespace terminal
