#include "tools/mkfont/glyph_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/mkfont/mkfont_error.h"

namespace mkfont {
namespace {

constexpr int k_cell_pixels = 16;

std::string freetype_message(FT_Error error) {
  const char* text = FT_Error_String(error);
  char code[16];
  std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(error));
  return text ? std::string(text) : std::string("FreeType error ") + code;
}

std::string lowercase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The row of the cell the baseline sits on for an outline font: the face's ascender and
// descender, preferably the typographic ones, which CJK fonts set to the ideographic em box,
// scaled so that together they span the cell.
int outline_baseline(FT_Face face) {
  long ascender = face->ascender, descender = face->descender;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0) {
    ascender = os2->sTypoAscender;
    descender = os2->sTypoDescender;
  }
  if (ascender - descender <= 0) return k_cell_pixels * 7 / 8;
  const double baseline = std::round(static_cast<double>(k_cell_pixels * ascender) /
                                     static_cast<double>(ascender - descender));
  return std::clamp(static_cast<int>(baseline), 0, k_cell_pixels);
}

// Moves a span of `size` pixels starting at `start` into the cell where it fits.
int fit_in_cell(int start, int size) {
  if (start + size > k_cell_pixels) start = k_cell_pixels - size;
  return std::max(start, 0);
}

const unsigned char* bitmap_row(const FT_Bitmap& bitmap, unsigned row) {
  // With a negative pitch the rows are stored bottom-up from `buffer`.
  const auto stride = static_cast<std::size_t>(std::abs(bitmap.pitch));
  const unsigned stored_row = bitmap.pitch >= 0 ? row : bitmap.rows - 1 - row;
  return bitmap.buffer + stored_row * stride;
}

bool inked(const FT_Bitmap& bitmap, const unsigned char* row, unsigned x) {
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
      return (row[x / 8] >> (7 - x % 8) & 1) != 0;
    case FT_PIXEL_MODE_GRAY2:
      return (row[x / 4] >> (6 - 2 * (x % 4)) & 3) >= 2;
    case FT_PIXEL_MODE_GRAY4:
      return (row[x / 2] >> (4 - 4 * (x % 2)) & 15) >= 8;
    case FT_PIXEL_MODE_GRAY:
      return row[x] * 2u >= std::max(bitmap.num_grays, static_cast<unsigned short>(2));
    case FT_PIXEL_MODE_BGRA:
      return row[4 * x + 3] >= 128;
    default:
      return false;
  }
}

// Bits per pixel of the pixel modes render() reads; 0 for the others.
unsigned bits_per_pixel(unsigned char pixel_mode) {
  switch (pixel_mode) {
    case FT_PIXEL_MODE_MONO:
      return 1;
    case FT_PIXEL_MODE_GRAY2:
      return 2;
    case FT_PIXEL_MODE_GRAY4:
      return 4;
    case FT_PIXEL_MODE_GRAY:
      return 8;
    case FT_PIXEL_MODE_BGRA:
      return 32;
    default:
      return 0;
  }
}

std::string cell_name(JisCell cell) {
  return "JIS X 0208 row " + std::to_string(cell.row) + " cell " + std::to_string(cell.cell);
}

}  // namespace

void GlyphSource::LibraryDeleter::operator()(FT_LibraryRec_* library) const {
  FT_Done_FreeType(library);
}

void GlyphSource::FaceDeleter::operator()(FT_FaceRec_* face) const {
  FT_Done_Face(face);
}

