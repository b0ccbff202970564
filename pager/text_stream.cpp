/*
 * Turns raw file bytes into text-mode bytes: read_file_byte refills and drains the buffer, and
 * read_text_byte folds CR LF using one byte of lookahead kept in the stream.
 */
#include "pager/text_stream.h"

namespace {

constexpr std::uint16_t k_buffer_size = 512;
// Distinct from k_end_of_stream, because the end itself can be held after a final CR.
constexpr std::int16_t k_nothing_held = -2;
constexpr std::uint8_t k_cr = 0x0D, k_lf = 0x0A, k_end_of_text = 0x1A;

// The next byte of the file itself, without translation, or k_end_of_stream.
std::int16_t read_file_byte(TextStream& s) {
  if (!s.buffer_tried) {
    s.buffer_tried = true;
    s.buffer = static_cast<std::uint8_t*>(pc::dos_alloc(k_buffer_size));
  }
  if (s.next == s.filled) {
    std::uint8_t single = 0;
    std::uint8_t* into = s.buffer ? s.buffer : &single;
    const long got = pc::dos_read(s.file, into, s.buffer ? k_buffer_size : 1);
    if (got <= 0) return k_end_of_stream;
    // filled and next stay equal, so the next call reads the file again.
    if (!s.buffer) return single;
    s.filled = static_cast<std::uint16_t>(got);
    s.next = 0;
  }
  return s.buffer[s.next++];
}

}  // namespace

std::int16_t read_text_byte(TextStream& s) {
  if (s.ended) return k_end_of_stream;
  std::int16_t byte = s.held;
  s.held = k_nothing_held;
  if (byte == k_nothing_held) byte = read_file_byte(s);
  if (byte == k_cr) {
    const std::int16_t after = read_file_byte(s);
    if (after == k_lf) return k_lf;
    // For CR CR LF the second CR is held, then pairs with the LF.
    s.held = after;  // delivered in its turn; the end of the file included
  }
  if (byte == k_end_of_stream || byte == k_end_of_text) {
    s.ended = true;
    return k_end_of_stream;
  }
  return byte;
}
