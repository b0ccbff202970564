/*
 * Tests the font search on files written to temporary directories and on made-up candidates. The
 * directory tests put fonts.dir files beside empty font files, which is enough because that part
 * of the search checks only that a font exists. The fontconfig tests write a small configuration
 * and point FONTCONFIG_FILE at it for one scope, so the machine's own configuration has no say.
 * The choice is tested from a table whose paths need not exist, each row being passed to
 * choose_font.
 */
#include "tools/mkfont/font_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/shot_runner.h"

namespace mkfont {
namespace {

namespace fs = std::filesystem;

using testing_support::TempDir;

// Creates the parent directories first, since ofstream does not. Binary mode keeps "\r\n" as
// given, and the temporary stream closes at the end of its statement, so the text is on file
// before the code under test reads it.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Keeps the name pointer itself, so the name must outlive the object; the tests pass literals.
  // The old value is copied before setenv, which may invalidate what getenv returned.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is removed again, since an empty value is not the same as
  // none.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Writes a configuration that names just `dirs` and returns its path, ready to be the value of
// FONTCONFIG_FILE. The cache directory lies beside the file, so what fontconfig caches goes away
// with the temporary directory. The paths enter the XML as they are and must hold no markup
// characters.
std::string fontconfig_file(const fs::path& at, const std::vector<fs::path>& dirs) {
  std::string text = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
  for (const fs::path& dir : dirs) text += "  <dir>" + dir.string() + "</dir>\n";
  text += "  <cachedir>" + (at.parent_path() / "cache").string() + "</cachedir>\n</fontconfig>\n";
  write_file(at, text);
  return at.string();
}

// Both names are usable 16-pixel fonts, but they differ in foundry and year, so a name paired with
// the wrong file shows up in the tests.
const std::string k_j90 = "-misc-fixed-medium-r-normal--16-150-75-75-c-160-jisx0208.1990-0";
const std::string k_jis83 = "-jis-fixed-medium-r-normal--16-150-75-75-c-160-jisx0208.1983-0";

TEST(FontSearch, ReadsTheFontsOfAFontsDirWhoseFilesExist) {
  TempDir dir;
  for (const char* file : {"j90-16.pcf.gz", "with blank.bdf", "quoted.bdf", "crlf.bdf"}) {
    write_file(dir.path() / file, "");
  }
  // The first four entries each show one accepted form: plain, quoted file with a tab, quoted
  // name, CRLF line end. The last three must drop out: a file that does not exist, a line without
  // a name and a quote that never closes. The count is skipped, not compared with the lines after
  // it.
  write_file(dir.path() / "fonts.dir",
             "6\n"
             "j90-16.pcf.gz " +
                 k_j90 +
                 "\n"
                 "\"with blank.bdf\"\t" +
                 k_jis83 +
                 "\n"
                 "quoted.bdf \"" +
                 k_jis83 +
                 "\"\n"
                 "crlf.bdf " +
                 k_j90 +
                 "\r\n"
                 "missing.pcf.gz " +
                 k_j90 +
                 "\n"
                 "lonely\n"
                 "\"unterminated.bdf " +
                 k_j90 + "\n");
  const std::vector<BitmapFont> fonts = read_fonts_dir(dir.path());
  // In the order of the lines, which read_fonts_dir keeps.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"j90-16.pcf.gz", k_j90},
      {"with blank.bdf", k_jis83},
      {"quoted.bdf", k_jis83},
      {"crlf.bdf", k_j90},
  };
  // Must stop the test on a mismatch, as the loop below indexes both lists by the same number.
  ASSERT_EQ(fonts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fonts[i].file, dir.path() / expected[i].first);
    EXPECT_EQ(fonts[i].name, expected[i].second);
  }
  EXPECT_TRUE(read_fonts_dir(dir.path() / "nowhere").empty());
}

TEST(FontSearch, FindsTheFontsDirFilesOfEveryRootAndTheDirectoriesBelow) {
  TempDir dir;
  // The directory x between a and b has no fonts.dir, nor has the root, so the walk must pass
  // through directories that list nothing.
  const fs::path a = dir.path() / "a", b = dir.path() / "a" / "x" / "b", c = dir.path() / "c";
  for (const fs::path& d : {a, b}) {
    write_file(d / "font.bdf", "");
    write_file(d / "fonts.dir", "1\nfont.bdf " + k_j90 + "\n");
  }
  write_file(c / "font.bdf", "");  // no fonts.dir: not listed
  std::vector<fs::path> found;
  // The second root does not exist and must be skipped without an exception.
  for (const BitmapFont& font : bitmap_fonts_under({dir.path(), dir.path() / "missing"})) {
    found.push_back(font.file);
  }
  // Directory iteration has no fixed order, so the paths are sorted before they are compared.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<fs::path>{a / "font.bdf", b / "font.bdf"}));
}

