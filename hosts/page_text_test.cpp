// Pages the viewer drew read back to the text it was given: every page of a text in every mode,
// each character at its place, against a layout of the text worked out here from the bytes.
#include "hosts/page_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "control/entry.h"
#include "fonts/narrow_font.h"
#include "fonts/sjis.h"
#include "hosts/cell_bits.h"
#include "testing/recording_host.h"
#include "testing/shot_runner.h"

namespace page_text {

void PrintTo(const Cell& c, std::ostream* out) {
  *out << "{line " << c.line << ", column " << c.column << ", width " << c.width << ", 0x"
       << std::hex << c.code << std::dec << "}";
}

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

struct Shot {
  std::uint8_t mode;
  int width, height;
  std::vector<std::uint8_t> pixels;
  pc::Screen screen() const { return pc::Screen{mode, true, width, height, pixels.data(), 0}; }
};

// The screen at every wait of the viewer over `text` with `options`, Space answering each.
std::vector<Shot> run_viewer_over(const std::string& text, const std::vector<std::string>& options,
                                  const testing_support::TempDir& dir) {
  const std::string file = dir.write("text.txt", text).string();
  recording_host::Record& record = recording_host::start();
  record.keys.assign(100000, 0x3920);
  std::vector<Shot> shots;
  record.at_wait = [&](const pc::Screen& s) {
    shots.push_back(Shot{s.mode,
                         s.width,
                         s.height,
                         {s.pixels, s.pixels + static_cast<std::size_t>(s.width * s.height)}});
  };
  std::vector<std::string> args = {"volmi", file};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    run_viewer(static_cast<int>(args.size()), argv.data());
  } catch (const recording_host::ProcessExit&) {
  }
  return shots;
}

// Where a character of the text lands: page, line and column, and the code drawn there.
struct Placed {
  int page, line, column, width;
  std::uint16_t code;
};

// The text laid out as the viewer lays it out: text-mode reading (CR LF as LF, 0x1A the end),
// tabs to the next multiple of 8, control bytes as spaces, a new line before a character that
// does not fit (a single-byte one at column 80, a double-byte one at 79), `rows` lines a page.
std::vector<Placed> lay_out(const std::string& text, int rows, bool k2_open) {
  std::size_t at = 0;
  auto next = [&]() -> int {
    if (at >= text.size() || text[at] == '\x1A') return -1;
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    return static_cast<unsigned char>(text[at++]);
  };
  std::vector<Placed> placed;
  int page = 0, line = 0, column = 0;
  auto wrap = [&] {
    column = 0;
    if (++line == rows) line = 0, ++page;
  };
  for (int b; (b = next()) >= 0;) {
    if (line == rows) line = 0, ++page;
    if (b == '\t') {
      column = (column + 8) & ~7;
    } else if (b == '\n') {
      ++line;
      column = 0;
    } else if (is_lead_byte(static_cast<std::uint16_t>(b))) {
      const DoubleByteChar ch = decode_sjis_pair(static_cast<std::uint16_t>(b),
                                                 static_cast<std::int16_t>(next()), k2_open);
      if (column >= 79) wrap();
      placed.push_back(Placed{page, line, column, 2, ch.code});
      column += 2;
    } else {
      if (column >= 80) wrap();
      placed.push_back(
          Placed{page, line, column, 1, static_cast<std::uint16_t>(b < 0x20 ? 0x20 : b)});
      ++column;
    }
  }
  return placed;
}

// The UTF-8 of a Shift-JIS code as iconv has it, but for 0x7E, which the built-in font draws
// as a wave (iconv: overline).
std::string iconv_utf8(std::uint16_t code) {
  static std::map<std::uint16_t, std::string> known;
  if (const auto it = known.find(code); it != known.end()) return it->second;
  if (code == 0x7E) return "~";
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  char* in_ptr = code < 0x100 ? in + 1 : in;
  std::size_t in_left = code < 0x100 ? 1 : 2;
  char out[8];
  char* out_ptr = out;
  std::size_t out_left = sizeof out;
  const iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
  const std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  return known[code] = result == static_cast<std::size_t>(-1)
                           ? std::string("?")
                           : std::string(out, sizeof out - out_left);
}

