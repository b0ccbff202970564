// volmi-shot's own interface: its options, its exit statuses and the pages it writes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/screen.h"
#include "testing/shot_runner.h"

namespace {

using namespace testing_support;

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string, so
// a missing page shows up as a failed comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VolmiShot, MalformedOptionsEndWithStatus2AndAMessage) {
  TempDir dir;
  // Each case breaks one rule: an empty place in a key list, a poll counted from 0, a key of two
  // characters, 300 in an 8-bit mode number, a minus before an unsigned count, --text without
  // --out.
  const std::vector<std::vector<std::string>> cases = {
      {"--keys", "q,,x"},   {"--keys", "nokey"}, {"--during", "0=q"},     {"--during", "q"},
      {"--during", "3=?x"}, {"--modes", "3,zz"}, {"--start-mode", "300"}, {"--heap", "-1"},
      {"--heap"},           {"--bogus"},         {"--encoding=nope"},     {"--text"},
  };
  for (const auto& args : cases) {
    const ShotResult r = run_shot(args, {"t.txt"}, dir.path());
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_TRUE(r.err.starts_with("volmi-shot: ")) << r.err;
    EXPECT_EQ(r.out, "") << args[0];
  }
}

TEST(VolmiShot, MessagesShowTheControlBytesOfOutsideTextEscaped) {
  TempDir dir;
  dir.write("t.txt", "");
  dir.write("k1font16.fnt", indexed_font_file(462));
  // A plain file where a directory is needed: making anything below it has to fail.
  dir.write("plain", "");
  // A directory already has the name of the first page, so opening 001.png for writing fails. The
  // escape sequence in its parent's name has to show up escaped in the message.
  std::filesystem::create_directories(dir.path() / "o\x1b[1m" / "001.png");
  const std::string root = dir.path().string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The whole message is compared, so a second one would fail the case too. The last case ends
  // with status 1 because an unwritable page leaves the viewer's status alone. 0x9B is a control
  // byte above ASCII and is escaped like the rest.
  const Case cases[] = {
      {{"--keys", "\x1b[31m"}, 2, "malformed key list: \\x1b[31m (see volmi-shot --help)"},
      {{"--\x1b]0;x\a"}, 2, "unknown option --\\x1b]0;x\\x07 (see volmi-shot --help)"},
      {{"--out", root + "/plain/\x9b"}, 2, "cannot make " + root + "/plain/\\x9b: Not a directory"},
      {{"--out", root + "/o\x1b[1m", "--keys", "x"},
       1,
       "cannot write " + root + "/o\\x1b[1m/001.png: Is a directory"},
  };
  for (const Case& c : cases) {
    const ShotResult r = run_shot(c.args, {"t.txt"}, dir.path());
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err, "volmi-shot: " + c.err + "\n");
  }
}

