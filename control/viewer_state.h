// The one record of run-time state, created at start-up and handed to every operation.
#pragma once

#include <cstdint>

#include "pager/text_stream.h"
#include "pc/bios.h"

struct ViewerState {
  std::uint16_t start_mode = 0;     // BIOS video mode at start; every exit sets it again
  std::uint16_t rows_per_page = 0;  // glyph lines per page: 12, 21 or 24, by display mode

  TextStream text_stream;                    // the text file, in text mode
  pc::FileHandle k1_stream = pc::k_no_file;  // the K1 font file (rows 1-47), binary
  pc::FileHandle k2_stream = pc::k_no_file;  // the K2 font file (rows 48-84), or none
  bool k2_open = false;                      // the K2 font file could be opened

  // Options read, counted; only whether a count is zero is ever tested.
  std::uint16_t mode_option_seen = 0;  // /e or /t
  std::uint16_t m_option_seen = 0;     // any /m: not the default memory plan
  std::uint16_t m0_seen = 0;           // /m0
  std::uint16_t m1_seen = 0;           // /m1

  std::uint8_t* buffer_a = nullptr;  // font buffers of the memory plan, or none
  std::uint8_t* buffer_b = nullptr;

  std::uint16_t line = 0;    // glyph line of the next character, from 0
  std::uint16_t column = 0;  // its column, from 0; unsigned, arithmetic modulo 65536
};