// What a read-back cell must say for a character of the text, worked out from the font files
// alone: spaces for a blank glyph, else the first code whose glyph has the same bitmap.
class Expected {
 public:
  Expected(const std::string& k1, const std::string& k2) : k1_(k1), k2_(k2) {
    for (std::size_t i = 0; i + 32 <= k1_.size() && i < 4418 * 32; i += 32) first(k1_, i, i / 32);
    for (std::size_t i = 0; i + 32 <= k2_.size(); i += 32) first(k2_, i, i / 32 + 4418);
  }
  std::uint16_t code(const Placed& p) const {
    if (p.width == 1) return p.code == 0x7F || p.code == 0xA0 ? 0x20 : p.code;
    const DoubleByteChar ch = decode_sjis_pair(p.code >> 8, p.code & 0xFF, !k2_.empty());
    const std::string bitmap = (ch.in_k2 ? k2_ : k1_).substr(std::size_t{ch.index} * 32, 32);
    if (bitmap == std::string(32, '\0')) return 0x20;
    return first_.at(bitmap);
  }

 private:
  void first(const std::string& font, std::size_t at, std::size_t index) {
    const std::size_t lead = index / 188, t = index % 188;
    const auto code = static_cast<std::uint16_t>((lead + (lead < 31 ? 0x81 : 0xC1)) << 8 |
                                                 (t + (t < 63 ? 0x40 : 0x41)));
    first_.emplace(font.substr(at, 32), code);  // an earlier code keeps the bitmap
  }
  std::string k1_, k2_;
  std::map<std::string, std::uint16_t> first_;
};

// Every page of `text` in every mode read back: each character of the layout at its place with
// its width and code, blank glyphs as spaces, nothing else on the page; the UTF-8 of each line
// is that of its cells.
void expect_read_back(const std::string& text, const std::string& font_dir, bool with_k2) {
  testing_support::TempDir dir;
  const std::string k1 = read_file(font_dir + "/k1font16.fnt");
  const std::string k2 = with_k2 ? read_file(font_dir + "/k2font16.fnt") : std::string();
  dir.write("k1font16.fnt", k1);
  if (with_k2) dir.write("k2font16.fnt", k2);
  const Expected expected(k1, k2);
  struct Mode {
    const char* option;
    int rows;
  };
  for (const Mode& mode : {Mode{"", 12}, Mode{"/e", 21}, Mode{"/t", 24}}) {
    SCOPED_TRACE(std::string("mode ") + mode.option + (with_k2 ? ", K2" : ", no K2"));
    std::vector<std::string> options = {"/f=" + dir.path().string() + "/"};
    if (*mode.option) options.push_back(mode.option);
    const std::vector<Shot> shots = run_viewer_over(text, options, dir);
    const Glyphs glyphs = Glyphs::of_viewer(pc::file_opens());
    EXPECT_EQ(glyphs.has_k2(), with_k2);
    const std::vector<Placed> layout = lay_out(text, mode.rows, with_k2);
    ASSERT_FALSE(shots.empty());
    ASSERT_EQ(static_cast<int>(shots.size()), layout.empty() ? 1 : layout.back().page + 1);
    std::size_t next = 0;
    for (std::size_t p = 0; p < shots.size(); ++p) {
      const PageText page = glyphs.read(shots[p].screen());
      ASSERT_EQ(page.lines.size(), static_cast<std::size_t>(mode.rows));
      // The page's characters in reading order, blanks left out, against the layout's.
      std::vector<Cell> read, wanted;
      for (const Line& line : page.lines) {
        for (const Cell& c : line.cells)
          if (c.code != 0x20) read.push_back(c);
      }
      for (; next < layout.size() && layout[next].page == static_cast<int>(p); ++next) {
        const Placed& placed = layout[next];
        const std::uint16_t code = expected.code(placed);
        if (code != 0x20) wanted.push_back(Cell{placed.line, placed.column, placed.width, code});
      }
      ASSERT_EQ(read, wanted) << "page " << p + 1;
      // Its text: the characters at their columns, blanks as spaces, each through iconv.
      std::vector<std::string> lines(static_cast<std::size_t>(mode.rows));
      std::vector<int> columns(lines.size(), 0);  // the next column of each line
      for (const Cell& c : wanted) {
        const auto l = static_cast<std::size_t>(c.line);
        lines[l].append(static_cast<std::size_t>(c.column - columns[l]), ' ');
        lines[l] += iconv_utf8(c.code);
        columns[l] = c.column + c.width;
      }
      std::string utf8;
      for (const std::string& line : lines) utf8 += line + "\n";
      EXPECT_EQ(page.utf8(), utf8) << "page " << p + 1;
    }
  }
}