TEST(VolmiShot, HelpDescribesTheInterface) {
  TempDir dir;
  const ShotResult r = run_shot({"--help"}, {}, dir.path());
  EXPECT_EQ(r.status, 0);
  // The list is kept by hand: an option added to the parser is checked here only once its name is
  // added too.
  for (const char* word : {"--out", "--text", "--keys", "--during", "--modes", "--start-mode",
                           "--heap", "--encoding", "--data-path", "--version"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST(VolmiShot, PagesArePalettePngsOfColourNumbers) {
  TempDir dir;
  dir.write("t.txt", "");
  dir.write("k1font16.fnt", indexed_font_file(462));
  // Neither a nor a/b exists beforehand, so the run also shows that missing parent directories are
  // made.
  const ShotResult r = run_shot({"--out", (dir.path() / "a/b").string(), "--keys", "x"},
                                {"t.txt", "/e"}, dir.path());
  ASSERT_EQ(r.status, 1);
  for (const char* name : {"001.png", "last.png"}) {
    const auto path = dir.path() / "a/b" / name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f) << name;
    // The file is read with libpng directly because its colour type, depth and palette are under
    // test, not just its pixels.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    EXPECT_EQ(png_get_image_width(png, info), 640u);
    EXPECT_EQ(png_get_image_height(png, info), 350u);
    png_colorp palette = nullptr;
    int entries = 0;
    // The palette pointer leads into libpng's own structures, so the entries are compared before
    // those are destroyed below.
    png_get_PLTE(png, info, &palette, &entries);
    ASSERT_EQ(entries, 16);
    for (int i = 0; i < 16; ++i) {
      // Packs the three bytes as 0xRRGGBB, the form of k_ega_palette: 170, 85, 0 becomes 0xAA5500.
      const std::uint32_t rgb = std::uint32_t(palette[i].red) << 16 |
                                std::uint32_t(palette[i].green) << 8 | palette[i].blue;
      EXPECT_EQ(rgb, pc::k_ega_palette[i]) << i;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
  }
  const auto page = read_page(dir.path() / "a/b" / "001.png");
  ASSERT_TRUE(page);
  // An empty text in one colour leaves just the background, 0, and the foreground, 7.
  for (std::uint8_t p : page->pixels) ASSERT_TRUE(p == 0 || p == 7);
  EXPECT_GT(lit_pixels(*page, 0, 336, 640, 14), 0);  // the end-of-file message
}

// --text: each page's text beside its picture, one line for each glyph line of the mode.
TEST(VolmiShot, TextOfEachPageBesideItsPng) {
  TempDir dir;
  std::string text = "abc \xB6\xC5\r\n\x82\xCB\x82\xB1\tx\r\n";  // abc ｶﾅ, ねこ, a tab
  for (int i = 3; i <= 13; ++i) text += std::to_string(i) + "\r\n";
  text += std::string(81, 'z');
  dir.write("t.txt", text);
  dir.write("k1font16.fnt", indexed_font_file(462));
  const std::string out = (dir.path() / "o").string();
  const ShotResult r =
      run_shot({"--out", out, "--text", "--keys", "space,x"}, {"t.txt"}, dir.path());
  ASSERT_EQ(r.status, 1) << r.err;
  // The two kana fill columns 0 to 3 and the tab runs on to column 8, which the text file shows as
  // four spaces before the x.
  std::string first = "abc \xEF\xBD\xB6\xEF\xBE\x85\n\xE3\x81\xAD\xE3\x81\x93    x\n";
  for (int i = 3; i <= 12; ++i) first += std::to_string(i) + "\n";
  const std::string second = "13\n" + std::string(80, 'z') + "\nz\n" + std::string(9, '\n');
  EXPECT_EQ(read_file(dir.path() / "o/001.txt"), first);
  EXPECT_EQ(read_file(dir.path() / "o/002.txt"), second);
  EXPECT_EQ(read_file(dir.path() / "o/last.txt"), second);
  // Two keys answer two waits, so a third page would mean a wait that should not have happened.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "o/003.txt"));

  // Without --text, no text.
  const std::string plain = (dir.path() / "p").string();
  ASSERT_EQ(run_shot({"--out", plain, "--keys", "space,x"}, {"t.txt"}, dir.path()).status, 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "p/001.png"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "p/001.txt"));
}

TEST(VolmiShot, StreamsAreCopiedEvenWhileTheScreenDrawsThem) {
  TempDir dir;
  dir.write("t.txt", "");
  dir.write("k1font16.fnt", indexed_font_file(462));
  // No --out here: the streams are copied whether or not pages are saved.
  const ShotResult r = run_shot({"--keys", "x"}, {"t.txt"}, dir.path());
  EXPECT_EQ(r.status, 1);
  // The loading screen went to the graphics screen and to volmi-shot's standard output.
  EXPECT_TRUE(r.out.starts_with("\r\n\r\n\r\n\r\n\r\n\r\n\r\n" + std::string(18, ' ') + "\xC9"));
  EXPECT_NE(r.out.find("Now loading !!"), std::string::npos);
  // The prompt has no line end, and none may be added, since what is compared is the exact end of
  // the output.
  EXPECT_TRUE(r.out.ends_with(" Please hit any key ! "));
}

// A key without a character is one keystroke: its 0 answers one wait and its scan code none,
// so PgDn (0x51, the code of Q) turns one page and quits nothing.
TEST(VolmiShot, AKeyWithoutACharacterAnswersOneWait) {
  TempDir dir;
  dir.write("t.txt", std::string(12, '\n') + "Z" + std::string(12, '\n') + "Y");
  dir.write("k1font16.fnt", indexed_font_file(462));
  // If the scan code answered a wait as well, the pgdn,pgdn,x case would take it for Q and quit
  // before its third page. With a single pgdn the second wait finds no key, and the run ends with
  // status 3 after two pages.
  const struct {
    const char* keys;
    int status;
    int waits;  // pages written, the last one's included
  } cases[] = {
      {"pgdn,pgdn,x", 1, 3},
      {"f1,home,end", 1, 3},
      {"pgdn", 3, 2},  // no key left for the second page
      {"pgdn,q", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // The key list doubles as the directory name, which keeps the cases apart.
    const std::filesystem::path out = dir.path() / c.keys;
    const ShotResult r = run_shot({"--out", out.string(), "--keys", c.keys}, {"t.txt"}, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
      // The comparison adds 1 or 0. last.png is left out because it repeats a page already
      // counted.
      pages += entry.path().extension() == ".png" && entry.path().stem() != "last";
    }
    EXPECT_EQ(pages, c.waits);
  }
}

}  // namespace
