#include "hosts/page_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string_view>

#include "fonts/glyphs.h"
#include "fonts/narrow_font.h"
#include "fonts/sjis.h"
#include "hosts/cell_bits.h"
#include "pc/shift_jis_conversion.h"

namespace page_text {
namespace {

constexpr std::size_t k_columns = 80;
constexpr std::size_t k_line_height = 16;
constexpr int k_screen_width = 640;
constexpr std::size_t k_k1_glyphs = k_k2_first_index;  // rows 1-47
constexpr std::size_t k_k2_glyphs = 3478;              // rows 48-84

using CellRows = cell_bits::Cell;
// A double-byte glyph as two cells side by side: the left column's 16 rows, then the right's.
using WideKey = std::array<std::uint8_t, 32>;

// The hash of a bitmap of 16 or 32 bytes: each 8-byte word mixed and multiplied by a constant
// of its place, independently of the others (so the multiplications overlap), and the products
// folded together. A double-byte glyph is two cells side by side, so its hash is the first
// cell's part as a left half and the second's as a right half (k_right), which a line works out
// once for each cell.
constexpr std::uint64_t k_multipliers[4] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu,
                                            0x165667B19E3779F9u, 0xD6E8FEB86659FD93u};
constexpr std::size_t k_right = 2;

std::uint64_t word_at(const std::uint8_t* bytes) {
  std::uint64_t w;
  std::memcpy(&w, bytes, sizeof w);
  return w;
}
// A 16-byte cell's part of the hash, as the left half (place 0) or the right half (k_right).
std::uint64_t cell_part(const std::uint8_t* cell, std::size_t place) {
  return word_at(cell) * k_multipliers[place] ^ word_at(cell + 8) * k_multipliers[place + 1];
}
// Folds the high bits, which the products mix best, into the low ones that pick the slot.
std::uint64_t finish(std::uint64_t parts) {
  return parts ^ parts >> 29 ^ parts >> 47;
}
std::uint64_t hash_of(const std::uint8_t* bitmap, std::size_t bytes) {
  std::uint64_t parts = cell_part(bitmap, 0);
  if (bytes == 32) parts ^= cell_part(bitmap + 16, k_right);
  return finish(parts);
}

// Open addressing over bitmaps of N bytes, each naming a code; filled once and at most a
// quarter full. A slot holds 32 bits of the bitmap's hash beside the entry's number, so that a
// probe reads 8 bytes and compares a whole bitmap only where the hash agrees: the table of all
// kanji stays small enough for the processor's caches.
template <std::size_t N>
class BitmapTable {
 public:
  using Key = std::array<std::uint8_t, N>;

  // Enters `key` for `code` unless an earlier code has it.
  void add(const Key& key, std::uint16_t code) {
    if (4 * (keys_.size() + 1) > slots_.size()) grow();
    const std::uint64_t h = hash_of(key.data(), N);
    const std::size_t i = find(key.data(), h);
    if (slots_[i].entry != 0) return;
    keys_.push_back(key);
    codes_.push_back(code);
    slots_[i] = Slot{static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(keys_.size())};
  }
  // The code of the N bytes at `bitmap`, whose hash_of is `h`; k_unknown if none.
  std::uint16_t code(const std::uint8_t* bitmap, std::uint64_t h) const {
    if (slots_.empty()) return k_unknown;
    const Slot& s = slots_[find(bitmap, h)];
    return s.entry != 0 ? codes_[s.entry - 1] : k_unknown;
  }
  std::uint16_t code(const Key& key) const { return code(key.data(), hash_of(key.data(), N)); }

 private:
  struct Slot {
    std::uint32_t tag = 0;    // the top half of the hash
    std::uint32_t entry = 0;  // the index in keys_ and codes_ + 1; 0 for an empty slot
  };
  static bool same(const Key& a, const std::uint8_t* b) {
    std::uint64_t diff = 0;
    for (std::size_t i = 0; i < N; i += 8) diff |= word_at(a.data() + i) ^ word_at(b + i);
    return diff == 0;
  }
  std::size_t find(const std::uint8_t* bitmap, std::uint64_t h) const {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots_[i].entry != 0 &&
           !(slots_[i].tag == tag && same(keys_[slots_[i].entry - 1], bitmap)))
      i = (i + 1) & mask;
    return i;
  }
  void grow() {
    const std::vector<Key> keys = std::move(keys_);
    const std::vector<std::uint16_t> codes = std::move(codes_);
    slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), Slot{});
    keys_.clear();
    codes_.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) add(keys[i], codes[i]);
  }

  std::vector<Slot> slots_;
  std::vector<Key> keys_;
  std::vector<std::uint16_t> codes_;
};

