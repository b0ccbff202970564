// The exit operations against the emulated PC: the start mode comes back exactly, the break
// keys are put back, and the process ends with status 1.
#include <gtest/gtest.h>

#include "control/exits.h"
#include "pc/bios.h"
#include "platform/break_keys.h"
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

TEST(Exits, EveryExitEndsWithStatus1) {
  auto& rec = recording_host::start();
  break_keys_off();
  set_video_mode(6);
  try {
    quit_viewer(3);
    FAIL();
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(rec.standard_output, "");
  EXPECT_EQ(rec.mode_changes.back(), 3);
  try {
    usage_exit(3);
    FAIL();
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(rec.standard_output, "Usage:VOLMI filename [/e or t] [/m0 or m1 ]  [/f=path\\]");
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
