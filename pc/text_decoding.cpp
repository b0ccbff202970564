#include "pc/text_decoding.h"

#include <iconv.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace pc {
namespace {

// What a conversion reads from the file at a time.
constexpr std::size_t k_chunk = 64 * 1024;
constexpr std::uint8_t k_escape = 0x1B;

std::string normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

bool within(std::uint8_t b, std::uint8_t low, std::uint8_t high) {
  return b >= low && b <= high;
}

bool is_japanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) ||  // CJK punctuation, hiragana, katakana
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||  // kanji
         (c >= 0xF900 && c <= 0xFAFF) ||                                  // compatibility kanji
         (c >= 0xFF00 && c <= 0xFFEF);  // full-width forms, half-width katakana
}

// One reading of the bytes as an encoding.
struct Reading {
  int faults = 0;         // malformed sequences, cells without a character
  int pairs = 0;          // double-byte characters (EUC-JP and Shift-JIS)
  int kana = 0;           // EUC-JP pairs of rows 4 and 5, hiragana and katakana
  bool japanese = false;  // UTF-8: a character is_japanese() holds
  bool ibm = false;       // Shift-JIS: a code of IBM's extensions
};

Reading read_utf8(std::span<const std::uint8_t> s, bool whole) {
  Reading r;
  for (std::size_t i = 0; i < s.size();) {
    const std::uint8_t b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (within(b, 0xC2, 0xDF)) {
      length = 2;
    } else if (within(b, 0xE0, 0xEF)) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (within(b, 0xF0, 0xF4)) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    std::uint32_t c = b & (0x7Fu >> length);
    std::size_t k = 1;
    for (; length > 0 && k < length && i + k < s.size(); ++k) {
      if (!within(s[i + k], k == 1 ? low : 0x80, k == 1 ? high : 0xBF)) break;
      c = c << 6 | (s[i + k] & 0x3Fu);
    }
    if (length > 0 && k == length) {
      r.japanese = r.japanese || is_japanese(c);
      i += length;
    } else if (length > 0 && i + k == s.size()) {  // cut off by the end of what is here
      r.faults += whole;
      break;
    } else {
      ++r.faults;
      ++i;
    }
  }
  return r;
}

Reading read_euc_jp(std::span<const std::uint8_t> s, bool whole) {
  Reading r;
  for (std::size_t i = 0; i < s.size();) {
    const std::uint8_t b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    const bool kana_byte = b == 0x8E, supplementary = b == 0x8F;
    const std::size_t length = supplementary ? 3 : 2;
    if (!kana_byte && !supplementary && !within(b, 0xA1, 0xFE)) {
      ++r.faults;
      ++i;
      continue;
    }
    if (i + length > s.size()) {
      r.faults += whole;
      break;
    }
    bool valid = true;
    for (std::size_t k = 1; k < length; ++k)
      valid = valid && within(s[i + k], 0xA1, kana_byte ? 0xDF : 0xFE);
    if (!valid ||
        (!kana_byte && !supplementary && shift_jis_of_cell(b - 0xA0, s[i + 1] - 0xA0) == k_geta)) {
      ++r.faults;
      ++i;
      continue;
    }
    ++r.pairs;
    r.kana += b == 0xA4 || b == 0xA5;
    i += length;
  }
  return r;
}