bool blank(const std::uint8_t* cell) {
  return (word_at(cell) | word_at(cell + 8)) == 0;
}
bool blank(const CellRows& rows) {
  return blank(rows.data());
}

// A glyph of the fonts as the screen reads it (cell_bits): its left cell, then its right one.
WideKey wide_key(const WideGlyph& glyph) {
  WideKey key{};
  const cell_bits::Cell left = cell_bits::cell_of_rows(glyph.data(), 2);
  const cell_bits::Cell right = cell_bits::cell_of_rows(glyph.data() + 1, 2);
  std::copy(left.begin(), left.end(), key.begin());
  std::copy(right.begin(), right.end(), key.begin() + 16);
  return key;
}

CellRows narrow_key(const NarrowGlyph& glyph) {
  return cell_bits::cell_of_rows(glyph.data());
}

bool all_zero(const WideGlyph& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t b) { return b == 0; });
}

// The Shift-JIS code of a JIS X 0208 linear index: each lead byte covers 188 indexes.
std::uint16_t code_of_index(std::size_t index) {
  const std::size_t lead_step = index / 188, t = index % 188;
  const std::size_t lead = lead_step + (lead_step <= 0x1E ? 0x81 : 0xC1);
  const std::size_t trail = t + (t <= 0x3E ? 0x40 : 0x41);
  return static_cast<std::uint16_t>(lead << 8 | trail);
}

// Up to `count` glyphs from the start of the file at `path`; fewer where it is shorter.
std::vector<WideGlyph> read_glyphs(const std::string& path, std::size_t count) {
  std::vector<WideGlyph> glyphs;
  if (path.empty()) return glyphs;
  std::ifstream in(path, std::ios::binary);
  WideGlyph g;
  while (glyphs.size() < count && in.read(reinterpret_cast<char*>(g.data()), g.size()))
    glyphs.push_back(g);
  return glyphs;
}