TEST(FontSearch, TakesTheFontDirectoriesOfFontconfigsConfiguration) {
  TempDir dir;
  // Neither directory is created: the list is expected as configured, whether or not the
  // directories exist.
  const fs::path one = dir.path() / "one", two = dir.path() / "two";
  {
    // The file is written while the arguments are evaluated, before the variable points to it. The
    // block ends the setting before the next one begins.
    ScopedEnv config("FONTCONFIG_FILE", fontconfig_file(dir.path() / "two.conf", {one, two}));
    EXPECT_EQ(configured_font_directories(), (std::vector<fs::path>{one, two}));
  }
  {
    // With no dir element fontconfig names no directory, which brings out the fallback pair.
    ScopedEnv config("FONTCONFIG_FILE", fontconfig_file(dir.path() / "none.conf", {}));
    EXPECT_EQ(configured_font_directories(),
              (std::vector<fs::path>{"/usr/share/fonts", "/usr/local/share/fonts"}));
  }
}

TEST(FontSearch, ListsOnlyJapaneseOutlineFonts) {
  // The BDF fixtures are bitmap fonts without Japanese: fontconfig lists neither.
  TempDir dir;
  // Resolved against the working directory, so the test has to run from the one that holds tools/.
  const fs::path fixtures = fs::absolute("tools/mkfont/testdata");
  ScopedEnv config("FONTCONFIG_FILE", fontconfig_file(dir.path() / "fixtures.conf", {fixtures}));
  EXPECT_TRUE(japanese_outline_fonts().empty());
}

TEST(FontSearch, ListsAnInstalledJapaneseOutlineFont) {
  const fs::path ipa = "/usr/share/fonts/opentype/ipafont-gothic";  // Debian fonts-ipafont-gothic
  if (!fs::exists(ipa / "ipag.ttf")) GTEST_SKIP() << ipa << " is not installed";
  TempDir dir;
  ScopedEnv config("FONTCONFIG_FILE", fontconfig_file(dir.path() / "ipa.conf", {ipa}));
  bool found = false;
  for (const OutlineFont& font : japanese_outline_fonts()) {
    // The directory may hold other faces; only this file's properties are known here.
    if (font.file != ipa / "ipag.ttf") continue;
    found = true;
    // The first family is also the name choose_font would report.
    EXPECT_EQ(font.families.front(), "IPAGothic");
    EXPECT_EQ(font.weight, 80);
    EXPECT_TRUE(font.upright);
  }
  // Without this the test would pass on an empty list, as the loop would check nothing.
  EXPECT_TRUE(found);
}

// One row of the table: the candidates of both kinds and the expected result, where nullopt means
// that no candidate is usable.
struct ChoiceCase {
  const char* what;
  std::vector<BitmapFont> bitmaps;
  std::vector<OutlineFont> outlines;
  std::optional<std::pair<fs::path, std::string>> chosen;  // the file and the name it gives
};

// The /fonts paths are never opened: choose_font uses them only for the file stem and as text to
// sort by.
BitmapFont bitmap(const char* file, const std::string& name) {
  return {fs::path("/fonts") / file, name};
}
// The defaults describe a regular upright face, so a row spells out only what departs from that.
OutlineFont outline(const char* file, std::vector<std::string> families, int weight = 80,
                    bool upright = true) {
  return {fs::path("/fonts") / file, std::move(families), weight, upright};
}

const std::string k_shnmk16 =
    "-shinonome-gothic-medium-r-normal--16-150-75-75-c-160-jisx0208.1990-0";
// Each of these two differs from k_shnmk16 in one field, the weight here and the slant in
// k_italic, so a row that uses them tests that field alone.
const std::string k_bold = "-shinonome-gothic-bold-r-normal--16-150-75-75-c-160-jisx0208.1990-0";
const std::string k_italic =
    "-shinonome-gothic-medium-i-normal--16-150-75-75-c-160-jisx0208.1990-0";

