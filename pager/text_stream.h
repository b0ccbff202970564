// The text file as the page loop reads it: bytes one at a time, in text mode (CR LF arrives as
// LF, 0x1A ends the text), through a 512-byte buffer taken from the heap at the first read.
#pragma once

#include <cstdint>

#include "pc/bios.h"

constexpr std::int16_t k_end_of_stream = -1;

struct TextStream {
  pc::FileHandle file = pc::k_no_file;
  std::uint8_t* buffer = nullptr;  // 512 bytes, or none: then the file is read a byte at a time
  bool buffer_tried = false;       // the buffer is allocated at the first read, once
  std::uint16_t filled = 0;        // bytes in the buffer
  std::uint16_t next = 0;          // the next of them to deliver
  std::int16_t held = -2;          // a byte read ahead after a CR, or -2 for none
  bool ended = false;              // the end was reported; every later read reports it again
};

// The next byte, 0-255, or k_end_of_stream at the end of the file, at 0x1A or after a failed read.
std::int16_t read_text_byte(TextStream& stream);
