// The text file as the viewer reads it: the encoding named or detected, Shift-JIS passed as it
// is, conversion from files and pipes in pieces of any size.
#include "pc/text_decoding.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <pty.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using pc::Detected;
using pc::TextEncoding;

// The span borrows the string's bytes, so the string must outlive the call that takes it. The size
// comes from the string, not from a terminator, which lets UTF-16 cases with NUL bytes through
// whole.
std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Case and separators may vary for the two special kinds, while CP932 counts as a converted
// encoding and not as Shift-JIS passed through. The empty name and unknown ones give no value.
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
    // This must stop the test on a mismatch: the comparisons below dereference both optionals, and
    // c.kind holds a value only if its presence matches that of e.
    ASSERT_EQ(e.has_value(), c.kind.has_value()) << c.name;
    if (!e) continue;
    EXPECT_EQ(e->kind, *c.kind) << c.name;
    // A converted encoding keeps its name exactly as given, capitals included: "EUC-JP" stays
    // "EUC-JP".
    if (e->kind == TextEncoding::Kind::converted) {
      EXPECT_EQ(e->name, c.name);
    }
  }
}

TEST(DetectEncoding, OnlyWhatCannotBeShiftJisSwitches) {
  const std::string hiragana = "\xE3\x81\x82\xE3\x81\x84";      // あい in UTF-8
  const std::string sjis = "\x82\xA0\x82\xA2\x8A\xBF\x8E\x9A";  // あい漢字 in Shift-JIS
  const std::string euc = "\xA4\xA2\xA4\xA4\xB4\xC1\xBB\xFA";   // あい漢字 in EUC-JP
  struct Case {
    const char* what;
    std::string prefix;
    // True when the prefix is the entire text. A character cut at its end is then a fault, while
    // with more to come it is allowed: the kana followed by E3 81 gives Shift-JIS when whole and
    // UTF-8 when not. Plain ASCII likewise settles on Shift-JIS only when whole.
    bool whole;
    Detected detected;
  };
  // Strings with NUL bytes are built with an explicit length, since a bare literal would end at
  // the first NUL. The mark before "abc" is a literal of its own because a, b and c are hex digits
  // and would be taken into the escape \xBF.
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
      {"ASCII, more to come", "plain text\r\n", false, Detected::none},
      {"an escape that chooses nothing", "\x1B[1mbold\r\n", false, Detected::none},
      {"empty", "", true, Detected::shift_jis},
      {"Shift-JIS", sjis, true, Detected::shift_jis},
      {"Shift-JIS with IBM's extensions", sjis + "\xFA\xB1", true, Detected::cp932},
      {"Shift-JIS with row 13 alone", sjis + "\x87\x40", true, Detected::shift_jis},
      {"IBM's extensions amid invalid bytes", sjis + "\xFA\xB1\x80\xFF", true, Detected::shift_jis},
      {"EUC-JP", "x " + euc, true, Detected::euc_jp},
      {"EUC-JP cut at the end of the prefix", euc + "\xA4", false, Detected::euc_jp},
      {"EUC-JP with half-width katakana", "\x8E\xB1\x8E\xB2" + euc, true, Detected::euc_jp},
      {"kanji of the last rows, either", "\xE0\xA1\xEA\xA4", true, Detected::shift_jis},
      // As EUC-JP, kanji; as Shift-JIS, half-width katakana. Kana decide.
      {"half-width katakana or kanji", "\xB1\xB2\xB3\xB4", true, Detected::shift_jis},
      {"EUC-JP kana in half-width bytes", "\xA4\xA2\xB1\xB2", true, Detected::euc_jp},
      {"ISO-2022-JP", "abc \x1B$B$\"$$\x1B(B\r\n", true, Detected::iso_2022_jp},
      {"ISO-2022-JP katakana", "\x1B(I123\x1B(B", true, Detected::iso_2022_jp},
      {"ISO-2022-JP after an escape of a terminal", "\x1B[0m\x1B$@$\"", true,
       Detected::iso_2022_jp},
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
      {"UTF-16LE without a mark", std::string("a\0\x42\x30\n\0", 6), true, Detected::utf16le},
      {"UTF-16BE without a mark", std::string("\0a\x30\x42\0\n", 6), true, Detected::utf16be},
      {"NUL bytes of a binary file", std::string("\0\xFF\x80\xFE\0\xFF\x80\xFE", 8), true,
       Detected::shift_jis},
      // The most faults decide where all three readings fail.
      {"Shift-JIS with a stray byte", sjis + "\xFD" + sjis, true, Detected::shift_jis},
      {"EUC-JP with a stray byte", euc + "\xFF" + euc + euc, true, Detected::euc_jp},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::detect_encoding(span_of(c.prefix), c.whole), c.detected) << c.what;
  }
}