GlyphSource::GlyphSource(const std::string& path) : path_(path) {
  // FreeType says little about why a file will not open; the file system says more.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw Error(path + ": is a directory");
  if (!std::ifstream(path, std::ios::binary)) {
    throw Error("cannot open " + path + ": " + std::strerror(errno));
  }

  FT_Library library = nullptr;
  if (FT_Error e = FT_Init_FreeType(&library)) {
    throw Error("cannot start FreeType: " + freetype_message(e));
  }
  library_.reset(library);

  FT_Face face = nullptr;
  if (FT_Error e = FT_New_Face(library, path.c_str(), 0, &face)) {
    if (e == FT_Err_Unknown_File_Format || e == FT_Err_Invalid_File_Format) {
      throw Error(path + ": not a font file (BDF, PCF, TrueType or OpenType) FreeType can read");
    }
    throw Error("cannot read " + path + ": " + freetype_message(e));
  }
  face_.reset(face);

  // Bitmap fonts name their encoding; outline fonts are chosen by their character maps.
  const char* charset_encoding = nullptr;
  const char* charset_registry = nullptr;
  if (FT_Get_BDF_Charset_ID(face, &charset_encoding, &charset_registry) == 0 && charset_registry) {
    const std::string registry = lowercase(charset_registry);
    if (registry.starts_with("jisx0208")) {
      encoding_ = Encoding::jis;
      // A JIS font's one character map has no FreeType encoding: the char codes are the JIS
      // codes themselves.
      if (face->num_charmaps < 1 || FT_Set_Charmap(face, face->charmaps[0]) != 0) {
        throw Error(path + ": the font has no character map");
      }
    } else if (registry.starts_with("iso10646") &&
               FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
      encoding_ = Encoding::unicode;
    } else {
      throw Error(path + ": encoding " + charset_registry + "-" +
                  (charset_encoding ? charset_encoding : "") +
                  " is neither JIS X 0208 (JISX0208) nor Unicode (ISO10646)");
    }
  } else if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    encoding_ = Encoding::unicode;
  } else if (FT_Select_Charmap(face, FT_ENCODING_SJIS) == 0) {
    encoding_ = Encoding::shift_jis;
  } else {
    throw Error(path + ": the font has neither a Unicode nor a JIS character map");
  }

  if (FT_IS_SCALABLE(face)) {
    outline_ = true;
    if (FT_Error e = FT_Set_Pixel_Sizes(face, 0, k_cell_pixels)) {
      throw Error("cannot set " + path + " to 16 pixels: " + freetype_message(e));
    }
    baseline_ = outline_baseline(face);
    return;
  }
  std::string strikes;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& size = face->available_sizes[i];
    if (size.height == k_cell_pixels || (size.y_ppem + 32) >> 6 == k_cell_pixels) {
      if (FT_Error e = FT_Select_Size(face, i)) {
        throw Error("cannot select the 16-pixel strike of " + path + ": " + freetype_message(e));
      }
      baseline_ = static_cast<int>(face->size->metrics.ascender >> 6);
      return;
    }
    strikes += (strikes.empty() ? "" : ", ") + std::to_string(size.height);
  }
  throw Error(path + ": no 16-pixel strike" +
              (strikes.empty() ? std::string() : " (its strikes: " + strikes + " pixels)"));
}

GlyphSource::~GlyphSource() = default;

unsigned GlyphSource::glyph_index(JisCell cell, char32_t unicode) const {
  FT_Face face = face_.get();
  switch (encoding_) {
    case Encoding::jis:
      return FT_Get_Char_Index(face, jis_code(cell));
    case Encoding::shift_jis:
      return FT_Get_Char_Index(face, shift_jis_code(cell));
    case Encoding::unicode:
      if (FT_UInt index = FT_Get_Char_Index(face, unicode)) return index;
      if (auto variant = unicode_variant(unicode)) return FT_Get_Char_Index(face, *variant);
      return 0;
  }
  return 0;
}

std::optional<WideGlyph> GlyphSource::render(JisCell cell, char32_t unicode) {
  // Glyph 0 is the font's default glyph, drawn for characters it lacks.
  const unsigned index = glyph_index(cell, unicode);
  if (index == 0) return std::nullopt;
  FT_Face face = face_.get();
  // A glyph the font maps and FreeType cannot load or draw is damage in the font, not a
  // character it lacks.
  if (FT_Error e = FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) {
    throw Error(path_ + ": cannot load the glyph of " + cell_name(cell) + ": " +
                freetype_message(e));
  }
  const FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
    if (FT_Error e = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) {
      throw Error(path_ + ": cannot draw the glyph of " + cell_name(cell) + ": " +
                  freetype_message(e));
    }
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  const unsigned bits = bits_per_pixel(bitmap.pixel_mode);
  if (bits == 0) {
    throw Error(path_ + ": glyphs of pixel mode " + std::to_string(bitmap.pixel_mode) +
                " are not supported");
  }
  // A BDF glyph with a bounding box and no BITMAP lines comes with its size set and no pixels.
  const bool has_pixels = bitmap.rows > 0 && bitmap.width > 0;
  if (has_pixels &&
      (bitmap.buffer == nullptr ||
       static_cast<std::size_t>(std::abs(bitmap.pitch)) * 8 < std::size_t{bitmap.width} * bits)) {
    throw Error(path_ + ": the glyph of " + cell_name(cell) + " has no bitmap");
  }

  // A bitmap font places its glyphs itself and is clipped to the cell; an outline glyph comes
  // cropped to its ink and is moved into the cell whole where it fits, a proportional one
  // centred on its advance.
  int top = baseline_ - slot->bitmap_top;
  int left = slot->bitmap_left;
  if (outline_) {
    const auto advance = static_cast<int>(slot->advance.x >> 6);
    if (advance > 0 && advance < k_cell_pixels) left += (k_cell_pixels - advance) / 2;
    top = fit_in_cell(top, static_cast<int>(bitmap.rows));
    left = fit_in_cell(left, static_cast<int>(bitmap.width));
  }

  WideGlyph glyph{};
  if (!has_pixels) return glyph;  // a blank glyph, the ideographic space say
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    const int y = top + static_cast<int>(r);
    if (y < 0 || y >= k_cell_pixels) continue;
    const unsigned char* row = bitmap_row(bitmap, r);
    for (unsigned c = 0; c < bitmap.width; ++c) {
      const int x = left + static_cast<int>(c);
      if (x < 0 || x >= k_cell_pixels || !inked(bitmap, row, c)) continue;
      glyph[static_cast<std::size_t>(2 * y + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return glyph;
}

}  // namespace mkfont