// Where several candidates of the winning kind compete, the winner stands last, so code that just
// kept the first would fail. In the row of unusable bitmaps each breaks one requirement;
// "short.pcf.gz" splits into 10 pieces, not 15. In the row on weights the slanted face loses
// despite its weight of 80, and the others lie 120, 30 and 20 from regular, so d_medium wins
// although its path sorts last.
const ChoiceCase k_choices[] = {
    {"nothing installed", {}, {}, std::nullopt},
    {"no bitmap font of 16 pixels in JIS X 0208, no outline font",
     {bitmap("8x16.pcf.gz", "-misc-fixed-medium-r-normal--16-160-75-75-c-80-iso10646-1"),
      bitmap("k14.pcf.gz", "-misc-fixed-medium-r-normal--14-130-75-75-c-140-jisx0208.1983-0"),
      bitmap("j78-16.pcf.gz", "-misc-fixed-medium-r-normal--16-150-75-75-c-160-jisc6226.1978-0"),
      bitmap("j90-16.bdf", "-misc-fixed-medium-r-normal--24-230-75-75-c-240-jisx0208.1990-0"),
      bitmap("fixed.pcf.gz", "fixed"),
      bitmap("short.pcf.gz", "-misc-fixed-medium-r-normal--16-jisx0208.1990-0")},
     {},
     std::nullopt},
    {"j90-16 first",
     {bitmap("jiskan16.pcf.gz", k_jis83), bitmap("shnmk16.pcf.gz", k_shnmk16),
      bitmap("j90-16.pcf.gz", k_j90)},
     {outline("ipag.ttf", {"IPAGothic"})},
     std::pair{"/fonts/j90-16.pcf.gz", k_j90}},
    {"then shnmk16",
     {bitmap("jiskan16.pcf.gz", k_jis83), bitmap("shnmk16.pcf.gz", k_shnmk16)},
     {},
     std::pair{"/fonts/shnmk16.pcf.gz", k_shnmk16}},
    {"the X name decides, not its case",
     {bitmap("a.bdf", "-MISC-FIXED-MEDIUM-R-NORMAL--16-150-75-75-C-160-JISX0208.1990-0")},
     {},
     std::pair{"/fonts/a.bdf", "-MISC-FIXED-MEDIUM-R-NORMAL--16-150-75-75-C-160-JISX0208.1990-0"}},
    {"another bitmap font: upright and regular first",
     {bitmap("a.bdf", k_bold), bitmap("b.bdf", k_italic), bitmap("c.bdf", k_jis83)},
     {},
     std::pair{"/fonts/c.bdf", k_jis83}},
    {"an upright bold face before a slanted regular one",
     {bitmap("a.bdf", k_italic), bitmap("b.bdf", k_bold)},
     {},
     std::pair{"/fonts/b.bdf", k_bold}},
    {"between equals, the path that sorts first",
     {bitmap("zz16.pcf.gz", k_jis83), bitmap("jiskan16.pcf.gz", k_jis83)},
     {},
     std::pair{"/fonts/jiskan16.pcf.gz", k_jis83}},
    {"any bitmap font before an outline font",
     {bitmap("shnmk16bi.pcf.gz",
             "-shinonome-gothic-bold-i-normal--16-150-75-75-c-160-jisx0208.1990-0")},
     {outline("ipag.ttf", {"IPAGothic"})},
     std::pair{"/fonts/shnmk16bi.pcf.gz",
               "-shinonome-gothic-bold-i-normal--16-150-75-75-c-160-jisx0208.1990-0"}},
    {"IPAGothic before Noto Sans CJK JP, in any of its names",
     {},
     {outline("NotoSansCJK-Regular.ttc", {"Noto Sans CJK JP"}),
      outline("ipag.ttf", {"IPAゴシック", "IPAGothic"})},
     std::pair{"/fonts/ipag.ttf", "IPAゴシック"}},
    {"a known family before an unknown one; case and blanks do not count",
     {},
     {outline("DroidSansFallback.ttf", {"Droid Sans Fallback"}),
      outline("noto.ttc", {"noto sans cjk jp"})},
     std::pair{"/fonts/noto.ttc", "noto sans cjk jp"}},
    {"a gothic before a mincho",
     {},
     {outline("ipam.ttf", {"IPAMincho"}), outline("vl.ttf", {"VL Gothic"})},
     std::pair{"/fonts/vl.ttf", "VL Gothic"}},
    {"an unknown family when it is the only one",
     {},
     {outline("DroidSansFallback.ttf", {"Droid Sans Fallback"})},
     std::pair{"/fonts/DroidSansFallback.ttf", "Droid Sans Fallback"}},
    {"an upright face, then the one nearest regular weight",
     {},
     {outline("a_bold.otf", {"Noto Sans CJK JP"}, 200),
      outline("b_light.otf", {"Noto Sans CJK JP"}, 50),
      outline("c_italic.otf", {"Noto Sans CJK JP"}, 80, false),
      outline("d_medium.otf", {"Noto Sans CJK JP"}, 100)},
     std::pair{"/fonts/d_medium.otf", "Noto Sans CJK JP"}},
    {"a font without a family is named by its file",
     {},
     {outline("nameless.ttf", {})},
     std::pair{"/fonts/nameless.ttf", "nameless"}},
};

TEST(FontSearch, ChoosesTheBestCandidate) {
  for (const ChoiceCase& c : k_choices) {
    // Adds the row's description to any failure below, which would otherwise not tell which row it
    // came from.
    SCOPED_TRACE(c.what);
    const std::optional<FontChoice> choice = choose_font(c.bitmaps, c.outlines);
    // Ends the test on a mismatch, since the lines below dereference both optionals.
    ASSERT_EQ(choice.has_value(), c.chosen.has_value());
    // Both are empty here, as the row expects, and there is nothing left to compare.
    if (!choice) continue;
    EXPECT_EQ(choice->file, c.chosen->first);
    EXPECT_EQ(choice->name, c.chosen->second);
  }
}

}  // namespace
}  // namespace mkfont