// A text to read: a regular file, or a pipe fed by a thread.
class Source {
 public:
  // A file is complete and rewound when the constructor returns. A pipe is still being filled
  // then, so its reader sees the text arrive in whatever portions the thread has managed to write.
  Source(const std::string& bytes, bool pipe) {
    if (!pipe) {
      fd_ = ::memfd_create("text", MFD_CLOEXEC);
      // The write leaves the file offset at the end of the text. Without the seek that follows,
      // the reader would start there and find nothing.
      EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::lseek(fd_, 0, SEEK_SET);
      return;
    }
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    fd_ = ends[0];
    // A pipe holds a limited amount, so writing a long text here would block before anyone reads.
    // The thread has its own copy of the bytes and owns the write end; closing that end is what
    // lets the reader see the end of the text.
    writer_ = std::thread([bytes, out = ends[1]] {
      std::size_t done = 0;
      // A write to a pipe may take only part of what is offered, so the loop goes on from `done`.
      // An error ends it early, and the text then arrives short, which the comparison with the
      // expected text shows.
      while (done < bytes.size()) {
        const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(out);
    });
  }
  // The read end is closed before the join. In the other order, a writer blocked on a full pipe
  // would wait for a reader that is itself waiting here.
  ~Source() {
    ::close(fd_);
    // For a regular file no thread was started, and join may only be called on a joinable one. A
    // started thread must be joined, as destroying it joinable ends the program.
    if (writer_.joinable()) writer_.join();
  }
  // The descriptor still belongs to the Source, which closes it. The tests declare the Source
  // before the DecodedText, so that it is destroyed after it.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::thread writer_;
};

// Everything the viewer would read, `piece` bytes per read, to the end (a read of nothing): a
// pipe's reads may be short.
std::string read_all(pc::DecodedText& text, std::size_t piece) {
  // `piece` must be above zero: a read of no bytes returns 0, which this loop takes for the end of
  // the text.
  std::string all;
  std::string buffer(piece, '\0');
  for (;;) {
    const long n = text.read(buffer.data(), piece);
    // The failure becomes part of the result, so a text that breaks off with an error differs from
    // the expected one even if all its bytes had arrived.
    if (n < 0) return all + "<failed>";
    if (n == 0) return all;
    all.append(buffer, 0, static_cast<std::size_t>(n));
  }
}

// Adds whole units until the size is reached, so no character is cut and the result may be longer
// than asked: a 51-byte line repeated to 4000 bytes gives 79 copies, 4029 bytes. The unit must not
// be empty, or the loop would not end.
std::string repeated(const std::string& unit, std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += unit;
  return s;
}

TEST(DecodedText, ReadsTheShiftJisOfTheFileInPiecesOfAnySize) {
  // This line takes 10 bytes and its UTF-8 form below takes 12. The 300 KB UTF-8 text is 307200 /
  // 12 = 25600 lines, so the expected output is 25600 * 10 = 256000 bytes.
  const std::string sjis_line = "\x82\xA0\x82\xA2 abc\r\n";
  const std::string utf8_line = "\xE3\x81\x82\xE3\x81\x84 abc\r\n";
  const std::string big_sjis = repeated(sjis_line, 200 * 1024);
  const std::string big_utf8 = repeated(utf8_line, 300 * 1024);
  // The geta mark in Shift-JIS, which the conversion puts where a character has no Shift-JIS form,
  // such as the é of "café", or where a byte is malformed.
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
      // Pieces of one byte split each two-byte character over two reads, so the second half must
      // be kept for the next call. The largest size asks for more than many of these texts hold.
      for (const std::size_t piece : {std::size_t{1}, std::size_t{512}, std::size_t{100000}}) {
        if (piece == 1 && c.in.size() > 100000) continue;  // slow, and the same as 512
        SCOPED_TRACE(std::string(c.what) + (pipe ? ", pipe" : ", file") + ", pieces of " +
                     std::to_string(piece));
        // Reading uses up the source, so each combination gets a new one, and a new decoder with
        // no bytes or decision left from the last.
        Source source(c.in, pipe);
        pc::DecodedText text(source.fd(), *pc::parse_text_encoding(c.encoding));
        const std::string got = read_all(text, piece);
        // The sizes are compared by value, the contents only as true or false: a failure then
        // reports how far the length is off without printing hundreds of kilobytes.
        EXPECT_EQ(got.size(), c.out.size());
        EXPECT_TRUE(got == c.out);
        EXPECT_EQ(text.read(nullptr, 0), 0);
      }
    }
  }
}

