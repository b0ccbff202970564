// The BIOS keyboard behind INT 16h: a buffer of 15 keystrokes that hosts type into.
#include "pc/host.h"
#include "pc/state.h"

namespace pc {
namespace detail {
namespace {

KeyboardState& kb() {
  return machine().keyboard;
}
bool empty() {
  return kb().head == kb().tail;
}

}  // namespace

// Asks the host again for as long as it returns without a key, so the slot read below is always
// filled.
BiosKey take_key() {
  while (empty()) host::wait_for_key(screen());
  KeyboardState& k = kb();
  BiosKey key = k.ring[k.head];
  k.head = (k.head + 1) % KeyboardState::k_slots;
  return key;
}

}  // namespace detail

bool type_key(BiosKey key) {
  detail::KeyboardState& k = detail::kb();
  const std::size_t next = (k.tail + 1) % detail::KeyboardState::k_slots;
  // One slot stays unused, since a full ring would otherwise have head equal to tail and look
  // empty.
  if (next == k.head) return false;
  k.ring[k.tail] = key;
  k.tail = next;
  return true;
}

bool keyboard_buffer_empty() {
  return detail::empty();
}

void press_ctrl_break() {
  Registers regs;
  detail::machine().dos.vectors[0x1B](regs);
}

void int16h(Registers& r) {
  switch (r.ax >> 8) {
    case 0x00:
      r.ax = detail::take_key();
      break;
    case 0x01:
      // Before the test for empty, so a key the host types here is reported by this same call.
      host::keyboard_polled(screen());
      r.zero = detail::empty();
      if (!r.zero) r.ax = detail::kb().ring[detail::kb().head];
      break;
    default:
      break;
  }
}

}  // namespace pc
