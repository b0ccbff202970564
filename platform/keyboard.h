// Keyboard services: the BIOS key read and status, and DOS character input.
#pragma once

#include <cstdint>

#include "pc/keys.h"

using BiosKey = pc::BiosKey;

// Takes the next keystroke out of the keyboard buffer (INT 16h 00h through `bios_registers`).
BiosKey read_key_bios();
// 0xFFFF when a key is waiting, 0 when none (INT 16h 01h); the key stays; never waits.
std::uint16_t key_waiting();
// Waits for a key and gives its character, zero-extended (DOS INT 21h 08h, no echo).
std::uint16_t wait_key();
