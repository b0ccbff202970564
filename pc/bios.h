// The seam: the BIOS and DOS services of the PC the viewer runs on, as the viewer calls
// them. Everything above this header speaks only of that PC; everything below it (pc/, hosts/)
// is the emulation and the modern machine it runs on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The x86 registers an interrupt call takes and hands back.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  bool carry = false;  // the carry flag as the call returned it
  bool zero = false;   // the zero flag as the call returned it
};

// ---- BIOS ----
// INT 10h, video: functions 00h set mode, 02h set cursor, 06h scroll up, 0Ch write pixel,
// 0Eh teletype, 0Fh get mode. Registers in and out as the PC BIOS defines them.
void int10h(Registers& regs);
// INT 16h, keyboard: function 00h read key (AX = scan code and character, waits for one), 01h
// key status (zero flag clear when a key is waiting, AX then holds it; the key stays).
void int16h(Registers& regs);

// ---- DOS ----
// An interrupt vector. A handler gets the registers of the interrupted call; an INT 23h handler
// that leaves `carry` clear asks DOS to continue the program.
using InterruptHandler = void (*)(Registers& regs);
InterruptHandler dos_get_vector(std::uint8_t interrupt);                // INT 21h 35h
void dos_set_vector(std::uint8_t interrupt, InterruptHandler handler);  // INT 21h 25h
std::uint8_t dos_char_input();                                          // INT 21h 08h
[[noreturn]] void dos_exit(std::uint8_t status);                        // INT 21h 4Ch

// Files, by handle (INT 21h 3Dh, 3Fh, 42h). Opening never blocks, whatever the path names.
using FileHandle = int;
constexpr FileHandle k_no_file = -1;
FileHandle dos_open(const char* path);
// Bytes read (0 at the end of the file), or -1 when the read failed.
long dos_read(FileHandle file, void* buffer, std::size_t count);
// Positions the file at `offset` from its start; false when the file cannot be positioned.
bool dos_seek(FileHandle file, std::uint32_t offset);

// The standard streams, in text mode: each LF goes out as CR LF. Standard error is unbuffered;
// standard output is handed on at once when it is the console and otherwise buffered until it
// fills or the process ends. On the console, in a graphics mode, the text is drawn at the cursor.
enum class Stream : std::uint8_t { standard_output = 1, standard_error = 2 };
void dos_write(Stream stream, const char* text, std::size_t length);

// Heap blocks (the runtime's malloc on DOS): nullptr when no memory is left.
void* dos_alloc(std::size_t bytes);

}  // namespace pc