// The name after the last directory separator, compared without regard to case as DOS does.
bool names(const std::string& name, std::string_view file) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view base =
      std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
  return std::equal(base.begin(), base.end(), file.begin(), file.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

struct Glyphs::Tables {
  BitmapTable<16> narrow;
  BitmapTable<32> wide;
  std::vector<WideGlyph> k1, k2;
  bool k2_open = false;
};

Glyphs::Glyphs() : tables_(std::make_unique<Tables>()) {
  for (std::uint16_t code = 0x20; code < 0xE0; ++code) {
    if (code == 0x80) code = 0xA0;
    NarrowGlyph g{};
    lookup_narrow_glyph(code, g);
    if (!blank(g)) tables_->narrow.add(narrow_key(g), code);
  }
}

Glyphs::~Glyphs() = default;
Glyphs::Glyphs(Glyphs&&) noexcept = default;
Glyphs& Glyphs::operator=(Glyphs&&) noexcept = default;

Glyphs Glyphs::of_font_files(const std::string& k1_path, const std::string& k2_path) {
  Glyphs glyphs;
  Tables& t = *glyphs.tables_;
  t.k1 = read_glyphs(k1_path, k1_path.empty() ? 0 : k_k1_glyphs);
  t.k2_open = !k2_path.empty() && std::ifstream(k2_path, std::ios::binary).is_open();
  t.k2 = read_glyphs(k2_path, k_k2_glyphs);
  for (std::size_t i = 0; i < t.k1.size(); ++i)
    if (!all_zero(t.k1[i])) t.wide.add(wide_key(t.k1[i]), code_of_index(i));
  for (std::size_t i = 0; i < t.k2.size(); ++i)
    if (!all_zero(t.k2[i])) t.wide.add(wide_key(t.k2[i]), code_of_index(i + k_k2_first_index));
  return glyphs;
}

Glyphs Glyphs::of_viewer(const std::vector<pc::FileOpen>& opens) {
  std::string k1, k2;
  for (const pc::FileOpen& open : opens) {
    if (!open.opened || open.text) continue;
    if (names(open.name, "k1font16.fnt")) k1 = open.path;
    if (names(open.name, "k2font16.fnt")) k2 = open.path;
  }
  return of_font_files(k1, k2);
}

bool Glyphs::has_k2() const {
  return tables_->k2_open;
}

std::vector<std::uint16_t> Glyphs::as_drawn(std::uint16_t code) const {
  const Tables& t = *tables_;
  if (code == 0x09 || code == 0x0A) return {};
  if (code < 0x100) {
    if (is_lead_byte(code)) return as_drawn(static_cast<std::uint16_t>(code << 8));
    if (code == 0x80 || code >= 0xFD) return {k_unknown};  // the viewer has no glyph for these
    NarrowGlyph g{};
    lookup_narrow_glyph(code < 0x20 ? std::uint16_t{0x20} : code, g);
    if (blank(g)) return {0x20};
    return {t.narrow.code(narrow_key(g))};
  }
  const DoubleByteChar ch =
      decode_sjis_pair(code >> 8, static_cast<std::int16_t>(code & 0xFF), t.k2_open);
  const std::vector<WideGlyph>& font = ch.in_k2 ? t.k2 : t.k1;
  if (ch.index >= font.size()) return {k_unknown};  // past the end of its font file
  if (all_zero(font[ch.index])) return {0x20, 0x20};
  return {t.wide.code(wide_key(font[ch.index]))};
}

int glyph_lines_of(std::uint8_t mode) {
  switch (mode & 0x7F) {
    case 0x06:
      return 12;
    case 0x10:
      return 21;
    case 0x74:
      return 24;
    default:
      return 0;
  }
}

PageText Glyphs::read(const pc::Screen& screen) const {
  PageText page;
  const int lines = screen.graphics ? glyph_lines_of(screen.mode) : 0;
  if (lines == 0 || screen.pixels == nullptr || screen.width != k_screen_width ||
      screen.height < lines * static_cast<int>(k_line_height))
    return page;
  const Tables& t = *tables_;
  page.lines.resize(static_cast<std::size_t>(lines));
  // One glyph line's cells side by side, 16 bytes each (so columns c and c + 1 are the 32 bytes
  // of a double-byte glyph at c), and each cell's parts of the hash.
  std::array<std::uint8_t, 16 * k_columns> cells;
  const auto width = static_cast<std::size_t>(screen.width);
  for (std::size_t l = 0; l < page.lines.size(); ++l) {
    const std::uint8_t* top = screen.pixels + l * k_line_height * width;
    cell_bits::band_cells(top, width, k_line_height, cells.data());
    std::vector<Cell>& out = page.lines[l].cells;
    out.reserve(k_columns);
    const int line = static_cast<int>(l);
    std::size_t end = 0;  // after the last glyph
    for (std::size_t c = 0; c < k_columns;) {
      const int column = static_cast<int>(c);
      const std::uint8_t* cell = cells.data() + 16 * c;
      const std::uint64_t part = cell_part(cell, 0);  // 0 for a blank cell
      // A double-byte glyph first: its halves may be blank or look like single-byte glyphs.
      if (c + 1 < k_columns && !(blank(cell) && blank(cell + 16))) {
        const std::uint16_t code = t.wide.code(cell, finish(part ^ cell_part(cell + 16, k_right)));
        if (code != k_unknown) {
          out.push_back(Cell{line, column, 2, code});
          end = out.size();
          c += 2;
          continue;
        }
      }
      if (blank(cell)) {
        out.push_back(Cell{line, column, 1, 0x20});
      } else {
        out.push_back(Cell{line, column, 1, t.narrow.code(cell, finish(part))});
        end = out.size();
      }
      ++c;
    }
    out.resize(end);
  }
  return page;
}

bool wraps_into_next(const PageText& page, int line) {
  if (line < 0 || static_cast<std::size_t>(line) + 1 >= page.lines.size()) return false;
  const Line& here = page.lines[static_cast<std::size_t>(line)];
  const Line& next = page.lines[static_cast<std::size_t>(line) + 1];
  if (here.end_column() == static_cast<int>(k_columns)) return true;
  return here.end_column() == static_cast<int>(k_columns) - 1 && !next.cells.empty() &&
         next.cells.front().width == 2;
}

std::string utf8_of(std::uint16_t code) {
  std::string out;
  char32_t c = 0xFFFD;
  if (code == 0x5C) {
    c = 0xA5;
  } else if (code >= 0x20 && code < 0x7F) {
    c = code;
  } else if (code == 0x7F) {
    c = 0x20;
  } else if (code != k_unknown && code >= 0x80) {
    c = pc::unicode_of(code);
    if (c == 0) c = 0xFFFD;
  }
  append_utf8(out, c);
  return out;
}

std::string utf8_of(const std::vector<Cell>& cells) {
  std::string out;
  for (const Cell& cell : cells) out += utf8_of(cell.code);
  return out;
}

std::string PageText::utf8() const {
  std::string out;
  for (const Line& line : lines) {
    out += utf8_of(line.cells);
    out.push_back('\n');
  }
  return out;
}

}  // namespace page_text
