// volmi-mkfont FONT [DIR]: writes DIR/k1font16.fnt and DIR/k2font16.fnt from an installed font.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/printable.h"
#include "tools/mkfont/font_file_writer.h"
#include "tools/mkfont/glyph_source.h"
#include "tools/mkfont/jis_table.h"
#include "tools/mkfont/kanji_fonts.h"
#include "tools/mkfont/mkfont_error.h"

namespace {

constexpr std::string_view k_help = R"(Usage: volmi-mkfont FONT [DIR]

Builds the two kanji font files volmi draws double-byte characters with,
from a font installed on this machine, and writes them into DIR (default:
the current directory):

  k1font16.fnt  JIS X 0208 rows 1-47 (symbols, kana, level 1 kanji)
  k2font16.fnt  JIS X 0208 rows 48-84 (level 2 kanji)

Each file holds one 16 x 16 bitmap of 32 bytes for every cell of its rows;
a character the font lacks is left blank. Each file is replaced whole or
not at all.

FONT may be
  - a 16-pixel bitmap font (BDF, PCF or PCF.gz) encoded in JIS X 0208
    (CHARSET_REGISTRY "JISX0208.*") or in Unicode ("ISO10646"), or
  - an outline font (TrueType or OpenType) with a Unicode or Shift-JIS
    character map, rendered at 16 pixels.

To get a public-domain font with every character of JIS X 0208:

  sudo apt install xfonts-intl-japanese
  volmi-mkfont /usr/share/fonts/X11/misc/j90-16.pcf.gz

Options:
  -h, --help  show this help and exit

Exit status: 0 on success, 1 when the font or the files fail, 2 for wrong
arguments.
)";

constexpr int k_usage_status = 2;

int usage_error(const std::string& message) {
  std::cerr << "volmi-mkfont: " << printable(message) << "; try 'volmi-mkfont --help'\n";
  return k_usage_status;
}

// Throws Error unless `dir` is a directory this process can create files in.
void check_output_directory(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) throw mkfont::Error(dir + ": no such directory");
    throw mkfont::Error("cannot use " + dir + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(st.st_mode)) throw mkfont::Error(dir + ": not a directory");
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    throw mkfont::Error("cannot write to " + dir + ": " + std::strerror(errno));
  }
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
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option '" + arg + "'");
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.empty()) return usage_error("no FONT given");
  if (operands.size() > 2) return usage_error("too many arguments");
  const std::string& font_path = operands[0];
  const bool dir_given = operands.size() == 2;
  const std::string dir = dir_given ? operands[1] : ".";

  try {
    check_output_directory(dir);
    mkfont::finish_interrupted_replacement(dir, {mkfont::k_k1_name, mkfont::k_k2_name});
    const mkfont::JisTable table;
    mkfont::GlyphSource source(font_path);
    const mkfont::KanjiFonts fonts = mkfont::draw_kanji_fonts(source, table);
    if (fonts.found == 0) {
      throw mkfont::Error(font_path + " has none of the JIS X 0208 characters; nothing written");
    }
    mkfont::write_files_atomically(dir,
                                   {{mkfont::k_k1_name, fonts.k1}, {mkfont::k_k2_name, fonts.k2}});

    auto shown = [&](const char* name) {
      return dir_given ? (std::filesystem::path(dir) / name).string() : std::string(name);
    };
    std::cout << "volmi-mkfont: " << fonts.found << " of " << mkfont::k_assigned_characters
              << " JIS X 0208 characters found in " << printable(font_path) << "; wrote "
              << printable(shown(mkfont::k_k1_name)) << " and "
              << printable(shown(mkfont::k_k2_name)) << '\n';
    return 0;
  } catch (const std::exception& e) {
    // Messages quote paths and the font's own names: nothing in them may act on a terminal.
    std::cerr << "volmi-mkfont: " << printable(e.what()) << '\n';
    return 1;
  }
}
