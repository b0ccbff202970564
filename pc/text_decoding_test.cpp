// The text file as the viewer reads it: the encoding named or detected, Shift-JIS passed as it
// is, conversion from files and pipes in pieces of any size.
#include "pc/text_decoding.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

using pc::Detected;
using pc::TextEncoding;

std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(TextEncodingName, NamesAreReadAsIconvReadsThem) {
  struct Case {
    const char* name;
    std::optional<TextEncoding::Kind> kind;
  };
  const Case cases[] = {
      {"auto", TextEncoding::Kind::automatic},      {"AUTO", TextEncoding::Kind::automatic},
      {"shift-jis", TextEncoding::Kind::shift_jis}, {"Shift_JIS", TextEncoding::Kind::shift_jis},
      {"sjis", TextEncoding::Kind::shift_jis},      {"MS_KANJI", TextEncoding::Kind::shift_jis},
      {"utf-8", TextEncoding::Kind::converted},     {"EUC-JP", TextEncoding::Kind::converted},
      {"cp932", TextEncoding::Kind::converted},     {"iso-2022-jp", TextEncoding::Kind::converted},
      {"UTF-16", TextEncoding::Kind::converted},    {"", std::nullopt},
      {"no-such-encoding", std::nullopt},           {"utf-9", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto e = pc::parse_text_encoding(c.name);
    ASSERT_EQ(e.has_value(), c.kind.has_value()) << c.name;
    if (!e) continue;
    EXPECT_EQ(e->kind, *c.kind) << c.name;
    if (e->kind == TextEncoding::Kind::converted) {
      EXPECT_EQ(e->name, c.name);
    }
  }
}

TEST(DetectEncoding, OnlyWhatCannotBeShiftJisSwitches) {
  const std::string hiragana = "\xE3\x81\x82\xE3\x81\x84";      // あい in UTF-8
  const std::string sjis = "\x82\xA0\x82\xA2\x8A\xBF\x8E\x9A";  // あい漢字 in Shift-JIS
  struct Case {
    const char* what;
    std::string prefix;
    bool whole;
    Detected detected;
  };
  const Case cases[] = {
      {"UTF-8 with kana", "abc " + hiragana, true, Detected::utf8},
      {"UTF-8 with kanji", "\xE6\xBC\xA2", true, Detected::utf8},
      {"UTF-8 full-width forms", "\xEF\xBC\xA1", true, Detected::utf8},
      {"UTF-8 cut at the end of the prefix", hiragana + "\xE3\x81", false, Detected::utf8},
      {"UTF-8 cut at the end of the file", hiragana + "\xE3\x81", true, Detected::shift_jis},
      {"UTF-8 with one bad byte", hiragana + "\xFF", false, Detected::shift_jis},
      {"UTF-8 of Latin letters only", "caf\xC3\xA9", true, Detected::shift_jis},
      {"UTF-8 of other three-byte characters", "\xE2\x82\xAC", true, Detected::shift_jis},
      {"ASCII", "plain text\r\n", true, Detected::shift_jis},
      {"empty", "", true, Detected::shift_jis},
      {"Shift-JIS", sjis, true, Detected::shift_jis},
      // Half-width katakana that happen to be valid UTF-8: ﾃｽﾄｶ is C3 BD C4 B6.
      {"half-width katakana", "\xC3\xBD\xC4\xB6\r\n", true, Detected::shift_jis},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "abc",
       true, Detected::utf8},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", true, Detected::utf8},
      // EF BB BF is also a Shift-JIS kanji and a half-width katakana.
      {"UTF-8 mark, then Shift-JIS", "\xEF\xBB\xBF" + sjis, true, Detected::shift_jis},
      {"UTF-16LE mark", std::string("\xFF\xFE\x42\x30", 4), true, Detected::utf16le},
      {"UTF-16BE mark", std::string("\xFE\xFF\x30\x42", 4), true, Detected::utf16be},
      {"UTF-16LE mark, odd end", std::string("\xFF\xFE\x42\x30\x42", 5), true, Detected::shift_jis},
      {"UTF-16LE mark, odd cut", std::string("\xFF\xFE\x42\x30\x42", 5), false, Detected::utf16le},
      {"UTF-16LE mark, lone surrogate", std::string("\xFF\xFE\x00\xD8\x41\x00", 6), true,
       Detected::shift_jis},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::detect_encoding(span_of(c.prefix), c.whole), c.detected) << c.what;
  }
}

// A text to read: a regular file, or a pipe fed by a thread.
class Source {
 public:
  Source(const std::string& bytes, bool pipe) {
    if (!pipe) {
      fd_ = ::memfd_create("text", MFD_CLOEXEC);
      EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::lseek(fd_, 0, SEEK_SET);
      return;
    }
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    fd_ = ends[0];
    writer_ = std::thread([bytes, out = ends[1]] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(out);
    });
  }
  ~Source() {
    ::close(fd_);
    if (writer_.joinable()) writer_.join();
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::thread writer_;
};

// Everything the viewer would read, `piece` bytes per read.
std::string read_all(pc::DecodedText& text, std::size_t piece) {
  std::string all;
  std::string buffer(piece, '\0');
  for (;;) {
    const long n = text.read(buffer.data(), piece);
    if (n < 0) return all + "<failed>";
    all.append(buffer, 0, static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < piece) return all;  // a short read: the end
  }
}

