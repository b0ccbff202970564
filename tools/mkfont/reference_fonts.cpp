/*
 * Turns a BDF or PCF font into a map from char code to 16 x 16 cell. Both readers work out from
 * the font's ascent and a glyph's own box where its top left pixel falls, then hand place() a
 * function that says which pixels are set. read_bdf scans text line by line and draws a glyph at
 * each BITMAP keyword from the values read before it. read_pcf loads the whole file, unpacked if
 * need be, and walks its tables with one PcfTable cursor each; metrics and bitmap offsets come
 * first because the encoding table refers to both by index.
 */
#include "tools/mkfont/reference_fonts.h"

#include <zlib.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace mkfont::reference {
namespace {

// Sets the pixels of a `width` x `height` bitmap whose top left pixel goes to (left, top).
WideGlyph place(int width, int height, int left, int top,
                const std::function<bool(int x, int y)>& inked) {
  WideGlyph cell{};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int cx = left + x, cy = top + y;
      // The cell test comes before inked(), so a glyph that overhangs the cell is clipped and
      // inked() is asked only about pixels that land inside it.
      if (cx < 0 || cx >= 16 || cy < 0 || cy >= 16 || !inked(x, y)) continue;
      // Two bytes a row, the leftmost pixel in the high bit: cx 10, cy 3 is byte 3 * 2 + 1 = 7,
      // mask 0x80 >> 2 = 0x20.
      cell[static_cast<std::size_t>(cy * 2 + cx / 8)] |= static_cast<std::uint8_t>(0x80 >> cx % 8);
    }
  }
  return cell;
}

std::vector<std::uint8_t> read_maybe_gzipped(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads uncompressed files as they are
  if (!file) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[65536];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
  // n keeps gzread's last result past the loop: 0 at the end of the data, negative on an error.
  // Closing first releases the file on both ways out.
  gzclose(file);
  if (n < 0) throw std::runtime_error("cannot read " + path);
  return data;
}

// One table of a PCF file: a format word, then fields in the byte order the format names.
class PcfTable {
 public:
  // Keeps a reference to `data`, which must outlive the table. The format word is read as
  // little-endian whatever it says; big() can choose the order of the later fields only once it is
  // known.
  PcfTable(const std::vector<std::uint8_t>& data, std::size_t offset) : data_(data), pos_(offset) {
    format_ = static_cast<std::uint32_t>(u(4, false));
  }
  std::uint32_t format() const { return format_; }
  std::size_t position() const { return pos_; }
  void skip(std::size_t n) { pos_ += n; }
  std::uint8_t u8() { return static_cast<std::uint8_t>(u(1, true)); }
  std::int16_t i16() { return static_cast<std::int16_t>(u(2, big())); }
  std::int32_t i32() { return static_cast<std::int32_t>(u(4, big())); }

 private:
  bool big() const { return (format_ & 4) != 0; }
  std::uint64_t u(std::size_t size, bool big_endian) {
    // The integer readers all pass here, so this check covers skip() as well: a position moved
    // past the end throws at the next read.
    if (pos_ + size > data_.size()) throw std::runtime_error("PCF table runs past the file");
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // Takes the most significant byte first in either order: little-endian 0E 00 00 00 is read
      // from its last byte back and gives 14.
      const std::uint8_t byte = data_[pos_ + (big_endian ? i : size - 1 - i)];
      v = v << 8 | byte;
    }
    pos_ += size;
    return v;
  }

  const std::vector<std::uint8_t>& data_;
  std::size_t pos_;
  std::uint32_t format_ = 0;
};

std::uint32_t little32(const std::vector<std::uint8_t>& d, std::size_t at) {
  if (at + 4 > d.size()) throw std::runtime_error("PCF file too short");
  return static_cast<std::uint32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | d[at + 3] << 24);
}

struct Metric {
  int left_bearing, right_bearing, ascent, descent;
};

// Mirrors the byte, lowest bit first into the result: 0xC1 becomes 0x83.
std::uint8_t reversed_bits(std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r << 1 | (b >> i & 1));
  return r;
}

}  // namespace

CellGlyphs read_bdf(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  CellGlyphs glyphs;
  // These values hold until a later line replaces them, so a glyph is drawn with the FONT_ASCENT,
  // ENCODING and BBX last seen before its BITMAP.
  int font_ascent = 0;
  long encoding = -1;
  int width = 0, height = 0, x_offset = 0, y_offset = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "FONT_ASCENT") {
      words >> font_ascent;
    } else if (keyword == "ENCODING") {
      words >> encoding;
    } else if (keyword == "BBX") {
      words >> width >> height >> x_offset >> y_offset;
    } else if (keyword == "BITMAP") {
      std::vector<std::uint32_t> rows;  // each row's hex digits, left-aligned in 32 bits
      for (int r = 0; r < height && std::getline(in, line); ++r) {
        // The shift below counts digits by the line's length, so trailing blanks and a carriage
        // return go first. "80" becomes 0x80 << 24, its leftmost pixel in bit 31, where x = 0
        // looks.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        auto v = static_cast<std::uint32_t>(std::stoul(line, nullptr, 16));
        v <<= 32 - 4 * line.size();
        rows.push_back(v);
      }
      // The top row follows from the baseline: ascent 14, height 16 and y offset -2 give 14 - (-2
      // + 16) = 0. A code that comes twice keeps its last glyph.
      glyphs[static_cast<std::uint32_t>(encoding)] = place(
          width, height, x_offset, font_ascent - (y_offset + height),
          [&](int x, int y) { return (rows[static_cast<std::size_t>(y)] >> (31 - x) & 1) != 0; });
    }
  }
  return glyphs;
}

