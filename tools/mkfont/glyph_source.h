// A font read with FreeType, drawing JIS X 0208 characters into 16 x 16 cells.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "fonts/glyphs.h"
#include "tools/mkfont/jis_table.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace mkfont {

// How the font numbers its characters.
enum class Encoding { jis, unicode, shift_jis };

class GlyphSource {
 public:
  // Opens the font at `path` and sets it to 16 pixels: a bitmap font's 16-pixel strike, an
  // outline font rendered at 16 pixels per em. Throws Error when the file cannot be read, is not
  // a font, has neither a JIS nor a Unicode encoding, or has no 16-pixel strike.
  explicit GlyphSource(const std::string& path);
  ~GlyphSource();
  GlyphSource(const GlyphSource&) = delete;
  GlyphSource& operator=(const GlyphSource&) = delete;

  Encoding encoding() const { return encoding_; }
  bool outline() const { return outline_; }

  // The font's glyph for `cell`, whose Unicode character is `unicode`, placed on the cell's
  // baseline and clipped to the cell; none when the font has no glyph for it.
  std::optional<WideGlyph> render(JisCell cell, char32_t unicode);

 private:
  struct LibraryDeleter {
    void operator()(FT_LibraryRec_* library) const;
  };
  struct FaceDeleter {
    void operator()(FT_FaceRec_* face) const;
  };

  unsigned glyph_index(JisCell cell, char32_t unicode) const;

  std::string path_;
  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library_;
  std::unique_ptr<FT_FaceRec_, FaceDeleter> face_;
  Encoding encoding_ = Encoding::jis;
  bool outline_ = false;
  int baseline_ = 0;  // pixel rows from the top of the cell down to the baseline
};

}  // namespace mkfont
