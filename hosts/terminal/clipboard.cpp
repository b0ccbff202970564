#include "hosts/terminal/clipboard.h"

#include <cstdint>

#include "hosts/terminal/base64.h"

namespace terminal {

std::optional<std::string> clipboard_copy(std::string_view text) {
  if (text.size() > k_clipboard_most_bytes) return std::nullopt;
  // "c": the clipboard, not the primary selection that a mouse selection would replace.
  std::string bytes = "\x1b]52;c;";
  append_base64(bytes, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  bytes += "\x1b\\";
  return bytes;
}

}  // namespace terminal
