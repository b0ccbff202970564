// The text file as the emulated DOS hands it to the viewer: Shift-JIS whatever the file holds.
// Shift-JIS passes as it is; another encoding is converted as the viewer reads, a piece at a
// time, in memory that does not grow with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/shift_jis_conversion.h"

namespace pc {

struct TextEncoding {
  enum class Kind : std::uint8_t {
    shift_jis,  // the bytes as they are
    automatic,  // UTF-8 or UTF-16 where the file shows it, else Shift-JIS
    converted,  // `name`, through iconv
  };
  Kind kind = Kind::shift_jis;
  std::string name;
};

// "auto", "shift-jis" (or SJIS, Shift_JIS, ...: any spelling iconv takes for Shift-JIS), or a
// name iconv can convert from; none for a name iconv does not know.
std::optional<TextEncoding> parse_text_encoding(std::string_view name);

// How much of a file `auto` looks at.
inline constexpr std::size_t k_detection_prefix = 64 * 1024;

enum class Detected : std::uint8_t { shift_jis, utf8, utf16le, utf16be };

// What the first bytes of a file hold; `whole` when the file ends with them. A UTF-8 or UTF-16
// byte-order mark counts when the bytes after it are valid in that encoding; without one, UTF-8
// needs valid UTF-8 with at least one Japanese character (kana, kanji, full-width forms: three
// bytes each). Valid UTF-8 of one- and two-byte sequences alone is Shift-JIS: half-width
// katakana make such text.
Detected detect_encoding(std::span<const std::uint8_t> prefix, bool whole);

// Reads until `count` bytes or the end of the file, as DOS does from a disk: the bytes read, or
// -1 when a read failed.
long read_whole(int fd, void* buffer, std::size_t count);

// An open text file in `encoding`. The file descriptor stays the caller's.
class DecodedText {
 public:
  DecodedText(int fd, TextEncoding encoding);
  ~DecodedText();
  DecodedText(const DecodedText&) = delete;
  DecodedText& operator=(const DecodedText&) = delete;

  // As read_whole, of the Shift-JIS text: a failed read of the file is reported (-1) where it
  // comes in the text. Bytes passed as they are go on being read from the file after that, as
  // from any file; a converted text, or one whose converter could not be made, stays failed.
  long read(void* buffer, std::size_t count);
  // Positions the text at `offset` from its start: only while it passes bytes as they are.
  bool seek(std::uint32_t offset);
  // How many bytes of the file the text handed out so far stands for: exact while bytes pass
  // as they are; for a conversion, the bytes before the converted piece being handed out and
  // the same share of the bytes it came from.
  std::uint64_t source_offset() const;

 private:
  enum class State : std::uint8_t { undecided, raw, converting, failed };
  void decide();
  void convert_more();

  int fd_;
  TextEncoding encoding_;
  State state_ = State::undecided;
  std::unique_ptr<ShiftJisConverter> converter_;
  std::vector<std::uint8_t> input_;  // read, not yet converted; the prefix `auto` looked at
  std::vector<std::uint8_t> ready_;  // to hand out, from `next_`
  std::size_t next_ = 0;
  bool input_ended_ = false;        // the file has ended (or failed, when `read_failed_`)
  std::uint64_t file_read_ = 0;     // bytes read from the file so far
  std::uint64_t piece_start_ = 0;   // of the file, where the bytes `ready_` came from begin
  std::uint64_t piece_length_ = 0;  // how many bytes of the file `ready_` came from
  bool read_failed_ = false;
};

}  // namespace pc