std::string font_dir() {
  const char* bin = std::getenv("VOLMI_BIN");
  return bin ? std::string(bin) + "/share/volmi" : std::string();
}

// The real kanji fonts of the build, where the build could make them.
#define NEEDS_FONTS()                                                                         \
  if (!fs::exists(font_dir() + "/k1font16.fnt") || !fs::exists(font_dir() + "/k2font16.fnt")) \
  GTEST_SKIP() << "no font files in " << font_dir() << " (the build makes them from j90-16)"

TEST(PageText, EveryPageOfTheNovelReadsBackInEveryMode) {
  NEEDS_FONTS();
  // The whole novel where it is at hand (as for make bench), else its opening in samples/.
  const char* corpus = std::getenv("VOLMI_CORPUS");
  std::string path = corpus ? corpus : "../shared/corpus/neko.sjis.txt";
  if (!fs::exists(path)) path = "samples/neko.sjis.txt";
  const std::string text = read_file(path);
  ASSERT_GT(text.size(), 1000u);
  expect_read_back(text, font_dir(), true);
}

// What the novel lacks: half-width katakana and marks, ruby marks, tabs, control bytes, bad
// pairs and lead bytes with no glyph, level-2 kanji with and without the K2 font file, lines
// wrapped by single- and double-byte characters, at column 79 and on the last line of a page.
TEST(PageText, EverySubstituteAndWrapReadsBack) {
  NEEDS_FONTS();
  std::string text;
  text += "\xB6\xDE\xB7\xDE\xDE\xDF\xA1\xA2\xA3\xA4\xA5\xB0 ascii ~\\|_`{}\r\n";
  text += "\x88\xA2\x81\x62\x90\x6C\x81\x73\x82\xA9\x82\xC8\x81\x74\r\n";  // 亜｜人《かな》
  text += "tab\there\t\tx\x01y\x1Bz\rw\r\r\n";
  text += "\x82\n\x82 \x82\x7F\x82\x41\xF0\x40\xEB\x9F\x98\x9F\x98\x9E\xEA\xA4\r\n";
  text += std::string(81, 'a') + "\r\n" + std::string(80, 'b') + "\r\n";
  text += std::string(79, 'c') + "\x88\x9F" + "d\r\n";
  for (int i = 0; i < 41; ++i) text += "\x8A\xBF";
  text += "e";
  for (int i = 0; i < 40; ++i) text += "\x82\xA0";
  text += "\t\t\t\x82\xA0\r\n";
  for (int i = 0; i < 30; ++i)
    text += std::string(static_cast<std::size_t>(i % 7 + 75), static_cast<char>('A' + i % 26)) +
            "\x93\xFA";
  text += "\x82";  // a lead byte last: the white square
  expect_read_back(text, font_dir(), true);
  expect_read_back(text, font_dir(), false);
}

