// The text file in other encodings, from standard input, and the font files found on the data
// path, end to end through volmi-shot: pages compared pixel for pixel with those of the
// Shift-JIS text they stand for.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/process_runner.h"
#include "testing/shot_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// What a run showed: every page, the streams and the status.
struct Shown {
  int status = -1;
  std::string out, err;
  std::vector<Page> pages;  // 001.png, 002.png, ..., then last.png
};

// Forty spaces turn the pages, more than the texts here need, and x then leaves the viewer. Were
// there too few keys, the run would end with status 3 instead of the viewer's 1.
std::string keys() {
  std::string k;
  for (int i = 0; i < 40; ++i) k += "space,";
  return k + "x";
}

// Numbered pages are read until the first one missing, so the order of the vector is the order of
// the waits. last.png repeats the final page as a rule, so a run with 12 waits gives 13 entries.
std::vector<Page> pages_in(const fs::path& dir) {
  std::vector<Page> pages;
  for (int i = 1;; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", i);
    auto page = read_page(dir / name);
    if (!page) break;
    pages.push_back(std::move(*page));
  }
  if (auto last = read_page(dir / "last.png")) pages.push_back(std::move(*last));
  return pages;
}

// volmi-shot `shot_args` -- `viewer_args` in `cwd`, through `sh -c` when `shell_input` is given
// (it is what comes before the | of a pipe into volmi-shot).
Shown show(const fs::path& cwd, std::vector<std::string> shot_args,
           const std::vector<std::string>& viewer_args, const std::string& shell_input = "",
           const std::vector<std::pair<std::string, std::string>>& env = {}) {
  // Every run gets a directory of its own, so a page left by one run cannot be counted in another.
  static int runs = 0;
  const fs::path out = cwd / ("pages-" + std::to_string(++runs));
  std::vector<std::string> args{program_path("hosts/shot/volmi-shot"), "--out", out.string(),
                                "--keys", keys()};
  args.insert(args.end(), shot_args.begin(), shot_args.end());
  args.emplace_back("--");
  args.insert(args.end(), viewer_args.begin(), viewer_args.end());
  if (!shell_input.empty()) {
    // The status of a pipeline is that of its last command, so the shell reports volmi-shot's.
    // Single quotes keep each argument whole, which means no argument may contain one.
    std::string command = shell_input + " | exec";
    for (const std::string& a : args) command += " '" + a + "'";
    args = {"/bin/sh", "-c", command};
  }
  ProcessOptions options;
  options.cwd = cwd;
  options.env = env;
  const ProcessResult r = run_process(args, options);
  // The pages are read into memory here, before the directory is removed.
  Shown result{r.status, r.out, r.err, pages_in(out)};
  fs::remove_all(out);
  return result;
}

// The same pages, streams and status; an empty string when they are.
std::string difference(const Shown& a, const Shown& b) {
  // The first difference found is the one named. Returning text rather than a bool puts the reason
  // into the failure message when the result is compared with an empty string.
  if (a.status != b.status)
    return "status " + std::to_string(a.status) + " " + std::to_string(b.status);
  if (a.out != b.out) return "standard output";
  if (a.err != b.err) return "standard error: " + a.err + " / " + b.err;
  if (a.pages.size() != b.pages.size()) return std::to_string(a.pages.size()) + " pages";
  for (std::size_t i = 0; i < a.pages.size(); ++i)
    if (!(a.pages[i] == b.pages[i])) return "page " + std::to_string(i + 1);
  return "";
}