Reading read_shift_jis(std::span<const std::uint8_t> s, bool whole) {
  Reading r;
  for (std::size_t i = 0; i < s.size();) {
    const std::uint8_t b = s[i];
    if (b < 0x80 || within(b, 0xA1, 0xDF)) {
      ++i;
      continue;
    }
    if (!within(b, 0x81, 0x9F) && !within(b, 0xE0, 0xFC)) {
      ++r.faults;
      ++i;
      continue;
    }
    if (i + 1 == s.size()) {
      r.faults += whole;
      break;
    }
    const std::uint8_t trail = s[i + 1];
    if (!within(trail, 0x40, 0xFC) || trail == 0x7F) {
      ++r.faults;
      ++i;
      continue;
    }
    ++r.pairs;
    r.ibm = r.ibm || b == 0xED || b == 0xEE || within(b, 0xFA, 0xFC);
    i += 2;
  }
  return r;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> mark) {
  return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// Whether `bytes` are valid UTF-16 in that byte order; `as_text`: also what a text would hold,
// no control character but tab, line and page ends and 0x1A, and a line end or a space.
bool valid_utf16(std::span<const std::uint8_t> bytes, bool little_endian, bool whole,
                 bool as_text) {
  if (whole && bytes.size() % 2 != 0) return false;
  bool spaced = false;
  auto unit = [&](std::size_t i) {
    return static_cast<unsigned>(little_endian ? bytes[i] | bytes[i + 1] << 8
                                               : bytes[i] << 8 | bytes[i + 1]);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return !whole;
      if (unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF) return false;
      i += 2;
      continue;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (as_text && u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1A)
      return false;
    spaced = spaced || u == '\n' || u == '\r' || u == ' ' || u == 0x3000;
  }
  return spaced || !as_text;
}

// UTF-16 without a byte-order mark: NUL bytes, as the high bytes of ASCII and line ends put
// them, and text in that byte order. The order with more NUL high bytes is tried first; U+3000
// and some kanji have a NUL low byte.
std::optional<Detected> unmarked_utf16(std::span<const std::uint8_t> bytes, bool whole) {
  std::size_t zeros[2] = {0, 0};
  for (std::size_t i = 0; i < bytes.size(); ++i) zeros[i % 2] += bytes[i] == 0;
  const bool le_first = zeros[1] >= zeros[0];
  for (const bool little_endian : {le_first, !le_first}) {
    if (zeros[little_endian ? 1 : 0] == 0) continue;
    if (valid_utf16(bytes, little_endian, whole, true))
      return little_endian ? Detected::utf16le : Detected::utf16be;
  }
  return std::nullopt;
}

// The decision at the first byte past ASCII, `s` starting with it.
Detected detect_past_ascii(std::span<const std::uint8_t> s, bool whole) {
  const Reading utf8 = read_utf8(s, whole);
  if (utf8.faults == 0 && utf8.japanese) return Detected::utf8;
  const Reading euc = read_euc_jp(s, whole);
  const Reading sjis = read_shift_jis(s, whole);
  // IBM's extensions make a text CP932 only where it is valid Shift-JIS otherwise: bytes that
  // are no text in any reading (a binary file, noise) pass to the viewer as they are.
  const Detected shift_jis = sjis.ibm && sjis.faults == 0 ? Detected::cp932 : Detected::shift_jis;
  // Most EUC-JP is valid Shift-JIS too (half-width katakana and kanji of the last rows), so
  // Shift-JIS is kept unless it fails or the EUC-JP reading is a text's: a quarter of its
  // characters kana, as Japanese prose has (short texts of kanji alone stay Shift-JIS).
  const bool euc_text = euc.pairs > 0 && euc.kana > 0 && 4 * euc.kana >= euc.pairs;
  if (euc.faults == 0 && euc.pairs > 0 && (sjis.faults > 0 || euc_text)) return Detected::euc_jp;
  if (sjis.faults == 0) return shift_jis;
  if (utf8.japanese && utf8.faults < std::min(sjis.faults, euc.faults)) return Detected::utf8;
  if (euc.pairs > 0 && euc.faults < sjis.faults) return Detected::euc_jp;
  return shift_jis;
}

// An escape sequence by which ISO-2022-JP chooses a double-byte set or the half-width katakana.
bool iso_2022_jp_designation(std::span<const std::uint8_t> s) {
  for (std::initializer_list<std::uint8_t> d :
       {std::initializer_list<std::uint8_t>{k_escape, '$', 'B'},
        {k_escape, '$', '@'},
        {k_escape, '(', 'I'},
        {k_escape, '$', '(', 'D'},
        {k_escape, '$', '(', 'O'},
        {k_escape, '$', '(', 'Q'}}) {
    if (starts_with(s, d)) return true;
  }
  return false;
}

bool is_regular(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<TextEncoding> parse_text_encoding(std::string_view name) {
  const std::string key = normalised(name);
  if (key == "AUTO") return TextEncoding{TextEncoding::Kind::automatic, {}};
  for (const char* alias : {"SHIFTJIS", "SJIS", "MSKANJI", "CSSHIFTJIS"}) {
    if (key == alias) return TextEncoding{TextEncoding::Kind::shift_jis, {}};
  }
  if (own_encoding(name)) return TextEncoding{TextEncoding::Kind::converted, std::string(name)};
  if (name.empty()) return std::nullopt;  // iconv would take "" for the locale's encoding
  const std::string iconv_name(name);
  const iconv_t cd = iconv_open("WCHAR_T", iconv_name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  iconv_close(cd);
  return TextEncoding{TextEncoding::Kind::converted, iconv_name};
}

std::optional<Detected> detect_at_start(std::span<const std::uint8_t> bytes, bool whole) {
  // A byte-order mark, and the rest valid in its encoding.
  if (starts_with(bytes, {0xEF, 0xBB, 0xBF}) && read_utf8(bytes.subspan(3), whole).faults == 0)
    return Detected::utf8;
  if (starts_with(bytes, {0xFF, 0xFE}) && valid_utf16(bytes.subspan(2), true, whole, false))
    return Detected::utf16le;
  if (starts_with(bytes, {0xFE, 0xFF}) && valid_utf16(bytes.subspan(2), false, whole, false))
    return Detected::utf16be;
  return unmarked_utf16(bytes, whole);
}

Detected detect_encoding(std::span<const std::uint8_t> bytes, bool whole, bool at_start) {
  if (at_start) {
    if (const auto marked = detect_at_start(bytes, whole)) return *marked;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] >= 0x80) return detect_past_ascii(bytes.subspan(i), whole);
    if (bytes[i] == k_escape && iso_2022_jp_designation(bytes.subspan(i)))
      return Detected::iso_2022_jp;
  }
  return whole ? Detected::shift_jis : Detected::none;
}

bool readable_within(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  int n = 0;
  do n = ::poll(&p, 1, ms);
  while (n < 0 && errno == EINTR);
  return n != 0;  // an error of poll itself is for the read to report
}

long read_whole(int fd, void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

DecodedText::DecodedText(int fd, TextEncoding encoding, Wait wait)
    : fd_(fd), encoding_(std::move(encoding)), wait_(wait), may_wait_(!is_regular(fd)) {
  if (encoding_.kind == TextEncoding::Kind::shift_jis) {
    state_ = State::raw;
  } else if (encoding_.kind == TextEncoding::Kind::converted) {
    std::string error;
    converter_ = ShiftJisConverter::open(encoding_.name, error);
    state_ = converter_ ? State::converting : State::failed;
  }
}

DecodedText::~DecodedText() = default;

// Reads once into `input_`, up to `room` bytes: waiting as long as it takes when `wait`, else
// only for what comes within a moment. False when nothing came (the end, a failure or quiet).
bool DecodedText::read_more(std::size_t room, bool wait) {
  if (input_ended_) return false;
  if (may_wait_) {
    if (wait) {
      if (wait_) wait_(fd_);
    } else if (!readable_within(fd_, k_quiet_ms)) {
      return false;
    }
  }
  const std::size_t kept = input_.size();
  input_.resize(kept + room);
  ssize_t n = 0;
  do n = ::read(fd_, input_.data() + kept, room);
  while (n < 0 && errno == EINTR);
  input_.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  file_read_ += static_cast<std::uint64_t>(std::max<ssize_t>(n, 0));
  if (n <= 0) {
    input_ended_ = true;
    read_failed_ = n < 0;
  }
  return n > 0;
}

// Undecided: reads on to the first byte past ASCII and the window after it (or what comes of it
// before the text goes quiet), then decides; ASCII before it is handed out as it is.
void DecodedText::look() {
  if (input_.empty()) read_more(k_chunk, true);
  while (input_.size() < k_detection_window &&
         read_more(k_detection_window - input_.size(), false)) {
  }
  const bool whole = input_ended_ && !read_failed_;
  if (at_start_) {
    at_start_ = false;
    if (const auto marked = detect_at_start(input_, whole)) return decide(*marked);
  }
  auto hand_out = [&](std::size_t n) {
    ready_.assign(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
    next_ = 0;
    if (input_.empty() && input_ended_) decide(Detected::shift_jis);
  };
  std::size_t first = 0;  // where a decision can be made: past ASCII, or at an escape
  while (first < input_.size() && input_[first] < 0x80 && input_[first] != k_escape) ++first;
  if (first > 0) return hand_out(first);  // the window is looked at from `first` next time
  const Detected found = detect_encoding(input_, whole, false);
  if (found != Detected::none) return decide(found);
  // Nothing tells in the window: escapes that chose nothing among ASCII. An escape sequence
  // that the window cuts off waits for its rest.
  std::size_t pass = input_.size();
  if (!input_ended_) {
    const std::size_t tail = std::min<std::size_t>(3, input_.size());
    const auto last_escape =
        std::find(input_.end() - static_cast<std::ptrdiff_t>(tail), input_.end(), k_escape);
    pass = static_cast<std::size_t>(last_escape - input_.begin());
    if (pass == 0) {  // an escape alone, so far
      read_more(k_chunk, true);
      return;
    }
  }
  hand_out(pass);
}

void DecodedText::decide(Detected detected) {
  detected_ = detected;
  std::optional<OwnEncoding> own;
  switch (detected) {
    case Detected::none:
    case Detected::shift_jis:
      break;
    case Detected::cp932:
      own = OwnEncoding::cp932;
      break;
    case Detected::utf8:
      own = OwnEncoding::utf8;
      break;
    case Detected::utf16le:
      own = OwnEncoding::utf16le;
      break;
    case Detected::utf16be:
      own = OwnEncoding::utf16be;
      break;
    case Detected::euc_jp:
      own = OwnEncoding::euc_jp;
      break;
    case Detected::iso_2022_jp:
      own = OwnEncoding::iso_2022_jp;
      break;
  }
  if (!own) {
    state_ = State::raw;
    ready_.insert(ready_.end(), input_.begin(), input_.end());
    input_.clear();
    return;
  }
  converter_ = ShiftJisConverter::open(*own);
  state_ = State::converting;
}

void DecodedText::convert_more() {
  ready_.clear();
  next_ = 0;
  piece_start_ = file_read_ - input_.size();
  for (;;) {
    const std::size_t used = converter_->convert(input_, input_ended_, ready_);
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(used));
    piece_length_ = file_read_ - input_.size() - piece_start_;
    if (!ready_.empty() || input_ended_) return;
    // All used up, or the start of a character that the next bytes complete.
    read_more(k_chunk, true);
  }
}

long DecodedText::read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (next_ < ready_.size()) {
      const std::size_t n = std::min(count - done, ready_.size() - next_);
      std::memcpy(out + done, ready_.data() + next_, n);
      next_ += n;
      done += n;
      continue;
    }
    // A pipe that has nothing more now: what came is handed out (the viewer shows it), and the
    // next read waits.
    const bool nothing_now = done > 0 && may_wait_ && !input_ended_ && !readable_within(fd_, 0);
    if (nothing_now && (state_ == State::raw || input_.empty())) return static_cast<long>(done);
    switch (state_) {
      case State::undecided:
        if (read_failed_ && input_.empty()) {
          decide(Detected::shift_jis);
          break;
        }
        look();
        break;
      // A failed read is reported where it comes in the text: the bytes before it are given
      // first, the failure by the next call.
      case State::raw: {
        if (read_failed_) {  // while auto looked: reported once, in its place
          if (done > 0) return static_cast<long>(done);
          read_failed_ = false;
          input_ended_ = false;
          return -1;
        }
        if (input_ended_) return static_cast<long>(done);
        if (may_wait_ && wait_) wait_(fd_);
        ssize_t n = 0;
        do n = ::read(fd_, out + done, count - done);
        while (n < 0 && errno == EINTR);
        if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
        if (n == 0) return static_cast<long>(done);
        file_read_ += static_cast<std::uint64_t>(n);
        done += static_cast<std::size_t>(n);
        break;
      }
      case State::converting:
        if (input_ended_ && input_.empty()) {
          if (!read_failed_ || done > 0) return static_cast<long>(done);
          state_ = State::failed;
          return -1;
        }
        if (nothing_now) {  // what is held, converted; the rest of a character waits
          ready_.clear();
          next_ = 0;
          piece_start_ = file_read_ - input_.size();
          const std::size_t used = converter_->convert(input_, false, ready_);
          input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(used));
          piece_length_ = file_read_ - input_.size() - piece_start_;
          if (ready_.empty()) return static_cast<long>(done);
          break;
        }
        convert_more();
        break;
      case State::failed:
        return -1;
    }
  }
  return static_cast<long>(done);
}

bool DecodedText::seek(std::uint32_t offset) {
  if (state_ != State::undecided && state_ != State::raw) return false;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(-1)) return false;
  ready_.clear();
  input_.clear();
  next_ = 0;
  read_failed_ = input_ended_ = false;
  file_read_ = offset;
  return true;
}

std::uint64_t DecodedText::source_offset() const {
  if (state_ != State::converting) return file_read_ - input_.size() - (ready_.size() - next_);
  if (ready_.empty()) return piece_start_ + piece_length_;
  return piece_start_ + piece_length_ * next_ / ready_.size();
}

}  // namespace pc
