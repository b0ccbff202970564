/*
 * Implements the callbacks through which the PC reaches its host, all over one shared record.
 * Scripted keys are taken out of it, while mode changes, output bytes and counts are added to it.
 * `start` comes first, and the script is filled in after it, since it empties the record.
 */
#include "testing/recording_host.h"

#include "pc/host.h"

namespace recording_host {

Record& record() {
  static Record the_record;
  return the_record;
}

Record& start(const pc::Settings& settings) {
  record() = Record{};
  pc::power_on(settings);
  return record();
}

}  // namespace recording_host

namespace host {

using recording_host::record;

namespace {

void type(pc::BiosKey key) {
  if (key == recording_host::k_ctrl_break) {
    pc::press_ctrl_break();
  } else {
    pc::type_key(key);
  }
}

}  // namespace

void before_mode_change(const pc::Screen&, std::uint8_t) {}
void after_mode_change(const pc::Screen& screen) {
  record().mode_changes.push_back(screen.mode);
}
void keyboard_polled(const pc::Screen&) {
  // The counter goes up before the lookup, so the first poll is number 1. Keys under the same
  // number are typed in the order they were inserted.
  const auto [first, last] = record().keys_at_polls.equal_range(++record().polls);
  for (auto it = first; it != last; ++it) type(it->second);
}
void wait_begins(const pc::Screen& screen) {
  ++record().waits;
  if (record().at_wait) record().at_wait(screen);
}

void wait_for_key(const pc::Screen&) {
  if (record().keys.empty()) throw recording_host::NoKeyLeft{};
  type(record().keys.front());
  record().keys.pop_front();
}

void text_stalled(const pc::Screen&, int fd) {
  ++record().stalls;
  pc::readable_within(fd, -1);
}

void stream_output(pc::Stream stream, const char* bytes, std::size_t length, bool drawn) {
  std::string& into =
      stream == pc::Stream::standard_output ? record().standard_output : record().standard_error;
  into.append(bytes, length);
  if (drawn) record().drawn_output.append(bytes, length);
}

void exit_process(std::uint8_t status) {
  throw recording_host::ProcessExit{status};
}

}  // namespace host
