#include "platform/keyboard.h"

#include "platform/bios_registers.h"

BiosKey read_key_bios() {
  bios_registers.ax = 0x0000;
  pc::int16h(bios_registers);
  return bios_registers.ax;
}

std::uint16_t key_waiting() {
  pc::Registers regs;  // issued directly: the shared record is not touched
  regs.ax = 0x0100;
  pc::int16h(regs);
  return regs.zero ? 0x0000 : 0xFFFF;
}

std::uint16_t wait_key() {
  return pc::dos_char_input();
}
