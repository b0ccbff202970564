// Video services: each operation is one INT 10h call through `bios_registers`.
#pragma once

#include <cstdint>

void set_video_mode(std::uint16_t mode);
// The mode now in force, the whole byte the BIOS reports (bit 7 included).
std::uint16_t get_video_mode();
// Blanks text rows 0-24, columns 0-79 to colour 0; the cursor stays.
void clear_screen();
void set_cursor(std::uint16_t row, std::uint16_t column);
// Lights pixel row y, column x of page 0 in colour 7.
void plot_pixel(std::uint16_t y, std::uint16_t x);
