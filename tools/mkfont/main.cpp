// volmi-mkfont [FONT [DIR]]: writes DIR/k1font16.fnt and DIR/k2font16.fnt from an installed
// font, by default the best one installed into the directory volmi looks in first.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/printable.h"
#include "tools/mkfont/font_file_writer.h"
#include "tools/mkfont/font_search.h"
#include "tools/mkfont/glyph_source.h"
#include "tools/mkfont/jis_table.h"
#include "tools/mkfont/kanji_fonts.h"
#include "tools/mkfont/mkfont_error.h"

namespace {

constexpr std::string_view k_help = R"(Usage: volmi-mkfont [FONT [DIR]]

Builds the two kanji font files volmi draws double-byte characters with,
from a font installed on this machine, and writes them into DIR:

  k1font16.fnt  JIS X 0208 rows 1-47 (symbols, kana, level 1 kanji), and
                row 13 as Windows fills it (NEC's special characters)
  k2font16.fnt  JIS X 0208 rows 48-84 (level 2 kanji)

Each file holds one 16 x 16 bitmap of 32 bytes for every cell of its rows;
a character the font lacks is left blank. Row 13's characters that the
font lacks (JIS X 0208 bitmap fonts have none) are drawn from the best
Japanese outline font installed (IPAGothic, ...), when there is one. Each
file is replaced whole or not at all.

DIR defaults to $XDG_DATA_HOME/volmi (~/.local/share/volmi when
XDG_DATA_HOME is not set), where volmi looks for the files; a missing DIR
is created with its parents.

FONT may be
  - a 16-pixel bitmap font (BDF, PCF or PCF.gz) encoded in JIS X 0208
    (CHARSET_REGISTRY "JISX0208.*") or in Unicode ("ISO10646"), or
  - an outline font (TrueType or OpenType) with a Unicode or Shift-JIS
    character map, rendered at 16 pixels.

Without FONT it takes the best font installed and says which:
  1. j90-16 (Debian package xfonts-intl-japanese)
  2. shnmk16 (xfonts-shinonome)
  3. another 16-pixel JIS X 0208 bitmap font
  4. a Japanese outline font fontconfig knows (IPAGothic, Noto Sans CJK JP,
     ...)
Bitmap fonts are found through the fonts.dir files in the font directories
of fontconfig's configuration (FONTCONFIG_FILE chooses another one).

To get a public-domain font with every character of JIS X 0208:

  sudo apt install xfonts-intl-japanese
  volmi-mkfont

or name it: volmi-mkfont /usr/share/fonts/X11/misc/j90-16.pcf.gz

Options:
  -h, --help  show this help and exit
  --version   print the version and exit

Exit status: 0 on success, 1 when no font is found or the font or the
files fail, 2 for wrong arguments.
)";

constexpr int k_usage_status = 2;

int usage_error(const std::string& message) {
  std::cerr << "volmi-mkfont: " << printable(message) << "; try 'volmi-mkfont --help'\n";
  return k_usage_status;
}

// $XDG_DATA_HOME/volmi, or ~/.local/share/volmi when XDG_DATA_HOME is unset, empty or not an
// absolute path (the base directory rules treat such a value as unset): the first directory
// of volmi's data path, by the same rules.
std::filesystem::path default_output_directory() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && data_home[0] == '/') return std::filesystem::path(data_home) / "volmi";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    throw mkfont::Error("neither XDG_DATA_HOME nor HOME is an absolute path; name a DIR");
  }
  return std::filesystem::path(home) / ".local" / "share" / "volmi";
}

// Creates `dir` with its parents when it is missing. Throws Error unless it is then a directory
// this process can create files in.
void prepare_output_directory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    throw mkfont::Error("cannot create " + dir + ": " + (ec ? ec.message() : std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) throw mkfont::Error(dir + ": not a directory");
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    throw mkfont::Error("cannot write to " + dir + ": " + std::strerror(errno));
  }
}

// The best font installed, announced on standard output.
std::string installed_font() {
  const auto choice = mkfont::find_installed_font();
  if (!choice) {
    throw mkfont::Error(
        "no FONT given and none installed to take (j90-16, shnmk16, another 16-pixel JIS X 0208 "
        "bitmap font, a Japanese outline font); install one, for instance with 'sudo apt "
        "install xfonts-intl-japanese', or name a FONT");
  }
  std::cout << "volmi-mkfont: no FONT given; taking " << printable(choice->file.string()) << " ("
            << printable(choice->name) << ")\n";
  return choice->file.string();
}

// Row 13 (①, ㈱, ...), which JIS X 0208 bitmap fonts lack: what the font lacks of it is drawn
// from the best Japanese outline font installed. The line that says so, "" when nothing of
// row 13 is missing.
std::string fill_row_13(mkfont::KanjiFonts& fonts, const std::string& font_path) {
  if (fonts.row_13_missing.empty()) return "";
  const auto outline = mkfont::choose_font({}, mkfont::japanese_outline_fonts());
  int filled = 0;
  std::string from;
  if (outline && outline->file != std::filesystem::path(font_path)) {
    mkfont::GlyphSource fill(outline->file.string());
    filled = mkfont::fill_row_13(fonts, fill);
    from = " and " + std::to_string(filled) + " from " + printable(outline->file.string()) + " (" +
           printable(outline->name) + ")";
  }
  std::string line =
      "volmi-mkfont: row 13 (NEC's special characters): " + std::to_string(fonts.row_13_found) +
      " of " + std::to_string(mkfont::k_row_13_characters) + " in the font" + from;
  if (!fonts.row_13_missing.empty())
    line += "; " + std::to_string(fonts.row_13_missing.size()) + " stay blank";
  return line + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_done && (arg == "-h" || arg == "--help")) {
      std::cout << k_help;
      return 0;
    }
    if (!options_done && arg == "--version") {
      std::cout << "volmi-mkfont " << VOLMI_VERSION << '\n';
      return 0;
    }
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option '" + arg + "'");
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() > 2) return usage_error("too many arguments");

  try {
    const std::string dir =
        operands.size() == 2 ? operands[1] : default_output_directory().string();
    // An earlier run cut short between its renames is finished or undone first, even when this
    // run goes on to fail.
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
      mkfont::finish_interrupted_replacement(dir, {mkfont::k_k1_name, mkfont::k_k2_name});
    }
    const std::string font_path = operands.empty() ? installed_font() : operands[0];
    const mkfont::JisTable table;
    mkfont::GlyphSource source(font_path);
    prepare_output_directory(dir);
    mkfont::KanjiFonts fonts = mkfont::draw_kanji_fonts(source, table);
    const std::string row_13 = fill_row_13(fonts, font_path);
    if (fonts.found == 0) {
      throw mkfont::Error(font_path + " has none of the JIS X 0208 characters; nothing written");
    }
    mkfont::write_files_atomically(dir,
                                   {{mkfont::k_k1_name, fonts.k1}, {mkfont::k_k2_name, fonts.k2}});

    auto shown = [&](const char* name) { return (std::filesystem::path(dir) / name).string(); };
    std::cout << "volmi-mkfont: " << fonts.found << " of " << mkfont::k_assigned_characters
              << " JIS X 0208 characters found in " << printable(font_path) << "; wrote "
              << printable(shown(mkfont::k_k1_name)) << " and "
              << printable(shown(mkfont::k_k2_name)) << '\n'
              << row_13;
    return 0;
  } catch (const std::exception& e) {
    // Messages quote paths and the font's own names: nothing in them may act on a terminal.
    std::cerr << "volmi-mkfont: " << printable(e.what()) << '\n';
    return 1;
  }
}