// Font files where bitmaps repeat and some are blank, and a wide glyph with a blank left half:
// a repeated bitmap reads as its first code, a blank one as spaces, a half-blank one as itself.
TEST(PageText, RepeatedAndBlankBitmapsReadAsTheirFirstCodeOrSpaces) {
  std::string k1 = testing_support::indexed_font_file(4418);
  auto glyph = [&](std::size_t index) { return k1.substr(index * 32, 32); };
  auto set = [&](std::size_t index, const std::string& bitmap) {
    k1.replace(index * 32, 32, bitmap);
  };
  set(1818, glyph(1410));            // 0x8ABF draws what 0x889F draws
  set(0, std::string(32, '\0'));     // 0x8140, the ideographic space
  std::string right_half(32, '\0');  // 0x8142: ink only in the right eight columns
  for (std::size_t r = 0; r < 16; ++r) right_half[2 * r + 1] = static_cast<char>(0x18);
  set(2, right_half);
  testing_support::TempDir dir;
  const Glyphs glyphs = Glyphs::of_font_files(dir.write("k1font16.fnt", k1).string(), "");
  EXPECT_FALSE(glyphs.has_k2());
  struct Case {
    std::uint16_t code;
    std::vector<std::uint16_t> drawn;
  };
  const Case cases[] = {
      {0x8ABF, {0x889F}}, {0x889F, {0x889F}}, {0x8140, {0x20, 0x20}}, {0x8142, {0x8142}},
      {0x41, {0x41}},     {0x7F, {0x20}},     {0xA0, {0x20}},         {0x01, {0x20}},
      {0x0A, {}},         {0x09, {}},         {0x80, {k_unknown}},    {0x8200, {0x81A0}},
      {0xF040, {0x81A1}}, {0x989F, {0x81A1}}, {0xB1, {0xB1}},         {0x82A0, {0x82A0}},
  };
  for (const Case& c : cases) EXPECT_EQ(glyphs.as_drawn(c.code), c.drawn) << std::hex << c.code;

  // Drawn on a page: 0x8142 at column 0, then "A", a blank column, 0x8ABF at column 3.
  std::vector<std::uint8_t> pixels(640 * 200, 0);
  auto draw = [&](int column, const std::string& bitmap, int width) {
    for (int r = 0; r < 16; ++r)
      for (int x = 0; x < 8 * width; ++x) {
        const auto byte =
            static_cast<unsigned char>(bitmap[static_cast<std::size_t>(r * width + x / 8)]);
        if (byte & (0x80 >> (x % 8)))
          pixels[static_cast<std::size_t>(16 * 640 + r * 640 + column * 8 + x)] = 7;
      }
  };
  draw(0, right_half, 2);
  draw(2, "\x00\x10\x28\x28\x44\x44\x44\x82\x82\x82\xFE\x82\x82\x82\x00\x00"s, 1);
  draw(4, glyph(1410), 2);
  const PageText page = glyphs.read(pc::Screen{6, true, 640, 200, pixels.data(), 0});
  ASSERT_EQ(page.lines.size(), 12u);
  EXPECT_TRUE(page.lines[0].cells.empty());
  const std::vector<Cell> line = {
      {1, 0, 2, 0x8142}, {1, 2, 1, 'A'}, {1, 3, 1, 0x20}, {1, 4, 2, 0x889F}};
  EXPECT_EQ(page.lines[1].cells, line);
  EXPECT_EQ(page.lines[1].end_column(), 6);
  EXPECT_EQ(utf8_of(page.lines[1].cells),
            "\xE3\x80\x82"
            "A \xE4\xBA\x9C");

  // Pixels that are no glyph, and screens that are no page of the viewer.
  pixels[16 * 640 + 640 * 3 + 79 * 8] = 7;
  EXPECT_EQ(glyphs.read(pc::Screen{6, true, 640, 200, pixels.data(), 0}).lines[1].cells.back(),
            (Cell{1, 79, 1, k_unknown}));
  EXPECT_TRUE(glyphs.read(pc::Screen{3, false, 0, 0, nullptr, 0}).lines.empty());
  EXPECT_TRUE(glyphs.read(pc::Screen{6, true, 320, 200, pixels.data(), 0}).lines.empty());
}

