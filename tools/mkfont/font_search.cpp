/*
 * Ranks the fonts installed on the machine and picks one, bitmap fonts before outline fonts.
 * Bitmap candidates come from walking directories and parsing the fonts.dir files found there;
 * outline candidates come from a fontconfig query. Both kinds are turned into the same Rank tuple,
 * so one smaller-is-better comparison in choose_font orders them all. The two functions that ask
 * fontconfig each load their own configuration and free it on return, so no state passes from call
 * to call.
 */
#include "tools/mkfont/font_search.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>
#include <tuple>

namespace mkfont {
namespace {

namespace fs = std::filesystem;

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 name such as "IPAゴシック"
// pass through unharmed.
std::string lowercase(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The result is a view into the caller's text and lives no longer than it. '\r' counts as blank so
// that a file with CRLF line ends parses like any other.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// One line of a fonts.dir: a file name, quoted when it holds blanks, then the font's name.
std::optional<BitmapFont> parse_fonts_dir_line(std::string_view line) {
  line = trim(line);
  std::string_view file;
  if (line.starts_with('"')) {
    const auto close = line.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    file = line.substr(1, close - 1);
    line.remove_prefix(close + 1);
  } else {
    const auto blank = line.find_first_of(" \t");
    // A lone word has no name after it, and a blank line is empty once trimmed: both end here.
    if (blank == std::string_view::npos) return std::nullopt;
    file = line.substr(0, blank);
    line.remove_prefix(blank);
  }
  std::string_view name = trim(line);
  // The size test keeps a single '"' from serving as both the opening and the closing quote.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  if (file.empty() || name.empty()) return std::nullopt;
  return BitmapFont{fs::path(file), std::string(name)};
}

// The fields of an X logical font description that decide whether volmi-mkfont can take it:
// -FOUNDRY-FAMILY-WEIGHT-SLANT-SETWIDTH-STYLE-PIXELS-POINTS-RESX-RESY-SPACING-WIDTH-REGISTRY-ENC
struct XlfdFields {
  std::string weight, slant, pixels, registry;
};

// Splits at every '-' and wants exactly 15 pieces.
// "-misc-fixed-medium-r-normal--16-150-75-75-c-160-jisx0208.1990-0" gives "" at 0, "medium" at 3,
// "r" at 4, "16" at 7 and "jisx0208.1990" at 13. An alias such as "fixed" gives one piece and is
// refused.
std::optional<XlfdFields> parse_xlfd(std::string_view name) {
  constexpr std::size_t k_fields = 15;  // counting the empty one before the leading '-'
  std::array<std::string_view, k_fields> fields;
  std::size_t n = 0;
  for (;;) {
    const auto dash = name.find('-');
    // Tested before the write: a sixteenth piece ends the parse instead of landing past the array.
    if (n == k_fields) return std::nullopt;
    fields[n++] = name.substr(0, dash);
    if (dash == std::string_view::npos) break;
    name.remove_prefix(dash + 1);
  }
  if (n != k_fields || !fields[0].empty()) return std::nullopt;
  return XlfdFields{lowercase(fields[3]), lowercase(fields[4]), std::string(fields[7]),
                    lowercase(fields[13])};
}

// The file's name up to its first dot: "j90-16" for j90-16.pcf.gz.
std::string font_stem(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.substr(0, name.find('.'));
}

bool regular_weight(std::string_view weight) {
  return weight == "medium" || weight == "regular" || weight == "normal" || weight == "book";
}

// Gothic faces first: their even strokes stay whole at 16 pixels, where a mincho's thin
// horizontals break up.
constexpr std::array<std::string_view, 8> k_outline_families = {
    "ipagothic",   "ipaexgothic", "notosanscjkjp", "vlgothic",
    "takaogothic", "ipamincho",   "ipaexmincho",   "notoserifcjkjp"};

// Family names as fontconfig compares them: case and blanks do not count.
std::string family_key(std::string_view family) {
  std::string key = lowercase(family);
  std::erase(key, ' ');
  return key;
}

// Smaller is better: the tier, then a slanted face after an upright one, then how far the face
// is from regular weight, then the path.
using Rank = std::tuple<int, bool, int, std::string>;

// Bitmaps hold tiers 0 to 2 and outlines start at 3, so the worst bitmap still beats the best
// outline font. The eight known families take 3 to 10, and an unknown family gets 11.
constexpr int k_j90_tier = 0, k_shinonome_tier = 1, k_other_bitmap_tier = 2, k_outline_tier = 3;
constexpr int k_regular_weight = 80;  // FC_WEIGHT_REGULAR

// The X name decides whether a font is usable at all; the file name only sets its tier. A
// j90-16.bdf whose X name says 24 pixels therefore gets no rank.
std::optional<Rank> bitmap_rank(const BitmapFont& font) {
  const auto xlfd = parse_xlfd(font.name);
  if (!xlfd || xlfd->pixels != "16" || !xlfd->registry.starts_with("jisx0208")) {
    return std::nullopt;
  }
  const std::string stem = font_stem(font.file);
  const int tier = stem == "j90-16"    ? k_j90_tier
                   : stem == "shnmk16" ? k_shinonome_tier
                                       : k_other_bitmap_tier;
  // false sorts before true, so upright ("r") wins. Weight is just regular or not here, since X
  // names give it as a word.
  return Rank{tier, xlfd->slant != "r", regular_weight(xlfd->weight) ? 0 : 1, font.file.string()};
}

Rank outline_rank(const OutlineFont& font) {
  // Starts at the unknown tier and drops to the best one that any of the font's family names
  // earns.
  int tier = k_outline_tier + static_cast<int>(k_outline_families.size());
  for (const std::string& family : font.families) {
    const auto known =
        std::find(k_outline_families.begin(), k_outline_families.end(), family_key(family));
    if (known != k_outline_families.end()) {
      tier = std::min(tier, k_outline_tier + static_cast<int>(known - k_outline_families.begin()));
    }
  }
  // Weight counts by distance on either side of 80: 100 is 20 away and beats 50, which is 30 away.
  return Rank{tier, !font.upright, std::abs(font.weight - k_regular_weight), font.file.string()};
}

// Makes a C destroy function part of the deleter's type, so the handle stores no function pointer.
// unique_ptr skips the deleter when it holds null, so a failed create call needs no special care.
template <typename T, void (*destroy)(T*)>
struct Destroyer {
  void operator()(T* p) const { destroy(p); }
};
template <typename T, void (*destroy)(T*)>
using FcHandle = std::unique_ptr<T, Destroyer<T, destroy>>;

const char* as_text(const FcChar8* text) {
  return reinterpret_cast<const char*>(text);
}

}  // namespace

std::vector<BitmapFont> read_fonts_dir(const fs::path& dir) {
  std::ifstream in(dir / "fonts.dir");
  std::vector<BitmapFont> fonts;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // The first line counts the entries.
    const bool count = first && trim(line).find_first_not_of("0123456789") == std::string::npos;
    first = false;
    if (count) continue;
    auto font = parse_fonts_dir_line(line);
    if (!font) continue;
    font->file = dir / font->file;
    // With an error code, a file that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(font->file, ec)) fonts.push_back(std::move(*font));
  }
  return fonts;
}

std::vector<BitmapFont> bitmap_fonts_under(const std::vector<fs::path>& roots) {
  std::vector<BitmapFont> fonts;
  auto add = [&](const fs::path& dir) {
    std::vector<BitmapFont> found = read_fonts_dir(dir);
    fonts.insert(fonts.end(), found.begin(), found.end());
  };
  for (const fs::path& root : roots) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    // The iterator yields only what lies below the root, so the root itself is added here.
    add(root);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    // A failed step ends the walk of this root only; the fonts found so far are kept.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Kept apart from ec, which the loop tests: one entry that cannot be examined must not stop
      // the walk.
      std::error_code entry_ec;
      if (it->is_directory(entry_ec)) add(it->path());
    }
  }
  return fonts;
}

