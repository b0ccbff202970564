// The BIOS keyboard buffer and the DOS character read.
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/machine.h"
#include "testing/recording_host.h"

namespace {

using recording_host::ProcessExit;

std::uint16_t key_status(bool& waiting) {
  pc::Registers r;
  r.ax = 0x0100;
  pc::int16h(r);
  waiting = !r.zero;
  return r.ax;
}

pc::BiosKey read_key() {
  pc::Registers r;
  r.ax = 0x0000;
  pc::int16h(r);
  return r.ax;
}

TEST(Keyboard, StatusLeavesTheKeyAndReadTakesIt) {
  recording_host::start();
  bool waiting = true;
  key_status(waiting);
  EXPECT_FALSE(waiting);
  pc::type_key(0x1071);
  pc::type_key(0x1F13);
  EXPECT_EQ(key_status(waiting), 0x1071);
  EXPECT_TRUE(waiting);
  EXPECT_EQ(read_key(), 0x1071);
  EXPECT_EQ(read_key(), 0x1F13);
  key_status(waiting);
  EXPECT_FALSE(waiting);
  EXPECT_EQ(recording_host::record().polls, 3);
}

TEST(Keyboard, HoldsFifteenKeys) {
  recording_host::start();
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc::type_key(pc::BiosKey(0x1E61 + i)));
  EXPECT_FALSE(pc::type_key(0x3062));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(read_key(), 0x1E61 + i);
}

TEST(Keyboard, CharacterReadGivesCharactersAndKeysWithoutOneAsTheirZeroAlone) {
  auto& rec = recording_host::start();
  // q, Q, PgDn, F1, Up of the separate cursor block (character 0xE0), Alt-Q, Enter.
  rec.keys = {0x1071, 0x1051, 0x5100, 0x3B00, 0x48E0, 0x1000, 0x1C0D};
  for (const int expected : {0x71, 0x51, 0x00, 0x00, 0xE0, 0x00, 0x0D}) {
    EXPECT_EQ(pc::dos_char_input(), expected);
  }
  // Each read took a key of its own: no scan code is left to answer a read by itself.
  EXPECT_EQ(rec.waits, 7);
  EXPECT_TRUE(rec.keys.empty());
}

void continue_program(pc::Registers& r) {
  r.carry = false;
}
void nothing(pc::Registers&) {}

TEST(Keyboard, CtrlCAtACharacterReadEndsTheProgramUnlessInt23hSaysGoOn) {
  auto& rec = recording_host::start();
  rec.keys = {0x2E03, 0x1071};
  EXPECT_THROW(pc::dos_char_input(), ProcessExit);

  rec = recording_host::start();
  rec.keys = {0x2E03, 0x1071};
  pc::dos_set_vector(0x23, continue_program);
  EXPECT_EQ(pc::dos_char_input(), 0x71);  // the Ctrl-C was used up, the wait went on
}

TEST(Keyboard, CtrlBreakEndsTheProgramOnlyThroughTheDefaultVectors) {
  auto& rec = recording_host::start();
  pc::press_ctrl_break();
  rec.keys = {0x1071};
  EXPECT_THROW(pc::dos_char_input(), ProcessExit);

  rec = recording_host::start();
  pc::dos_set_vector(0x1B, nothing);
  pc::press_ctrl_break();
  EXPECT_TRUE(pc::keyboard_buffer_empty());
  rec.keys = {0x1071};
  EXPECT_EQ(pc::dos_char_input(), 0x71);
}

}  // namespace