CellGlyphs read_pcf(const std::string& path) {
  const std::vector<std::uint8_t> data = read_maybe_gzipped(path);
  if (data.size() < 8 || data[0] != 1 || data[1] != 'f' || data[2] != 'c' || data[3] != 'p') {
    throw std::runtime_error(path + " is not a PCF file");
  }
  std::map<std::uint32_t, std::size_t> table_offsets;  // by table type
  const std::uint32_t tables = little32(data, 4);
  for (std::uint32_t i = 0; i < tables; ++i) {
    // Entries are 16 bytes long from byte 8 on, the type first and the file offset last: entry 1
    // has them at bytes 24 and 36.
    table_offsets[little32(data, 8 + 16 * i)] = little32(data, 8 + 16 * i + 12);
  }
  auto table = [&](std::uint32_t type) {
    auto it = table_offsets.find(type);
    if (it == table_offsets.end())
      throw std::runtime_error(path + " lacks PCF table " + std::to_string(type));
    return PcfTable(data, it->second);
  };
  constexpr std::uint32_t k_accelerators = 2, k_metrics = 4, k_bitmaps = 8, k_encodings = 32,
                          k_bdf_accelerators = 256;

  PcfTable accelerators =
      table(table_offsets.count(k_bdf_accelerators) ? k_bdf_accelerators : k_accelerators);
  accelerators.skip(8);  // seven flags and a pad byte
  const int font_ascent = accelerators.i32();

  PcfTable m = table(k_metrics);
  std::vector<Metric> metrics;
  const bool compressed = (m.format() & 0x100) != 0;
  const int count = compressed ? m.i16() : m.i32();
  for (int i = 0; i < count; ++i) {
    Metric g{};
    if (compressed) {
      // Compressed metrics are single bytes biased by 0x80: 0x8E is 14 and 0x7E is -2.
      g.left_bearing = m.u8() - 0x80;
      g.right_bearing = m.u8() - 0x80;
      m.u8();  // advance
      g.ascent = m.u8() - 0x80;
      g.descent = m.u8() - 0x80;
    } else {
      g.left_bearing = m.i16();
      g.right_bearing = m.i16();
      m.i16();
      g.ascent = m.i16();
      g.descent = m.i16();
      m.i16();  // attributes
    }
    metrics.push_back(g);
  }

  PcfTable b = table(k_bitmaps);
  const std::uint32_t format = b.format();
  // In scan units wider than a byte, the bytes lie in pixel order only when byte order and bit
  // order agree; the pixel lookup below relies on that.
  if ((format >> 4 & 3) != 0 && ((format >> 2) & 1) != ((format >> 3) & 1)) {
    throw std::runtime_error(path + ": bitmaps with swapped scan units are not handled");
  }
  const bool lsb_first = (format & 8) == 0;
  const std::size_t row_pad = std::size_t{1} << (format & 3);
  const auto glyph_count = static_cast<std::size_t>(b.i32());
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < glyph_count; ++i)
    offsets.push_back(static_cast<std::size_t>(b.i32()));
  b.skip(16);  // bitmap sizes for the four paddings
  // The offsets just read count from here, not from the start of the table.
  const std::size_t bitmap_start = b.position();

  PcfTable e = table(k_encodings);
  const int min_byte2 = e.i16(), max_byte2 = e.i16(), min_byte1 = e.i16(), max_byte1 = e.i16();
  e.i16();  // default char
  CellGlyphs glyphs;
  for (int byte1 = min_byte1; byte1 <= max_byte1; ++byte1) {
    for (int byte2 = min_byte2; byte2 <= max_byte2; ++byte2) {
      // Unsigned, so that the mark for a code without a glyph equals 0xFFFF; as an int16_t it
      // would be -1 and never match.
      const auto index = static_cast<std::uint16_t>(e.i16());
      if (index == 0xFFFF) continue;
      const Metric& g = metrics.at(index);
      const int width = g.right_bearing - g.left_bearing, height = g.ascent + g.descent;
      // Rounds the row up to whole bytes, then to row_pad: width 14 with row_pad 4 needs 2 bytes
      // and takes 4.
      const std::size_t stride =
          (static_cast<std::size_t>(width + 7) / 8 + row_pad - 1) / row_pad * row_pad;
      const std::size_t start = bitmap_start + offsets.at(index);
      glyphs[static_cast<std::uint32_t>(byte1 << 8 | byte2)] =
          place(width, height, g.left_bearing, font_ascent - g.ascent, [&](int x, int y) {
            std::uint8_t byte = data.at(start + static_cast<std::size_t>(y) * stride +
                                        static_cast<std::size_t>(x / 8));
            if (lsb_first) byte = reversed_bits(byte);
            return (byte >> (7 - x % 8) & 1) != 0;
          });
    }
  }
  return glyphs;
}

}  // namespace mkfont::reference
