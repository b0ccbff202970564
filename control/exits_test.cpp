// The exit operations against the emulated PC: the start mode comes back exactly, the break
// keys are put back, and the process ends with status 1.
#include <gtest/gtest.h>

#include <string>

#include "control/exits.h"
#include "pc/bios.h"
#include "platform/break_keys.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "testing/recording_host.h"

namespace {

using recording_host::ProcessExit;

TEST(Exits, RestoreDisplayGivesBackTheStartModeWithBit7) {
  pc::Settings s;
  s.start_mode = 0x83;
  recording_host::start(s);
  break_keys_off();
  const std::uint16_t start = get_video_mode();
  EXPECT_EQ(start, 0x83);
  set_video_mode(6);
  EXPECT_EQ(get_video_mode(), 6);
  restore_display(start);
  EXPECT_EQ(get_video_mode(), 0x83);
}

// From a graphics mode, with the break keys off: each exit sets the start mode again and puts
// the Ctrl-Break vector back before anything is written, so that its text goes to the text
// screen of start and is not drawn on the graphics screen; the process ends with status 1.
TEST(Exits, EachGivesBackTheStartModeAndTheBreakKeysBeforeItWrites) {
  struct Case {
    const char* name;
    void (*exit)(std::uint16_t mode);
    bool ends;
    std::string output;
  };
  const Case cases[] = {
      {"restore_display, then a message",
       [](std::uint16_t mode) {
         restore_display(mode);
         write_standard_output("FILE NOT FOUND");
       },
       false, "FILE NOT FOUND"},
      {"quit_viewer", quit_viewer, true, ""},
      {"usage_exit", usage_exit, true, "Usage:VOLMI filename [/e or t] [/m0 or m1 ]  [/f=path\\]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& rec = recording_host::start();
    const pc::InterruptHandler original = pc::dos_get_vector(0x1B);
    break_keys_off();
    const std::uint16_t start = get_video_mode();
    set_video_mode(6);
    ASSERT_NE(pc::dos_get_vector(0x1B), original);
    bool ended = false;
    try {
      c.exit(start);
    } catch (const ProcessExit& e) {
      ended = true;
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(rec.mode_changes.back(), 3);
    EXPECT_EQ(get_video_mode(), start);
    EXPECT_EQ(pc::dos_get_vector(0x1B), original);
    EXPECT_EQ(rec.standard_output, c.output);
    EXPECT_EQ(rec.drawn_output, "");
  }
}

TEST(BreakKeys, NeitherKeyEndsTheProgramOnceTheyAreOff) {
  auto& rec = recording_host::start();
  const pc::InterruptHandler original = pc::dos_get_vector(0x1B);
  break_keys_off();
  pc::press_ctrl_break();
  rec.keys = {0x2E03, 0x1071};
  EXPECT_EQ(wait_key(), 0x71);  // Ctrl-C swallowed, the wait went on

  break_keys_restore();
  break_keys_restore();
  EXPECT_EQ(pc::dos_get_vector(0x1B), original);
  // INT 23h keeps its do-nothing handler: a Ctrl-C while the last texts go out ends nothing.
  rec.keys = {0x2E03, 0x1051};
  EXPECT_EQ(wait_key(), 0x51);
}

}  // namespace
