#include "platform/video.h"

#include "platform/bios_registers.h"

BiosRegisters bios_registers;

namespace {

constexpr std::uint8_t k_glyph_colour = 0x07;  // bit 7 clear: replace, do not exclusive-or
constexpr std::uint8_t k_last_row = 24, k_last_column = 79;

void set_ah_al(std::uint8_t ah, std::uint8_t al) {
  bios_registers.ax = static_cast<std::uint16_t>(ah << 8 | al);
}
void set_high(std::uint16_t& reg, std::uint8_t value) {
  reg = static_cast<std::uint16_t>((reg & 0x00FF) | value << 8);
}
std::uint8_t low_byte(std::uint16_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

void set_video_mode(std::uint16_t mode) {
  set_ah_al(0x00, low_byte(mode));
  pc::int10h(bios_registers);
}

std::uint16_t get_video_mode() {
  set_high(bios_registers.ax, 0x0F);
  pc::int10h(bios_registers);
  return low_byte(bios_registers.ax);
}

void clear_screen() {
  set_ah_al(0x06, 0x00);                                // scroll up, 0 lines: blank the window
  bios_registers.cx = 0x0000;                           // upper-left corner: row 0, column 0
  bios_registers.dx = k_last_row << 8 | k_last_column;  // lower-right corner: row 24, column 79
  set_high(bios_registers.bx, 0x00);                    // colour of the blanked area
  pc::int10h(bios_registers);
}

void set_cursor(std::uint16_t row, std::uint16_t column) {
  set_high(bios_registers.ax, 0x02);
  bios_registers.dx = static_cast<std::uint16_t>(low_byte(row) << 8 | low_byte(column));
  set_high(bios_registers.bx, 0x00);  // page 0
  pc::int10h(bios_registers);
}

void plot_pixel(std::uint16_t y, std::uint16_t x) {
  // BH, the page, is not set: clear_screen and set_cursor left 0 there.
  set_ah_al(0x0C, k_glyph_colour);
  bios_registers.cx = x;
  bios_registers.dx = y;
  pc::int10h(bios_registers);
}
