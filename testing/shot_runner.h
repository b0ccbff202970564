// Support for end-to-end tests: runs volmi-shot as a user would, reads the pages it writes, and
// reads text cells and glyph cells off a page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fonts/glyphs.h"
#include "pc/cp437_font.h"

namespace testing_support {

// A directory that lives as long as the object, inside `parent`.
class TempDir {
 public:
  explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The path of `name` in the directory, as text.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// Where files rewritten many times a second are best kept: /dev/shm, in memory, where the
// system has it (on a disk each rewrite costs a flush), else the temporary directory.
std::filesystem::path memory_directory();

struct ShotResult {
  int status = -1;
  std::string out, err;  // volmi-shot's standard output and standard error
};

// Runs volmi-shot with `shot_args`, then --, then `viewer_args`, in directory `cwd`.
ShotResult run_shot(const std::vector<std::string>& shot_args,
                    const std::vector<std::string>& viewer_args, const std::filesystem::path& cwd);

// An 8-bit palette PNG as volmi-shot writes it: one colour number per pixel.
struct Page {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  bool operator==(const Page&) const = default;
};
std::optional<Page> read_page(const std::filesystem::path& png);

// The text of a text row, read back by matching each cell with `font` (colour 7 on 0); a cell
// that matches no character reads as '?'.
std::string text_row(const Page& page, int row, const pc::CharacterFont& font);

// Whether the 8 × 16 (or 16 × 16) cell at glyph line, column shows exactly `glyph` in colour 7.
bool shows_narrow(const Page& page, int line, int column, const NarrowGlyph& glyph);
bool shows_wide(const Page& page, int line, int column, const WideGlyph& glyph);
// Lit pixels (non-zero) in a rectangle.
int lit_pixels(const Page& page, int x, int y, int width, int height);

// A font file of `glyphs` glyphs in which glyph i is indexed_glyph(first + i): recognisable by
// its first two bytes, which hold first + i, and never blank.
std::string indexed_font_file(int glyphs, int first = 0);
WideGlyph indexed_glyph(int index);

}  // namespace testing_support
