// Fuzz target: volmi-mkfont's reading of a font file, BDF, PCF (plain or gzipped) or anything
// else FreeType takes, as far as drawing both kanji font files from it. A font it cannot use may
// only end in an Error, the message volmi-mkfont prints.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/mkfont/glyph_source.h"
#include "tools/mkfont/jis_table.h"
#include "tools/mkfont/kanji_fonts.h"
#include "tools/mkfont/mkfont_error.h"

namespace {

// The font file: one file in memory, rewritten for each input and opened by its name, the way
// volmi-mkfont opens a font.
class FontFile {
 public:
  FontFile() : fd_(memfd_create("font", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string& hold(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) {
      std::abort();
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mkfont::JisTable table;
  static FontFile file;
  const std::string& path = file.hold(data, size);
  try {
    mkfont::GlyphSource source(path);
    const mkfont::KanjiFonts fonts = mkfont::draw_kanji_fonts(source, table);
    if (fonts.found < 0 || fonts.found > mkfont::k_assigned_characters) std::abort();
  } catch (const mkfont::Error&) {
  }
  return 0;
}
