// Frames while the viewer draws and at its waits, on a clock the test sets.
#include "hosts/terminal/frame_pacing.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacing::Clock;

struct Case {
  const char* name;
  bool shown_before;                 // a frame was sent at `last_frame`
  Clock::duration last_frame;        // after the start
  Clock::duration drawing;           // the viewer (re)started drawing, after the start
  Clock::duration now;               // the question is asked, after the start
  bool poll_presents;                // while_drawing
  bool wait_presents_when_answered;  // at_wait with a key typed (without one: always)
};

const Case k_cases[] = {
    {"first_page_drawn_fast", false, 0ms, 0ms, 5ms, false, true},
    {"first_page_drawn_slowly", false, 0ms, 0ms, 20ms, true, true},
    {"turn_drawn_fast", true, 0ms, 30ms, 40ms, false, true},
    {"turn_drawn_slowly", true, 0ms, 30ms, 47ms, true, true},
    {"progress_a_frame_after_the_last", true, 40ms, 0ms, 50ms, false, false},
    {"progress_again_after_a_frame", true, 40ms, 0ms, 56ms, true, true},
    {"held_key_soon_after_a_frame", true, 10ms, 12ms, 13ms, false, false},
    {"held_key_a_frame_after", true, 10ms, 25ms, 26ms, false, true},
};

class Pacing : public ::testing::TestWithParam<Case> {};

TEST_P(Pacing, FramesWhenTheyAreDue) {
  const Case& c = GetParam();
  const Clock::time_point start{1000s};
  FramePacing pacing(start);
  if (c.shown_before) pacing.presented(start + c.last_frame);
  pacing.drawing(start + c.drawing);
  EXPECT_EQ(pacing.while_drawing(start + c.now), c.poll_presents);
  EXPECT_EQ(pacing.at_wait(start + c.now, true), c.wait_presents_when_answered);
  EXPECT_TRUE(pacing.at_wait(start + c.now, false)) << "a page at a wait with no key typed";
}

INSTANTIATE_TEST_SUITE_P(Frames, Pacing, ::testing::ValuesIn(k_cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace terminal
