// Writing to a file descriptor until every byte is out, for the hosts.
#pragma once

#include <cstddef>

// Writes all `length` bytes to `fd`, going on after interruptions. Gives up when the descriptor
// is closed or broken: the bytes are then lost, as they would be on the PC.
void write_all(int fd, const char* bytes, std::size_t length);
