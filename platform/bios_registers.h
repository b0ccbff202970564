// The one register record through which the BIOS video calls and the BIOS key read are made.
// A register that a call does not set keeps what the previous call left in it.
#pragma once

#include "pc/bios.h"

using BiosRegisters = pc::Registers;

extern BiosRegisters bios_registers;
