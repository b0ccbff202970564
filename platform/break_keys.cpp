#include "platform/break_keys.h"

namespace {

constexpr std::uint8_t k_ctrl_break_interrupt = 0x1B;
constexpr std::uint8_t k_ctrl_c_interrupt = 0x23;

pc::InterruptHandler saved_ctrl_break_vector = nullptr;

// INT 1Bh: return at once; nobody learns of the break.
void ctrl_break_handler(pc::Registers&) {}

// INT 23h: carry clear tells DOS to go on with the program.
void ctrl_c_handler(pc::Registers& regs) {
  regs.carry = false;
}

}  // namespace

void break_keys_off() {
  saved_ctrl_break_vector = pc::dos_get_vector(k_ctrl_break_interrupt);
  pc::dos_set_vector(k_ctrl_break_interrupt, ctrl_break_handler);
  pc::dos_set_vector(k_ctrl_c_interrupt, ctrl_c_handler);
}

void break_keys_restore() {
  pc::dos_set_vector(k_ctrl_break_interrupt, saved_ctrl_break_vector);
}