// `text` converted by iconv(3) from `from` to `to`; empty when iconv cannot.
std::string iconv_copy(const std::string& text, const char* from, const char* to) {
  // iconv_open takes the target encoding first, and marks failure with -1 cast to its handle type,
  // not with null.
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // Four bytes for each input byte leave room for growth, as when a one-byte katakana becomes
  // three bytes of UTF-8; the 16 are for short texts. If the room ran out, iconv would fail and
  // the result would be empty, not cut short.
  std::string out(text.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  // The second call, without input, writes what a stateful encoding needs to finish: ISO-2022-JP
  // has to switch back to ASCII at the end.
  const bool ok =
      iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1) &&
      iconv(cd, nullptr, nullptr, &out_ptr, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return {};
  // out_left is the unused room, so taking it off leaves just the bytes written.
  out.resize(out.size() - out_left);
  return out;
}

// Every character of JIS X 0208, 30 to a line, after a line of ASCII and, when `kana`, one of
// the half-width katakana; then the end of the text, and bytes after it that never show.
std::string shift_jis_text(bool kana) {
  std::string text = "ASCII:";
  for (char c = ' '; c < 0x7F; ++c) text += c;
  // One line holds a tab, a lone CR and a lone LF, so that control characters are compared as well
  // as glyphs.
  text += "\r\ntab\tcr\rlf\n";
  if (kana) {
    // The counter is an int because 0xA1 to 0xDF do not fit a signed char; they are 63 characters
    // of one byte each.
    for (int c = 0xA1; c <= 0xDF; ++c) text += static_cast<char>(c);
    text += "\r\n";
  }
  // This converter only answers whether a byte pair is a character; the UTF-8 it produces is
  // thrown away.
  const iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
  int on_line = 0;
  // Lead bytes come in two ranges, 0x81 to 0x9F and 0xE0 up. The gap between them holds the
  // one-byte katakana, hence the jump from 0x9F to 0xE0.
  for (int lead = 0x81; lead <= 0xEF; lead = lead == 0x9F ? 0xE0 : lead + 1) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      // Buffers and pointers are set up anew for each pair because iconv moves the pointers and
      // lowers the counts.
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)}, out[8];
      char* in_ptr = in;
      char* out_ptr = out;
      std::size_t in_left = 2, out_left = sizeof out;
      if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
        continue;  // no character there
      text.append(in, 2);
      // Thirty double-width characters take 60 columns, so no line wraps on an 80-column screen.
      if (++on_line == 30) {
        text += "\r\n";
        on_line = 0;
      }
    }
  }
  iconv_close(cd);
  // 0x1A is the DOS end-of-file character. The space after it also ends the hex escape, which
  // would otherwise take in the a of after.
  return text + "\r\nend\r\n\x1A after the end";
}

class TextEncodings : public ::testing::Test {
 protected:
  // The fonts go into the directory the viewer runs in, so every run of this fixture opens them by
  // their bare names.
  void SetUp() override {
    dir_.write("k1font16.fnt", indexed_font_file(4418));
    dir_.write("k2font16.fnt", indexed_font_file(3478, 4418));
  }
  // The pages of Shift-JIS `text`, its bytes passed as they are.
  Shown shift_jis_pages(const std::string& text) {
    // The file is overwritten on each call; earlier results stay valid because Shown holds the
    // pages themselves.
    dir_.write("expected.txt", text);
    return show(dir_.path(), {"--encoding=shift-jis"}, {"expected.txt", "/t"});
  }
  TempDir dir_;
};

// Each copy is made from the same Shift-JIS text and shown through volmi-shot's own conversion.
// Its pages must match those of the original bytes passed through unconverted.
TEST_F(TextEncodings, CopiesInOtherEncodingsShowTheSamePages) {
  struct Case {
    const char* what;
    const char* from;  // the mapping the copy is made with
    const char* to;
    std::string mark;      // a byte-order mark put before the copy
    const char* encoding;  // --encoding, or none for auto
    bool kana;             // the encoding has half-width katakana
  };
  // The SHIFT_JIS and CP932 mappings give some signs of row 1 different Unicode characters, so
  // UTF-8 copies are made with both. ISO-2022-JP has no half-width katakana and is compared with
  // the text without them.
  const Case cases[] = {
      {"UTF-8", "SHIFT_JIS", "UTF-8", "", nullptr, true},
      {"UTF-8 with a mark", "SHIFT_JIS", "UTF-8", "\xEF\xBB\xBF", nullptr, true},
      {"UTF-8 of the Windows mapping", "CP932", "UTF-8", "", nullptr, true},
      {"UTF-8 named", "SHIFT_JIS", "UTF-8", "", "utf-8", true},
      {"UTF-16LE with a mark", "SHIFT_JIS", "UTF-16LE", "\xFF\xFE", nullptr, true},
      {"UTF-16BE with a mark", "SHIFT_JIS", "UTF-16BE", "\xFE\xFF", nullptr, true},
      {"UTF-16LE named, no mark", "SHIFT_JIS", "UTF-16LE", "", "UTF-16LE", true},
      {"EUC-JP", "SHIFT_JIS", "EUC-JP", "", "euc-jp", true},
      {"ISO-2022-JP", "SHIFT_JIS", "ISO-2022-JP", "", "iso-2022-jp", false},
      {"CP932", "CP932", "CP932", "", "cp932", true},
      {"Shift-JIS, auto", "SHIFT_JIS", "SHIFT_JIS", "", nullptr, true},
  };
  const Shown with_kana = shift_jis_pages(shift_jis_text(true));
  const Shown without_kana = shift_jis_pages(shift_jis_text(false));
  // Two runs that failed alike would also compare equal, so the reference must first prove itself:
  // the viewer's own status and at least ten pages.
  ASSERT_EQ(with_kana.status, 1);
  ASSERT_GE(with_kana.pages.size(), 10u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = shift_jis_text(c.kana);
    const Shown& expected = c.kana ? with_kana : without_kana;
    const std::string copy = iconv_copy(original, c.from, c.to);
    // iconv_copy returns an empty string on failure; going on would report a wrong page instead of
    // the failed conversion.
    ASSERT_FALSE(copy.empty());
    dir_.write("copy.txt", c.mark + copy);
    std::vector<std::string> shot_args;
    if (c.encoding) shot_args.push_back(std::string("--encoding=") + c.encoding);
    EXPECT_EQ(difference(show(dir_.path(), shot_args, {"copy.txt", "/t"}), expected), "");
  }
}

