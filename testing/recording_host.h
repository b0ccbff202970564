// A host for tests: keys come from a script, what the PC asks of the host is recorded, and the
// end of the process becomes an exception so that a test can look at what happened.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/machine.h"

namespace recording_host {

// Thrown where the process would end.
struct ProcessExit {
  std::uint8_t status;
};

// Thrown when the viewer waits and no scripted key is left.
struct NoKeyLeft {};

// In a key script: Ctrl-Break, which the BIOS puts in no buffer.
constexpr pc::BiosKey k_ctrl_break = 0xFFFF;

struct Record {
  std::deque<pc::BiosKey> keys;  // typed one at a time when the viewer waits on an empty buffer
  std::multimap<int, pc::BiosKey> keys_at_polls;   // typed at the keyboard poll of that number
  std::string standard_output, standard_error;     // as they left the streams
  std::string drawn_output;                        // the part the console drew on the screen
  std::vector<std::uint8_t> mode_changes;          // each mode switched to
  int polls = 0;                                   // keyboard polls, counted from 1
  int waits = 0;                                   // DOS character reads
  std::function<void(const pc::Screen&)> at_wait;  // called as each DOS character read begins
  int stalls = 0;  // times the text file had nothing to read for a moment
};

// Powers the PC on with `settings` and starts a fresh record.
Record& start(const pc::Settings& settings = {});
Record& record();

}  // namespace recording_host