// A file that cannot be opened gives an empty string, not an error, so the caller has to check for
// that. Binary mode keeps the bytes as they are stored.
std::string file_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `sjis` written by glibc's iconv in `encoding`.
std::string written_in(const char* encoding, const std::string& sjis) {
  // iconv_open takes the target encoding first and the source second.
  const iconv_t cd = iconv_open(encoding, "SHIFT_JIS");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
  // Room for the growth of the text: a half-width katakana of one byte becomes three in UTF-8, and
  // ISO-2022-JP adds escapes around Japanese runs. The extra 16 bytes leave space for a mark or a
  // closing escape on a very short text.
  std::string out(sjis.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(sjis.data());
  char* out_ptr = out.data();
  std::size_t in_left = sjis.size(), out_left = out.size();
  EXPECT_NE(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<std::size_t>(-1));
  // A call without input writes what is needed to return to the initial state. For ISO-2022-JP
  // text that ends in Japanese, this is the closing escape to ASCII; the stateless encodings add
  // nothing.
  iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
  iconv_close(cd);
  // iconv has lowered out_left by what it wrote, so the difference is the true length and the
  // unused zero bytes are dropped.
  out.resize(out.size() - out_left);
  return out;
}

// Short and long texts of each encoding, ASCII before the Japanese, Japanese first found far
// into the text, and faults: what auto decides, and the Shift-JIS the viewer then reads.
TEST(DecodedText, TellsEachEncodingFromTheText) {
  // The path is relative to the working directory. From any other directory the string is empty,
  // and the assertion below stops the test before `repeated` could loop on an empty unit.
  const std::string sample = file_text("samples/neko.sjis.txt");
  ASSERT_FALSE(sample.empty());
  const std::string ascii = repeated("Plain ASCII before any Japanese, line after line.\r\n", 4000);
  const std::string short_text = "\x8C\x8C\x94\x79\x82\xCD\x94\x4C\x82\xC5\x82\xA0\x82\xE9";
  const std::string long_text = repeated(sample, 100 * 1024);
  // `ascii` is 4029 bytes, and 21 copies are needed to pass 80 KB, so the first Japanese character
  // stands at byte 84609.
  const std::string late = repeated(ascii, 80 * 1024) + sample;  // Japanese past 64 KB
  const std::string mixed = ascii + sample;
  const std::string geta = "\x81\xAC";
  // The cut is made by bytes, at 50000. It must fall between two characters of the sample, or
  // iconv meets an incomplete one at the end and the check in written_in fails.
  const std::string half = long_text.substr(0, 50000);
  struct Case {
    const char* what;
    std::string in;    // the file
    std::string sjis;  // what the viewer reads
    Detected detected;
  };
  // Builds a case whose file is the converted text and whose expected output is the original. The
  // label and the detected encoding are placeholders until `with` fills them in on its copy.
  auto in = [](const char* encoding, const std::string& sjis) {
    return Case{"", written_in(encoding, sjis), sjis, Detected::none};
  };
  auto with = [](Case c, const char* what, Detected detected) {
    c.what = what;
    c.detected = detected;
    return c;
  };
  // The cases past 64 KB check that a long run of ASCII does not settle the matter as Shift-JIS
  // too early. "UTF-16" makes glibc write a mark in the machine's byte order, here little-endian;
  // the expected text has no trace of that mark.
  const Case cases[] = {
      {"Shift-JIS, short", short_text, short_text, Detected::shift_jis},
      {"Shift-JIS, long", long_text, long_text, Detected::shift_jis},
      {"Shift-JIS after ASCII", mixed, mixed, Detected::shift_jis},
      {"Shift-JIS past 64 KB", late, late, Detected::shift_jis},
      // Row 13 passes; IBM's ㈱ is CP932's row-13 one.
      {"CP932, short", short_text + "\x87\x40\xFA\x58", short_text + "\x87\x40\x87\x8A",
       Detected::cp932},
      with(in("UTF-8", short_text), "UTF-8, short", Detected::utf8),
      with(in("UTF-8", long_text), "UTF-8, long", Detected::utf8),
      with(in("UTF-8", mixed), "UTF-8 after ASCII", Detected::utf8),
      with(in("UTF-8", late), "UTF-8 past 64 KB", Detected::utf8),
      {"UTF-8 with a stray byte", written_in("UTF-8", half) + "\xFF" + written_in("UTF-8", half),
       half + geta + half, Detected::utf8},
      with(in("EUC-JP", short_text), "EUC-JP, short", Detected::euc_jp),
      with(in("EUC-JP", long_text), "EUC-JP, long", Detected::euc_jp),
      with(in("EUC-JP", late), "EUC-JP past 64 KB", Detected::euc_jp),
      {"EUC-JP with a stray byte", written_in("EUC-JP", half) + "\xFF" + written_in("EUC-JP", half),
       half + geta + half, Detected::euc_jp},
      with(in("ISO-2022-JP", short_text), "ISO-2022-JP, short", Detected::iso_2022_jp),
      with(in("ISO-2022-JP", long_text), "ISO-2022-JP, long", Detected::iso_2022_jp),
      with(in("ISO-2022-JP", late), "ISO-2022-JP past 64 KB", Detected::iso_2022_jp),
      with(in("UTF-16", short_text), "UTF-16 with a mark, short", Detected::utf16le),
      with(in("UTF-16BE", long_text), "UTF-16BE without a mark, long", Detected::utf16be),
      with(in("UTF-16LE", mixed), "UTF-16LE without a mark, after ASCII", Detected::utf16le),
  };
  for (const Case& c : cases) {
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pipe ? ", pipe" : ", file"));
      Source source(c.in, pipe);
      pc::DecodedText text(source.fd(), *pc::parse_text_encoding("auto"));
      const std::string got = read_all(text, 4096);
      EXPECT_EQ(text.detected(), c.detected);
      EXPECT_EQ(got.size(), c.sjis.size());
      EXPECT_TRUE(got == c.sjis);
    }
  }
}

