// Base64 (RFC 4648, with padding), as the kitty graphics protocol carries its payloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace terminal {

// Appends the base64 form of `length` bytes to `out`.
void append_base64(std::string& out, const std::uint8_t* bytes, std::size_t length);

}  // namespace terminal
