// The font volmi-mkfont takes when it is given none: the best Japanese font installed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mkfont {

// A bitmap font as a fonts.dir file lists it: the file and its X logical font description
// ("-misc-fixed-medium-r-normal--16-150-75-75-c-160-jisx0208.1990-0").
struct BitmapFont {
  std::filesystem::path file;
  std::string name;
};

// A Japanese outline font fontconfig knows.
struct OutlineFont {
  std::filesystem::path file;
  std::vector<std::string> families;  // every family name the font gives, its first one first
  int weight = 80;                    // fontconfig's scale: 80 regular, 200 bold
  bool upright = true;
};

struct FontChoice {
  std::filesystem::path file;
  std::string name;  // how the font calls itself: its X name or its family
};

// The fonts listed in `dir`/fonts.dir (the index X11 keeps of a font directory) whose files
// exist; none when there is no such file.
std::vector<BitmapFont> read_fonts_dir(const std::filesystem::path& dir);

// The fonts of every fonts.dir found in `roots` and the directories below them.
std::vector<BitmapFont> bitmap_fonts_under(const std::vector<std::filesystem::path>& roots);

// The font directories fontconfig is configured with (those of FONTCONFIG_FILE when it is set);
// /usr/share/fonts and /usr/local/share/fonts when it names none.
std::vector<std::filesystem::path> configured_font_directories();

// The outline fonts fontconfig knows that cover Japanese and are the first face of their file
// (the one volmi-mkfont reads).
std::vector<OutlineFont> japanese_outline_fonts();

// The best of the candidates: j90-16, then shnmk16, then any other 16-pixel JIS X 0208 bitmap
// font, then a Japanese outline font (IPAGothic, Noto Sans CJK JP and other well-known families
// first). Among equals an upright face comes first, then the one nearest regular weight, then
// the path that sorts first. None when no candidate is a font volmi-mkfont can take.
std::optional<FontChoice> choose_font(const std::vector<BitmapFont>& bitmaps,
                                      const std::vector<OutlineFont>& outlines);

// choose_font over the bitmap fonts of the configured font directories and, only when none of
// them will do, the Japanese outline fonts.
std::optional<FontChoice> find_installed_font();

}  // namespace mkfont