std::string repeated(const std::string& unit, std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += unit;
  return s;
}

TEST(DecodedText, ReadsTheShiftJisOfTheFileInPiecesOfAnySize) {
  const std::string sjis_line = "\x82\xA0\x82\xA2 abc\r\n";
  const std::string utf8_line = "\xE3\x81\x82\xE3\x81\x84 abc\r\n";
  const std::string big_sjis = repeated(sjis_line, 200 * 1024);
  const std::string big_utf8 = repeated(utf8_line, 300 * 1024);
  const std::string geta = "\x81\xAC";
  struct Case {
    const char* what;
    const char* encoding;
    std::string in, out;
  };
  const Case cases[] = {
      {"Shift-JIS, auto", "auto", big_sjis, big_sjis},
      {"Shift-JIS as named", "shift-jis", big_sjis, big_sjis},
      {"binary bytes, auto", "auto", repeated(std::string("\x00\xFF\x80\xFE", 4), 70000),
       repeated(std::string("\x00\xFF\x80\xFE", 4), 70000)},
      {"UTF-8, auto", "auto", big_utf8,
       repeated(sjis_line, big_utf8.size() / utf8_line.size() * sjis_line.size())},
      {"UTF-8 with a mark", "auto", "\xEF\xBB\xBF" + utf8_line, sjis_line},
      {"UTF-16LE, auto", "auto", std::string("\xFF\xFE\x42\x30\x0A\x00", 6), "\x82\xA0\n"},
      {"EUC-JP as named", "EUC-JP", "\xA4\xA2\n", "\x82\xA0\n"},
      {"UTF-8 as named, no kana", "UTF-8", "caf\xC3\xA9", "caf" + geta},
      // Past the prefix auto looks at, a malformed byte is one more geta mark.
      {"malformed after the prefix", "auto", big_utf8 + "\xFF" + utf8_line,
       repeated(sjis_line, (big_utf8.size() / utf8_line.size()) * sjis_line.size()) + geta +
           sjis_line},
      {"empty, auto", "auto", "", ""},
  };
  for (const Case& c : cases) {
    for (const bool pipe : {false, true}) {
      for (const std::size_t piece : {std::size_t{1}, std::size_t{512}, std::size_t{100000}}) {
        if (piece == 1 && c.in.size() > 100000) continue;  // slow, and the same as 512
        SCOPED_TRACE(std::string(c.what) + (pipe ? ", pipe" : ", file") + ", pieces of " +
                     std::to_string(piece));
        Source source(c.in, pipe);
        pc::DecodedText text(source.fd(), *pc::parse_text_encoding(c.encoding));
        const std::string got = read_all(text, piece);
        EXPECT_EQ(got.size(), c.out.size());
        EXPECT_TRUE(got == c.out);
        EXPECT_EQ(text.read(nullptr, 0), 0);
      }
    }
  }
}

TEST(DecodedText, AFailedReadIsReportedAsTheFileWouldReportIt) {
  // /proc/self/mem opens, but reading at offset 0 fails.
  for (const char* encoding : {"auto", "UTF-8"}) {
    const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    pc::DecodedText text(fd, *pc::parse_text_encoding(encoding));
    char buffer[16];
    EXPECT_EQ(text.read(buffer, sizeof buffer), -1) << encoding;
    ::close(fd);
  }
}

// The bytes read before a failure come first, then the failure: a pty's master reads what was
// written to it, then fails (EIO) once the other end is closed.
TEST(DecodedText, BytesBeforeAFailedReadAreGivenFirst) {
  const struct {
    const char* encoding;
    std::string text, decoded;
  } cases[] = {
      {"auto", "\x82\xA0 Shift-JIS, passed as it is", "\x82\xA0 Shift-JIS, passed as it is"},
      {"UTF-8", "\xE3\x81\x82 converted", "\x82\xA0 converted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ASSERT_EQ(::write(slave, c.text.data(), c.text.size()), static_cast<ssize_t>(c.text.size()));
    ::tcdrain(slave);
    ::close(slave);
    pc::DecodedText text(master, *pc::parse_text_encoding(c.encoding));
    char buffer[256];
    EXPECT_EQ(text.read(buffer, sizeof buffer), static_cast<long>(c.decoded.size()));
    EXPECT_EQ(std::string(buffer, c.decoded.size()), c.decoded);
    EXPECT_EQ(text.read(buffer, sizeof buffer), -1);
    ::close(master);
  }
}

TEST(DecodedText, OnlyBytesPassedAsTheyAreCanBePositioned) {
  const std::string sjis =
      "\x82\xA0"
      "0123456789";
  {
    Source source(sjis, false);
    pc::DecodedText text(source.fd(), *pc::parse_text_encoding("auto"));
    char buffer[4];
    EXPECT_EQ(text.read(buffer, 2), 2);
    EXPECT_TRUE(text.seek(8));
    EXPECT_EQ(text.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
  }
  {
    Source source(
        "\xE3\x81\x82"
        "0123",
        false);
    pc::DecodedText text(source.fd(), *pc::parse_text_encoding("auto"));
    char buffer[2];
    EXPECT_EQ(text.read(buffer, 2), 2);
    EXPECT_FALSE(text.seek(0));  // a converted text has no offsets of its own
  }
}

}  // namespace
