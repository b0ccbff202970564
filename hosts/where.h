// The words that tell a reader where they are in the text, and what the reading keys did, for
// the row below the page and the window title of the terminal and window hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace where {

// Where the page shown stands in the text.
struct Place {
  std::string file;   // as named on the command line; "-" for standard input
  int page = 1;       // the page shown, from 1
  int last_page = 0;  // the page with the end of the text, once it has been read; else 0
  // Bytes of the file read up to the end of the page shown, and the file's size (none for
  // standard input, or where it is not known).
  std::uint64_t bytes_read = 0;
  std::optional<std::uint64_t> size;
};

// Whether the words may hold any character (UTF-8) or only printable ASCII, as a terminal's
// title in a locale without UTF-8 needs.
enum class Letters : std::uint8_t { utf8, ascii };

// "neko.txt  page 3 of 12  25%": the file name (quoted, so that no byte of it acts on a
// terminal), the page, "of M" once the end has been read, and the share of the file's bytes
// read, rounded down (no share for standard input).
std::string where_words(const Place& place, Letters letters = Letters::utf8);

// The mark on the first page of a file that was read before: "last read: page 312 — '' goes
// there" ("-" for the dash in ASCII).
std::string resume_words(int page, Letters letters = Letters::utf8);

// What `y` copied: "copied page 12, 1,204 characters", or, after a search, "copied a line of
// page 12, 40 characters".
std::string copied_page_words(int page, std::uint64_t characters);
std::string copied_line_words(int page, std::uint64_t characters);

// `n` with a comma between each three digits: "1,204".
std::string with_thousands(std::uint64_t n);

// `text` (UTF-8) with each character that is not printable ASCII as one '?'.
std::string ascii_only(std::string_view text);

}  // namespace where