// Here the expected Shift-JIS is written out by hand, since it fixes which cell each Unicode
// character lands on. One with no cell must show as the geta mark, 0x81AC, and still take its
// place in the line.
TEST_F(TextEncodings, UnicodeCharactersLandOnTheirCellsOrTheGetaMark) {
  struct Case {
    const char* what;
    std::string utf8, shift_jis;
  };
  const std::string a = "\xE3\x81\x82", sjis_a = "\x82\xA0";  // あ, so that auto switches
  std::string big_utf8, big_sjis;
  // A UTF-8 line is 17 bytes, five characters of three and CR LF. After 3855 lines the size is
  // 65535, so one more is added and the text ends at 65552, past the 64 KB. The Shift-JIS twin has
  // as many lines of 12 bytes.
  while (big_utf8.size() <= 64 * 1024) {
    big_utf8 += a + a + a + a + a + "\r\n";
    big_sjis += sjis_a + sjis_a + sjis_a + sjis_a + sjis_a + "\r\n";
  }
  const std::string geta = "\x81\xAC";
  // In the first case pairs such as U+301C and U+FF5E must both land on 0x8160. In the last, FF FE
  // counts as one malformed stretch and gives one mark, and E3 81, cut short by the line end,
  // gives another.
  const Case cases[] = {
      {"both mappings of row 1",
       a + "\xE3\x80\x9C\xEF\xBD\x9E\xE2\x80\x96\xE2\x88\xA5\xE2\x88\x92\xEF\xBC\x8D\xE2\x80\x94"
           "\xE2\x80\x95\xC2\xA2\xEF\xBF\xA0\xC2\xA3\xEF\xBF\xA1\xC2\xAC\xEF\xBF\xA2\r\n",
       sjis_a + "\x81\x60\x81\x60\x81\x61\x81\x61\x81\x7C\x81\x7C\x81\x5C\x81\x5C\x81\x91\x81\x91"
                "\x81\x92\x81\x92\x81\xCA\x81\xCA\r\n"},
      {"outside JIS X 0208 and row 13",  // é, an emoji, 髙, 丂, 한, a C1 control
       a + "\xC3\xA9\xF0\x9F\x98\x80\xE9\xAB\x99\xE4\xB8\x82\xED\x95\x9C\xC2\x85|\r\n",
       sjis_a + geta + geta + geta + geta + geta + geta + "|\r\n"},
      {"row 13 as CP932 fills it", a + "\xE2\x91\xA0\xE3\x88\xB1\r\n",
       sjis_a + "\x87\x40\x87\x8A\r\n"},
      {"JIS X 0201 and ASCII", a + "\xC2\xA5\xE2\x80\xBE\\~\xEF\xBD\xB1\xEF\xBE\x9F\r\n",
       sjis_a + "\x5C\x7E\\~\xB1\xDF\r\n"},
      {"a malformed sequence after the first 64 KB", big_utf8 + "x\xFF\xFEy\xE3\x81\r\n" + a,
       big_sjis + "x" + geta + "y" + geta + "\r\n" + sjis_a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shown expected = shift_jis_pages(c.shift_jis);
    dir_.write("u.txt", c.utf8);
    EXPECT_EQ(difference(show(dir_.path(), {}, {"u.txt", "/t"}), expected), "");
  }
}

// Guards the automatic choice in the direction where it could go wrong: Shift-JIS bytes that pass
// for UTF-8, or that start with its mark.
TEST_F(TextEncodings, ShiftJisTextThatCouldBeUtf8IsShownAsShiftJis) {
  struct Case {
    const char* what;
    std::string text;
  };
  std::string katakana;  // ﾃｽﾄｶﾅ... as pairs of C3-DF and A1-BF: valid two-byte UTF-8
  // C3 BD, C4 B6 and C5 B1 are well-formed UTF-8 for U+00FD, U+0136 and U+0171, yet six katakana
  // in Shift-JIS. Well-formedness alone therefore cannot settle the encoding.
  for (int i = 0; i < 200; ++i) katakana += "\xC3\xBD\xC4\xB6\xC5\xB1 ";
  // In the second case the mark is followed by 0x82, which cannot begin a UTF-8 character, so the
  // mark must not decide by itself.
  const Case cases[] = {
      {"half-width katakana", katakana + "\r\n"},
      {"a UTF-8 mark, then Shift-JIS", "\xEF\xBB\xBF\x82\xA0\x82\xA2\x8A\xBF\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shown expected = shift_jis_pages(c.text);
    dir_.write("s.txt", c.text);
    EXPECT_EQ(difference(show(dir_.path(), {}, {"s.txt", "/t"}), expected), "");
    // Read as UTF-8 the same bytes show otherwise: the case tells something.
    EXPECT_NE(difference(show(dir_.path(), {"--encoding", "utf-8"}, {"s.txt", "/t"}), expected),
              "");
  }
}

TEST_F(TextEncodings, StandardInputIsTheTextOfDash) {
  const std::string sjis = shift_jis_text(true);
  const std::string utf8 = iconv_copy(sjis, "SHIFT_JIS", "UTF-8");
  dir_.write("sjis.txt", sjis);
  dir_.write("utf8.txt", utf8);
  dir_.write("-", utf8);
  const Shown expected = show(dir_.path(), {}, {"sjis.txt", "/t"});
  ASSERT_GE(expected.pages.size(), 10u);
  struct Case {
    const char* what;
    std::string shell_input;
    std::vector<std::string> viewer_args;
  };
  // An empty shell_input runs volmi-shot without a shell. With ./- the argument is no longer
  // exactly -, so the file of that name is opened and not standard input.
  const Case cases[] = {
      {"Shift-JIS through a pipe", "cat sjis.txt", {"-", "/t"}},
      {"UTF-8 through a pipe", "cat utf8.txt", {"-", "/t"}},
      {"a file named -", "", {"./-", "/t"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(difference(show(dir_.path(), {}, c.viewer_args, c.shell_input), expected), "")
        << c.what;
  }
}

// The encoding is settled before the PC is powered on, so the viewer prints nothing and standard
// output stays empty.
TEST(TextEncodingOptions, AnEncodingIconvDoesNotKnowEndsWithStatus2) {
  TempDir dir;
  dir.write("t.txt", "x");
  for (const char* option : {"--encoding=no-such-thing", "--encoding="}) {
    const ShotResult r = run_shot({option}, {"t.txt"}, dir.path());
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_TRUE(r.err.starts_with("volmi-shot: iconv knows no encoding ")) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(DataPath, VolmiShotFindsFontFilesOnlyOnTheDataPathItIsGiven) {
  TempDir dir;
  dir.write("here/t.txt", "\x82\xA0\x8A\xBF\r\n");
  dir.write("fonts/k1font16.fnt", indexed_font_file(4418));
  // These two copies are bait: they lie where a user's data files usually go, and the first case
  // requires that they are not picked up.
  dir.write("home/.local/share/volmi/k1font16.fnt", indexed_font_file(4418));
  dir.write("data/volmi/k1font16.fnt", indexed_font_file(4418));
  const fs::path here = dir.path() / "here";
  const std::string fonts = (dir.path() / "fonts").string();
  // The reference names the font directory with /f= and so does not depend on the data path. The
  // run directory itself has no fonts.
  const Shown expected = show(here, {}, {"t.txt", "/f=" + fonts + "/"});
  ASSERT_EQ(expected.status, 1);
  ASSERT_EQ(expected.err, "");
  // Set for every case, so that the directories of whoever runs the tests cannot affect the
  // result.
  const std::vector<std::pair<std::string, std::string>> home = {
      {"HOME", (dir.path() / "home").string()}, {"XDG_DATA_HOME", (dir.path() / "data").string()}};
  struct Case {
    const char* what;
    std::vector<std::string> shot_args, viewer_args;
    bool found;
  };
  // In ::../fonts: the empty entries must do no harm, and ../fonts counts from the directory of
  // the run. With /f=./ the font name has a directory part, so the data path must not be tried
  // even though it holds the file.
  const Case cases[] = {
      {"no data path, fonts in the user's data directories", {}, {"t.txt"}, false},
      {"the data path", {"--data-path", fonts}, {"t.txt"}, true},
      {"its second directory",
       {"--data-path=" + (dir.path() / "none").string() + ":" + fonts},
       {"t.txt"},
       true},
      {"relative, with empty entries", {"--data-path", "::../fonts:"}, {"t.txt"}, true},
      {"a name with a directory part", {"--data-path", fonts}, {"t.txt", "/f=./"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shown r = show(here, c.shot_args, c.viewer_args, "", home);
    if (c.found) {
      EXPECT_EQ(difference(r, expected), "");
    } else {
      EXPECT_EQ(r.status, 1);
      // The viewer's own message, on its standard output and with its own status 1: a missing font
      // is not an error of volmi-shot.
      EXPECT_EQ(r.out, "CAN NOT OPEN\tK1FONT16.FNT !");
      EXPECT_EQ(r.err, "");  // volmi-shot adds no hint
    }
  }
}

}  // namespace
