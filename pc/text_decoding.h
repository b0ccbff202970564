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
    automatic,  // told from the text: see detect_encoding
    converted,  // `name`: one of our own encodings, else through iconv
  };
  Kind kind = Kind::shift_jis;
  std::string name;
};

// "auto", "shift-jis" (or SJIS, Shift_JIS, ...), one of the encodings converted without iconv
// (UTF-8, UTF-16, EUC-JP, ISO-2022-JP, CP932 and their other names), or a name iconv can
// convert from; none for a name neither knows.
std::optional<TextEncoding> parse_text_encoding(std::string_view name);

// How far `auto` looks past the first byte that is not ASCII.
inline constexpr std::size_t k_detection_window = 64 * 1024;
// How long `auto` waits for more of a text that comes slowly (a pipe) before it decides on
// what has come, and how long a read waits before the host is told that it waits.
inline constexpr int k_quiet_ms = 80;

enum class Detected : std::uint8_t {
  none,  // nothing tells yet: ASCII alone, and the text goes on
  shift_jis,
  cp932,  // Shift-JIS with IBM's extensions (髙, 﨑)
  utf8,
  utf16le,
  utf16be,
  euc_jp,
  iso_2022_jp,
};

// What `bytes` hold, `whole` when the text ends with them, `at_start` when they are its first
// bytes (byte-order marks and UTF-16 without one are told only there). ASCII reads the same in
// every encoding told here: the decision is made at the first byte that is not (or at an
// escape sequence of ISO-2022-JP), by what follows it:
// - UTF-8: valid, with at least one Japanese character (kana, kanji, full-width forms);
// - EUC-JP: valid pairs of assigned cells, where they cannot be Shift-JIS, or where a quarter
//   of them are kana (Shift-JIS would read half-width katakana and the last rows' kanji);
// - Shift-JIS otherwise, CP932 when IBM's extensions come; a text valid in none is the one of
//   the three with the fewest faults, Shift-JIS where that is a tie.
// A byte-order mark counts when the bytes after it are valid in its encoding; UTF-16 without
// one when there are NUL bytes, as ASCII and line ends put them at the high bytes, and the text
// in that byte order has line ends or spaces and no control character but tab and page ends.
Detected detect_encoding(std::span<const std::uint8_t> bytes, bool whole, bool at_start = true);
// What the first bytes of a text alone tell: a byte-order mark, or UTF-16 without one.
std::optional<Detected> detect_at_start(std::span<const std::uint8_t> bytes, bool whole);

// Whether `fd` has something to read, or its end or an error, within `ms` milliseconds (0:
// now, -1: however long it takes).
bool readable_within(int fd, int ms);

// Reads until `count` bytes or the end of the file, as DOS does from a disk: the bytes read, or
// -1 when a read failed.
long read_whole(int fd, void* buffer, std::size_t count);

// An open text file in `encoding`. The file descriptor stays the caller's. A text that is not a
// regular file (a pipe, a terminal) may have nothing to read for a while: before each read that
// would wait, `wait` is called (until the file is readable; by default it just waits).
class DecodedText {
 public:
  using Wait = void (*)(int fd);
  DecodedText(int fd, TextEncoding encoding, Wait wait = nullptr);
  ~DecodedText();
  DecodedText(const DecodedText&) = delete;
  DecodedText& operator=(const DecodedText&) = delete;

  // As read_whole, of the Shift-JIS text, but for a text that is not a regular file: what has
  // come is handed out when no more is there to read. A failed read of the file is reported
  // (-1) where it comes in the text. Bytes passed as they are go on being read from the file
  // after that, as from any file; a converted text, or one whose converter could not be made,
  // stays failed.
  long read(void* buffer, std::size_t count);
  // Positions the text at `offset` from its start: only while it passes bytes as they are.
  bool seek(std::uint32_t offset);
  // How many bytes of the file the text handed out so far stands for: exact while bytes pass
  // as they are; for a conversion, the bytes before the converted piece being handed out and
  // the same share of the bytes it came from.
  std::uint64_t source_offset() const;
  // What `auto` found; none before it has decided, and for a named encoding.
  std::optional<Detected> detected() const { return detected_; }

 private:
  enum class State : std::uint8_t { undecided, raw, converting, failed };
  void look();
  void decide(Detected detected);
  bool read_more(std::size_t room, bool wait);
  void convert_more();

  int fd_;
  TextEncoding encoding_;
  Wait wait_;
  bool may_wait_;  // not a regular file: reads may have to wait
  State state_ = State::undecided;
  bool at_start_ = true;  // undecided, and nothing handed out yet
  std::optional<Detected> detected_;
  std::unique_ptr<ShiftJisConverter> converter_;
  std::vector<std::uint8_t> input_;  // read, not yet converted or handed out
  std::vector<std::uint8_t> ready_;  // to hand out, from `next_`
  std::size_t next_ = 0;
  bool input_ended_ = false;  // the file has ended (or failed, when `read_failed_`)
  bool read_failed_ = false;
  std::uint64_t file_read_ = 0;     // bytes read from the file so far
  std::uint64_t piece_start_ = 0;   // of the file, where the bytes `ready_` came from begin
  std::uint64_t piece_length_ = 0;  // how many bytes of the file `ready_` came from
};

}  // namespace pc
