#include "hosts/where.h"

#include <cstdint>

#include "hosts/printable.h"

namespace where {
namespace {

// Wide enough for 100 times any file size (the extension keeps -Wpedantic quiet).
__extension__ using Wide = unsigned __int128;

// The share of `size` that `part` is, in whole percent rounded down; all of an empty file.
std::uint64_t percent(std::uint64_t part, std::uint64_t size) {
  if (part >= size) return 100;
  return static_cast<std::uint64_t>(Wide{part} * 100 / size);
}

std::string characters(std::uint64_t n) {
  return with_thousands(n) + (n == 1 ? " character" : " characters");
}

}  // namespace

std::string where_words(const Place& place, Letters letters) {
  std::string words = place.file == "-" ? "standard input" : printable(place.file);
  if (letters == Letters::ascii) words = ascii_only(words);
  words += "  page " + std::to_string(place.page);
  if (place.last_page > 0) words += " of " + std::to_string(place.last_page);
  if (place.size) words += "  " + std::to_string(percent(place.bytes_read, *place.size)) + "%";
  return words;
}

std::string resume_words(int page, Letters letters) {
  return "last read: page " + std::to_string(page) +
         (letters == Letters::ascii ? " - " : " \u2014 ") + "'' goes there";
}

std::string copied_page_words(int page, std::uint64_t n) {
  return "copied page " + std::to_string(page) + ", " + characters(n);
}

std::string copied_line_words(int page, std::uint64_t n) {
  return "copied a line of page " + std::to_string(page) + ", " + characters(n);
}

std::string with_thousands(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ascii_only(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[i];
      continue;
    }
    out += '?';
    // The continuation bytes of a UTF-8 character go with its lead byte.
    if (byte >= 0xC0) {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

}  // namespace where
