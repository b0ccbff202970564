/*
 * Passes the pointer and length of each text to one DOS write per call.
 */
#include "platform/console.h"

#include "pc/bios.h"

void write_standard_output(std::string_view text) {
  pc::dos_write(pc::Stream::standard_output, text.data(), text.size());
}

void write_standard_error(std::string_view text) {
  pc::dos_write(pc::Stream::standard_error, text.data(), text.size());
}