std::vector<fs::path> configured_font_directories() {
  std::vector<fs::path> dirs;
  // Loads the configuration without the list of fonts, which is all that the directories need.
  if (FcHandle<FcConfig, FcConfigDestroy> config{FcInitLoadConfig()}) {
    FcHandle<FcStrList, FcStrListDone> list{FcConfigGetFontDirs(config.get())};
    while (const FcChar8* dir = list ? FcStrListNext(list.get()) : nullptr) {
      dirs.emplace_back(as_text(dir));
    }
  }
  // Also reached when the configuration could not be loaded.
  if (dirs.empty()) dirs = {"/usr/share/fonts", "/usr/local/share/fonts"};
  return dirs;
}

std::vector<OutlineFont> japanese_outline_fonts() {
  std::vector<OutlineFont> fonts;
  FcHandle<FcConfig, FcConfigDestroy> config{FcInitLoadConfigAndFonts()};
  FcHandle<FcPattern, FcPatternDestroy> pattern{FcPatternCreate()};
  FcHandle<FcLangSet, FcLangSetDestroy> japanese{FcLangSetCreate()};
  // The listed faces carry only the properties named here; one that the loop below is to read must
  // be added to this list first.
  FcHandle<FcObjectSet, FcObjectSetDestroy> objects{
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr)};
  if (!config || !pattern || !japanese || !objects) return fonts;
  FcLangSetAdd(japanese.get(), reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pattern.get(), FC_LANG, japanese.get());
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  FcHandle<FcFontSet, FcFontSetDestroy> set{FcFontList(config.get(), pattern.get(), objects.get())};
  for (int i = 0; set && i < set->nfont; ++i) {
    const FcPattern* face = set->fonts[i];
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) continue;
    // A later face of a collection has another index. A face that gives no index is kept as the
    // first.
    if (FcPatternGetInteger(face, FC_INDEX, 0, &index) == FcResultMatch && index != 0) continue;
    OutlineFont font{as_text(file), {}, k_regular_weight, true};
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(face, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      font.families.emplace_back(as_text(family));
    }
    // The result is not checked: when the face gives no plain number, the regular weight set above
    // stays.
    FcPatternGetInteger(face, FC_WEIGHT, 0, &font.weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(face, FC_SLANT, 0, &slant);
    font.upright = slant == FC_SLANT_ROMAN;
    fonts.push_back(std::move(font));
  }
  return fonts;
}

std::optional<FontChoice> choose_font(const std::vector<BitmapFont>& bitmaps,
                                      const std::vector<OutlineFont>& outlines) {
  std::optional<Rank> best_rank;
  std::optional<FontChoice> best;
  auto consider = [&](const Rank& rank, const fs::path& file, const std::string& name) {
    // Only a strictly smaller rank replaces the best, so the first of two equal candidates stays.
    // As the path is part of the rank, that takes two entries for the same path.
    if (best_rank && !(rank < *best_rank)) return;
    best_rank = rank;
    best = FontChoice{file, name};
  };
  for (const BitmapFont& font : bitmaps) {
    if (auto rank = bitmap_rank(font)) consider(*rank, font.file, font.name);
  }
  for (const OutlineFont& font : outlines) {
    consider(outline_rank(font), font.file,
             font.families.empty() ? font_stem(font.file) : font.families.front());
  }
  return best;
}

std::optional<FontChoice> find_installed_font() {
  if (auto bitmap = choose_font(bitmap_fonts_under(configured_font_directories()), {})) {
    return bitmap;
  }
  // The slower step of loading every font fontconfig knows is left until no bitmap font has
  // ranked.
  return choose_font({}, japanese_outline_fonts());
}

}  // namespace mkfont