// A text whose writer pauses: auto decides on what came before the pause, and reads wait for the
// rest, telling whoever waits (the host) only once nothing has come for a moment.
TEST(DecodedText, DecidesOnWhatHasComeWhenThePipeGoesQuiet) {
  const std::string first = "abc \xE3\x81\x82\r\n", rest = "\xE3\x81\x84";
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Nine bytes fit in the pipe without a reader, so this test needs no thread. The write end stays
  // open, which makes the pipe quiet and not ended.
  ASSERT_EQ(::write(ends[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // The callback below captures nothing, so what it shares with the test is static. The values are
  // assigned again after the declarations, because static initialisers would not run a second time
  // if the test is repeated in one process.
  static int waits = 0;
  static int writer = -1;
  static std::string later;
  waits = 0;
  writer = ends[1];
  later = rest;
  // The first wait is where a host would show the page: the rest comes then, and the end.
  pc::DecodedText text(ends[0], *pc::parse_text_encoding("auto"), [](int fd) {
    // Only a wait on an empty pipe counts. A call made while bytes are ready returns before
    // `waits` is touched.
    if (pc::readable_within(fd, 0)) return;  // as the emulated DOS: nothing to wait for
    if (waits++ == 0) {
      EXPECT_EQ(::write(writer, later.data(), later.size()), static_cast<ssize_t>(later.size()));
      ::close(writer);
    }
  });
  char buffer[64];
  // The nine bytes of the first part become eight in Shift-JIS, as the three-byte kana shrinks to
  // two. Asking for exactly eight needs nothing from the part that has not been written yet.
  EXPECT_EQ(text.read(buffer, 8), 8);
  EXPECT_EQ(std::string(buffer, 8), "abc \x82\xA0\r\n");
  EXPECT_EQ(text.detected(), Detected::utf8);
  EXPECT_EQ(waits, 0);  // decided without the end of the text
  // Nothing converted is left, so this read has to wait. The callback writes the last three bytes
  // and closes the pipe, and they come out as one two-byte kana.
  EXPECT_EQ(text.read(buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "\x82\xA2");
  EXPECT_EQ(waits, 1);
  ::close(ends[0]);
}

TEST(DecodedText, AFailedReadIsReportedAsTheFileWouldReportIt) {
  // /proc/self/mem opens, but reading at offset 0 fails.
  for (const char* encoding : {"auto", "UTF-8"}) {
    const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    pc::DecodedText text(fd, *pc::parse_text_encoding(encoding));
    char buffer[16];
    // The failure must not pass for an empty text, which would give 0. Both ways of reading are
    // tried, with the encoding still to be detected and with it named.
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
    // Raw mode turns off the terminal's output processing, so that the master receives the bytes
    // just as they were written to the other end.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ASSERT_EQ(::write(slave, c.text.data(), c.text.size()), static_cast<ssize_t>(c.text.size()));
    ::tcdrain(slave);
    ::close(slave);
    pc::DecodedText text(master, *pc::parse_text_encoding(c.encoding));
    char buffer[256];
    // The error may be met while the decoder is still gathering input, yet the call returns the
    // bytes it has: 13 bytes of UTF-8 give 12 of Shift-JIS. The next call reports the failure, and
    // not an end of text.
    EXPECT_EQ(text.read(buffer, sizeof buffer), static_cast<long>(c.decoded.size()));
    EXPECT_EQ(std::string(buffer, c.decoded.size()), c.decoded);
    EXPECT_EQ(text.read(buffer, sizeof buffer), -1);
    ::close(master);
  }
}

TEST(DecodedText, OnlyBytesPassedAsTheyAreCanBePositioned) {
  // The kana and the digits are separate literals because digits after \xA0 would be read as part
  // of the escape. The kana takes offsets 0 and 1, so digit d stands at offset 2 + d.
  const std::string sjis =
      "\x82\xA0"
      "0123456789";
  {
    Source source(sjis, false);
    pc::DecodedText text(source.fd(), *pc::parse_text_encoding("auto"));
    char buffer[4];
    EXPECT_EQ(text.read(buffer, 2), 2);
    // Detection may have read far beyond the two bytes given out. The seek has to count from the
    // start of the file and drop what was read ahead: offset 8 is the digit 6.
    EXPECT_TRUE(text.seek(8));
    EXPECT_EQ(text.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
  }
  {
    // The hiragana makes auto choose UTF-8, so this text is converted although it comes from a
    // regular file that could itself be positioned.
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