TEST(PageText, Utf8OfCodes) {
  struct Case {
    std::uint16_t code;
    const char* utf8;
  };
  const Case cases[] = {
      {'a', "a"},
      {0x5C, "\xC2\xA5"},
      {0x7E, "~"},
      {0x7F, " "},
      {0xB1, "\xEF\xBD\xB1"},
      {0x82A0, "\xE3\x81\x82"},
      {0x8160, "\xE3\x80\x9C"},
      {k_unknown, "\xEF\xBF\xBD"},
      {0x8240, "\xEF\xBF\xBD"},
      {0x81A0, "\xE2\x96\xA1"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_of(c.code), c.utf8) << std::hex << c.code;
}

TEST(PageText, WrappedLinesAreToldFromEndedOnes) {
  auto line = [](int end, int first_width) {
    Line l;
    for (int c = 0; c < end;) {
      const int w = c == 0 ? first_width : 1;
      l.cells.push_back(Cell{0, c, w, static_cast<std::uint16_t>(w == 2 ? 0x82A0 : 'x')});
      c += w;
    }
    return l;
  };
  struct Case {
    int end, next_end, next_first_width;
    bool wraps;
  };
  const Case cases[] = {
      {80, 5, 1, true},  {80, 0, 1, true},  {79, 4, 2, true}, {79, 4, 1, false},
      {79, 0, 1, false}, {78, 4, 2, false}, {0, 4, 2, false}, {40, 80, 1, false},
  };
  for (const Case& c : cases) {
    PageText page;
    page.lines = {line(c.end, 1), line(c.next_end, c.next_first_width)};
    EXPECT_EQ(wraps_into_next(page, 0), c.wraps) << c.end << " " << c.next_end;
    EXPECT_FALSE(wraps_into_next(page, 1));  // the last line of the page
  }
}

// Bands of random pixels in any colour, whole and cut short, against the cells' definition; a
// glyph drawn reads as its cell_of_rows and draws back as it was.
TEST(CellBits, BandsBecomeCellsAndBack) {
  std::mt19937 random(5);
  for (const std::size_t rows :
       {std::size_t{16}, std::size_t{14}, std::size_t{8}, std::size_t{1}}) {
    for (const int ink : {1, 7, 15, 255}) {
      std::vector<std::uint8_t> pixels(32 * 16);
      for (std::uint8_t& p : pixels) p = random() % 3 == 0 ? static_cast<std::uint8_t>(ink) : 0;
      std::vector<std::uint8_t> cells(4 * 16, 0xAA);
      ASSERT_TRUE(cell_bits::two_colour_band_cells(pixels.data(), 32, rows,
                                                   static_cast<std::uint8_t>(ink), cells.data()));
      std::vector<std::uint8_t> again(cells.size());
      cell_bits::band_cells(pixels.data(), 32, rows, again.data());
      EXPECT_EQ(again, cells);
      for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < 16; ++r)
          for (std::size_t x = 0; x < 8; ++x) {
            const bool lit = r < rows && pixels[r * 32 + 8 * c + x] != 0;
            ASSERT_EQ((cells[16 * c + (r / 8) * 8 + x] >> (r % 8) & 1) != 0, lit)
                << rows << " " << c << " " << r << " " << x;
          }
      std::vector<std::uint8_t> drawn(pixels.size(), 9);
      cell_bits::draw_band(cells.data(), 32, rows, 0, static_cast<std::uint8_t>(ink), drawn.data());
      for (std::size_t i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(drawn[i], i < rows * 32 ? pixels[i] : 9) << i;   // rows past `rows` untouched
      pixels[rows * 32 - 1] = static_cast<std::uint8_t>(ink ^ 2);  // a third colour, last
      EXPECT_FALSE(cell_bits::two_colour_band_cells(pixels.data(), 32, rows,
                                                    static_cast<std::uint8_t>(ink), cells.data()));
    }
  }
  NarrowGlyph a{};
  lookup_narrow_glyph('A', a);
  std::vector<std::uint8_t> pixels(16 * 16, 0);
  for (std::size_t r = 0; r < 16; ++r)
    for (std::size_t x = 0; x < 8; ++x)
      if (a[r] & (0x80 >> x)) pixels[r * 16 + 8 + x] = 7;
  std::vector<std::uint8_t> cells(32);
  cell_bits::band_cells(pixels.data(), 16, 16, cells.data());
  const cell_bits::Cell want = cell_bits::cell_of_rows(a.data());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), cells.begin() + 16));
}

}  // namespace
}  // namespace page_text
