#include "pc/text_decoding.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace pc {
namespace {

// What a conversion reads from the file at a time.
constexpr std::size_t k_chunk = 64 * 1024;

std::string normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

bool is_japanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) ||  // CJK punctuation, hiragana, katakana
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||  // kanji
         (c >= 0xF900 && c <= 0xFAFF) ||                                  // compatibility kanji
         (c >= 0xFF00 && c <= 0xFFEF);  // full-width forms, half-width katakana
}

struct Validity {
  bool valid = false;
  bool japanese = false;  // a character is_japanese() holds
};

// Whether `bytes` are well-formed `encoding`, as iconv decodes it; a character cut off by the
// end counts as well-formed unless the file ends there.
Validity validate(std::span<const std::uint8_t> bytes, const char* encoding, bool whole) {
  Validity v;
  const iconv_t cd = iconv_open("WCHAR_T", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) return v;
  char* src = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t left = bytes.size();
  wchar_t chars[1024];
  for (;;) {
    char* dst = reinterpret_cast<char*>(chars);
    std::size_t room = sizeof chars;
    const std::size_t result = iconv(cd, &src, &left, &dst, &room);
    const int error = errno;
    const auto* end = reinterpret_cast<const wchar_t*>(dst);
    v.japanese = v.japanese || std::any_of(static_cast<const wchar_t*>(chars), end, [](wchar_t c) {
                   return is_japanese(static_cast<char32_t>(c));
                 });
    if (result != static_cast<std::size_t>(-1)) {
      v.valid = true;
      break;
    }
    if (error == E2BIG) continue;
    v.valid = error == EINVAL && !whole;
    break;
  }
  iconv_close(cd);
  return v;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> mark) {
  return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

}  // namespace

std::optional<TextEncoding> parse_text_encoding(std::string_view name) {
  const std::string key = normalised(name);
  if (key == "AUTO") return TextEncoding{TextEncoding::Kind::automatic, {}};
  for (const char* alias : {"SHIFTJIS", "SJIS", "MSKANJI", "CSSHIFTJIS"}) {
    if (key == alias) return TextEncoding{TextEncoding::Kind::shift_jis, {}};
  }
  if (name.empty()) return std::nullopt;  // iconv would take "" for the locale's encoding
  const std::string iconv_name(name);
  const iconv_t cd = iconv_open("WCHAR_T", iconv_name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  iconv_close(cd);
  return TextEncoding{TextEncoding::Kind::converted, iconv_name};
}

Detected detect_encoding(std::span<const std::uint8_t> prefix, bool whole) {
  if (starts_with(prefix, {0xEF, 0xBB, 0xBF})) {
    return validate(prefix.subspan(3), "UTF-8", whole).valid ? Detected::utf8 : Detected::shift_jis;
  }
  // 0xFE and 0xFF are no Shift-JIS bytes; still, the rest must be UTF-16 too.
  if (starts_with(prefix, {0xFF, 0xFE})) {
    return validate(prefix.subspan(2), "UTF-16LE", whole).valid ? Detected::utf16le
                                                                : Detected::shift_jis;
  }
  if (starts_with(prefix, {0xFE, 0xFF})) {
    return validate(prefix.subspan(2), "UTF-16BE", whole).valid ? Detected::utf16be
                                                                : Detected::shift_jis;
  }
  const Validity v = validate(prefix, "UTF-8", whole);
  return v.valid && v.japanese ? Detected::utf8 : Detected::shift_jis;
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

DecodedText::DecodedText(int fd, TextEncoding encoding) : fd_(fd), encoding_(std::move(encoding)) {}

DecodedText::~DecodedText() = default;

void DecodedText::decide() {
  std::string name = encoding_.name;
  if (encoding_.kind == TextEncoding::Kind::automatic) {
    // The prefix is read here, not looked at in place: a pipe cannot be read twice.
    input_.resize(k_detection_prefix);
    std::size_t have = 0;
    while (have < input_.size()) {
      const ssize_t n = ::read(fd_, input_.data() + have, input_.size() - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        input_ended_ = true;
        read_failed_ = n < 0;
        break;
      }
      have += static_cast<std::size_t>(n);
      file_read_ += static_cast<std::uint64_t>(n);
    }
    input_.resize(have);
    switch (detect_encoding(input_, input_ended_ && !read_failed_)) {
      case Detected::shift_jis:
        state_ = State::raw;
        ready_.swap(input_);
        return;
      case Detected::utf8:
        name = "UTF-8";
        break;
      case Detected::utf16le:
        name = "UTF-16LE";
        break;
      case Detected::utf16be:
        name = "UTF-16BE";
        break;
    }
  }
  if (encoding_.kind == TextEncoding::Kind::shift_jis) {
    state_ = State::raw;
    return;
  }
  std::string error;
  converter_ = ShiftJisConverter::open(name, error);
  state_ = converter_ ? State::converting : State::failed;
  if (!converter_ && encoding_.kind == TextEncoding::Kind::automatic) {
    state_ = State::raw;  // as if there were no conversion at all
    ready_.swap(input_);
  }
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
    const std::size_t kept = input_.size();
    input_.resize(kept + k_chunk);
    ssize_t n = 0;
    do n = ::read(fd_, input_.data() + kept, k_chunk);
    while (n < 0 && errno == EINTR);
    input_.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    file_read_ += static_cast<std::uint64_t>(std::max<ssize_t>(n, 0));
    if (n <= 0) {
      input_ended_ = true;
      read_failed_ = n < 0;
    }
  }
}

long DecodedText::read(void* buffer, std::size_t count) {
  if (state_ == State::undecided) decide();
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
    switch (state_) {
      // A failed read is reported where it comes in the text: the bytes before it are given
      // first, the failure by the next call.
      case State::raw: {
        if (read_failed_) {  // while the prefix was read: reported once, in its place
          if (done > 0) return static_cast<long>(done);
          read_failed_ = false;
          return -1;
        }
        const long n = read_whole(fd_, out + done, count - done);
        if (n < 0) return done > 0 ? static_cast<long>(done) : -1;
        file_read_ += static_cast<std::uint64_t>(n);
        return static_cast<long>(done) + n;
      }
      case State::converting:
        if (input_ended_ && input_.empty()) {
          if (!read_failed_ || done > 0) return static_cast<long>(done);
          state_ = State::failed;
          return -1;
        }
        convert_more();
        break;
      default:
        return -1;
    }
  }
  return static_cast<long>(done);
}

bool DecodedText::seek(std::uint32_t offset) {
  if (state_ != State::undecided && state_ != State::raw) return false;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(-1)) return false;
  ready_.clear();
  next_ = 0;
  read_failed_ = false;
  file_read_ = offset;
  return true;
}

std::uint64_t DecodedText::source_offset() const {
  const std::uint64_t left = ready_.size() - next_;
  if (state_ != State::converting) return file_read_ - left;
  if (ready_.empty()) return piece_start_ + piece_length_;
  return piece_start_ + piece_length_ * next_ / ready_.size();
}

}  // namespace pc
