#include "hosts/page_history.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hosts/cell_bits.h"

#if VOLMI_HISTORY_DEFLATE
#include <libdeflate.h>
#endif

namespace page_history {
namespace {

// Glyph rows are 16 pixels high and start at the top of the screen, so a band of 16 rows read
// column by column turns each character cell into blocks of 16 bytes, which recur on a page and
// from page to page. On pages of a novel this keeps 640 × 400 pages in 1-3 KB (each one deflated
// by itself: 6 KB). A page of colour 0 and one other, as every page of the viewer is, is read
// straight into the cells of cell_bits, 16 pixels at a time; any other page is packed by rows
// into palette indexes first, a pixel at a time.
constexpr int k_band_rows = 16;
static_assert(k_band_rows == cell_bits::k_band_rows);
// The ids of a page's blocks are a few KB of varints, deflated: libdeflate at level 1 keeps a
// page of the novel in 2.2 KB, as zlib at level 6 did, in a small share of the time (zlib's
// deflate took 40 % of keeping a page).
#if VOLMI_HISTORY_DEFLATE
constexpr int k_deflate_level = 1;
#endif

// Bits per pixel for a page of `colours` colour numbers.
int bits_for(std::size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

std::size_t row_bytes(int width, int bits) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 7) / 8;
}

// Byte (row y, column c) of the row-by-row packing sits at this place of the band order.
std::size_t band_place(std::size_t y, std::size_t c, std::size_t columns, std::size_t height) {
  const std::size_t band = y / k_band_rows * k_band_rows;
  const std::size_t rows = std::min<std::size_t>(k_band_rows, height - band);
  return band * columns + c * rows + (y - band);
}

// The pixels as palette indexes of `bits` bits, most significant first, rows padded to a whole
// byte, in band order.
std::vector<std::uint8_t> pack(const pc::Screen& screen, const std::array<std::uint8_t, 256>& index,
                               int bits) {
  const auto width = static_cast<std::size_t>(screen.width);
  const auto height = static_cast<std::size_t>(screen.height);
  const std::size_t columns = row_bytes(screen.width, bits);
  const std::size_t per_byte = 8 / static_cast<std::size_t>(bits);
  std::vector<std::uint8_t> out(columns * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = screen.pixels + y * width;
    for (std::size_t c = 0; c < columns; ++c) {
      unsigned byte = 0;
      for (std::size_t i = 0; i < per_byte; ++i) {
        const std::size_t x = c * per_byte + i;
        byte = byte << bits | (x < width ? index[row[x]] : 0u);
      }
      out[band_place(y, c, columns, height)] = static_cast<std::uint8_t>(byte);
    }
  }
  return out;
}

void unpack(const std::vector<std::uint8_t>& packed, const std::vector<std::uint8_t>& palette,
            int bits, Page& page) {
  const auto width = static_cast<std::size_t>(page.width);
  const auto height = static_cast<std::size_t>(page.height);
  const std::size_t columns = row_bytes(page.width, bits);
  const std::size_t per_byte = 8 / static_cast<std::size_t>(bits);
  const unsigned mask = (1u << bits) - 1;
  page.pixels.assign(width * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = page.pixels.data() + y * width;
    for (std::size_t c = 0; c < columns; ++c) {
      const unsigned byte = packed[band_place(y, c, columns, height)];
      for (std::size_t i = 0; i < per_byte; ++i) {
        const std::size_t x = c * per_byte + i;
        if (x >= width) break;
        const auto shift = static_cast<unsigned>(bits) * static_cast<unsigned>(per_byte - 1 - i);
        row[x] = palette[byte >> shift & mask];
      }
    }
  }
}

#if VOLMI_HISTORY_DEFLATE
std::vector<std::uint8_t> deflate_bytes(libdeflate_compressor* compressor,
                                        const std::vector<std::uint8_t>& bytes) {
  if (compressor == nullptr) return {};
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, bytes.size()));
  out.resize(
      libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size()));
  out.shrink_to_fit();
  return out;  // empty if it did not fit, which the bound rules out
}

// The `length` bytes that `deflated` holds; empty if they cannot be had.
std::vector<std::uint8_t> inflate_bytes(const std::vector<std::uint8_t>& deflated,
                                        std::size_t length) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  if (d == nullptr) return {};
  std::vector<std::uint8_t> out(length);
  const libdeflate_result result = libdeflate_deflate_decompress(
      d, deflated.data(), deflated.size(), out.data(), out.size(), nullptr);
  libdeflate_free_decompressor(d);
  if (result != LIBDEFLATE_SUCCESS) out.clear();
  return out;
}
#else
// Without libdeflate (the browser build) the varints are kept as they are: the blocks are
// stored once for all pages anyway, so a page costs some 2-4 KB instead of 1-3 KB.
std::vector<std::uint8_t> deflate_bytes(libdeflate_compressor*,
                                        const std::vector<std::uint8_t>& bytes) {
  return bytes;
}

std::vector<std::uint8_t> inflate_bytes(const std::vector<std::uint8_t>& kept, std::size_t length) {
  return kept.size() == length ? kept : std::vector<std::uint8_t>{};
}
#endif

void put_varint(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (; value >= 0x80; value >>= 7) out.push_back(static_cast<std::uint8_t>(value | 0x80));
  out.push_back(static_cast<std::uint8_t>(value));
}

// The ids of `varints`; fewer than `count` if they are cut short.
std::vector<std::uint32_t> read_varints(const std::vector<std::uint8_t>& varints,
                                        std::size_t count) {
  std::vector<std::uint32_t> ids;
  ids.reserve(count);
  std::uint32_t value = 0;
  int shift = 0;
  for (const std::uint8_t byte : varints) {
    value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    shift += 7;
    if ((byte & 0x80) == 0) {
      ids.push_back(value);
      value = 0;
      shift = 0;
    }
  }
  return ids;
}

// The band order cut into blocks: each band's columns in turn, a band's rows (16, fewer at the
// bottom) the first bytes of each block, the rest zero.
template <typename Visit>
void for_each_block(int height, std::size_t columns, Visit visit) {
  const auto h = static_cast<std::size_t>(height);
  for (std::size_t band = 0; band < h; band += k_band_rows) {
    const std::size_t rows = std::min<std::size_t>(k_band_rows, h - band);
    for (std::size_t c = 0; c < columns; ++c) visit(band * columns + c * rows, rows);
  }
}

std::size_t block_count(int height, std::size_t columns) {
  return (static_cast<std::size_t>(height) + k_band_rows - 1) / k_band_rows * columns;
}

}  // namespace

pc::Screen Page::screen() const {
  return pc::Screen{mode, true, width, height, pixels.data(), 0};
}

std::size_t PageHistory::Stored::cost() const {
  return sizeof(Stored) + palette.size() + blocks.size();
}

bool PageHistory::Stored::same_picture(const Stored& other) const {
  return mode == other.mode && width == other.width && height == other.height &&
         cells == other.cells && palette == other.palette && blocks == other.blocks;
}

#if VOLMI_HISTORY_DEFLATE
void PageHistory::FreeCompressor::operator()(libdeflate_compressor* c) const {
  libdeflate_free_compressor(c);
}

PageHistory::PageHistory(Limits limits)
    : limits_(limits), compressor_(libdeflate_alloc_compressor(k_deflate_level)) {}
#else
void PageHistory::FreeCompressor::operator()(libdeflate_compressor*) const {}

PageHistory::PageHistory(Limits limits) : limits_(limits) {}
#endif

void PageHistory::release_blocks(const std::vector<std::uint32_t>& ids) {
  for (const std::uint32_t id : ids) blocks_.release(id);
}

void PageHistory::drop_oldest() {
  const Stored& oldest = pages_.front();
  // The ids were deflated here, so they inflate; without memory for that the blocks stay held.
  release_blocks(read_varints(inflate_bytes(oldest.blocks, oldest.id_bytes), 0));
  bytes_ -= oldest.cost();
  pages_.pop_front();
}

namespace {

// The colour of the first pixel that is not 0, or 0 if there is none.
std::uint8_t first_ink(const std::uint8_t* pixels, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, pixels + i, sizeof word);
    if (word != 0) break;
  }
  for (; i < count; ++i)
    if (pixels[i] != 0) return pixels[i];
  return 0;
}

}  // namespace

// A page of colour 0 and one other, as text pages are: its cells read off the screen as they
// are (cell_bits), 16 pixels at a time. False, with nothing kept, for any other page.
bool PageHistory::pack_cells(const pc::Screen& screen, Stored& page,
                             std::vector<std::uint32_t>& ids, std::vector<std::uint8_t>& varints) {
  const auto width = static_cast<std::size_t>(screen.width);
  const auto height = static_cast<std::size_t>(screen.height);
  if (width % 16 != 0) return false;
  const std::uint8_t ink = first_ink(screen.pixels, width * height);
  std::vector<std::uint8_t> band(2 * width);
  ids.reserve((height + k_band_rows - 1) / k_band_rows * (width / 8));
  varints.reserve(2 * ids.capacity());
  for (std::size_t top = 0; top < height; top += k_band_rows) {
    const std::size_t rows = std::min<std::size_t>(k_band_rows, height - top);
    if (!cell_bits::two_colour_band_cells(screen.pixels + top * width, width, rows, ink,
                                          band.data())) {
      release_blocks(ids);
      ids.clear();
      varints.clear();
      return false;
    }
    for (std::size_t at = 0; at < band.size(); at += 16) {
      Block block;
      std::memcpy(block.data(), band.data() + at, block.size());
      ids.push_back(blocks_.add(block));
      put_varint(varints, ids.back());
    }
  }
  page.cells = true;
  page.palette = {0, ink};
  return true;
}

// Any other page: its colour numbers as indexes into the page's palette, packed by rows.
void PageHistory::pack_rows(const pc::Screen& screen, Stored& page, std::vector<std::uint32_t>& ids,
                            std::vector<std::uint8_t>& varints) {
  std::array<bool, 256> seen{};
  const std::size_t count =
      static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height);
  for (std::size_t i = 0; i < count; ++i) seen[screen.pixels[i]] = true;
  std::array<std::uint8_t, 256> index{};
  for (unsigned v = 0; v < 256; ++v) {
    if (!seen[v]) continue;
    index[v] = static_cast<std::uint8_t>(page.palette.size());
    page.palette.push_back(static_cast<std::uint8_t>(v));
  }
  const int bits = bits_for(page.palette.size());
  const std::size_t columns = row_bytes(screen.width, bits);
  const std::vector<std::uint8_t> packed = pack(screen, index, bits);
  ids.reserve(block_count(screen.height, columns));
  for_each_block(screen.height, columns, [&](std::size_t at, std::size_t rows) {
    Block block{};
    std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(at), rows, block.begin());
    ids.push_back(blocks_.add(block));
    put_varint(varints, ids.back());
  });
}

void PageHistory::keep(const pc::Screen& screen) {
  if (!screen.graphics || screen.pixels == nullptr || screen.width <= 0 || screen.height <= 0)
    return;
  if (!pages_.empty()) {
    const Stored& last = pages_.back();
    if (last.generation == screen.generation && last.mode == screen.mode &&
        last.width == screen.width && last.height == screen.height)
      return;
  }
  Stored page;
  page.mode = screen.mode;
  page.width = screen.width;
  page.height = screen.height;
  page.generation = screen.generation;
  std::vector<std::uint32_t> ids;
  std::vector<std::uint8_t> varints;
  if (!pack_cells(screen, page, ids, varints)) pack_rows(screen, page, ids, varints);
  page.id_bytes = varints.size();
  page.blocks = deflate_bytes(compressor_.get(), varints);
  if (page.blocks.empty() || (!pages_.empty() && pages_.back().same_picture(page))) {
    release_blocks(ids);  // no memory for a compressor (the page is not kept), or kept already
    if (!page.blocks.empty()) pages_.back().generation = screen.generation;
    return;
  }
  bytes_ += page.cost();
  pages_.push_back(std::move(page));
  ++next_number_;
  while (pages_.size() > 1 && (pages_.size() > limits_.pages || bytes() > limits_.bytes))
    drop_oldest();
}

std::optional<Page> PageHistory::page(std::uint64_t number) const {
  if (number < oldest() || number > newest()) return std::nullopt;
  const Stored& stored = pages_[static_cast<std::size_t>(number - oldest())];
  const int bits = stored.cells ? 1 : bits_for(stored.palette.size());
  const std::size_t columns = row_bytes(stored.width, bits);
  const std::vector<std::uint8_t> varints = inflate_bytes(stored.blocks, stored.id_bytes);
  const std::vector<std::uint32_t> ids = read_varints(varints, block_count(stored.height, columns));
  if (ids.size() != block_count(stored.height, columns)) return std::nullopt;
  Page page;
  page.mode = stored.mode;
  page.width = stored.width;
  page.height = stored.height;
  if (stored.cells) {
    const auto width = static_cast<std::size_t>(stored.width);
    const auto height = static_cast<std::size_t>(stored.height);
    page.pixels.resize(width * height);
    std::vector<std::uint8_t> band(2 * width);
    std::size_t next = 0;
    for (std::size_t top = 0; top < height; top += k_band_rows) {
      for (std::size_t at = 0; at < band.size(); at += 16) {
        const Block& block = blocks_.block(ids[next++]);
        std::memcpy(band.data() + at, block.data(), block.size());
      }
      cell_bits::draw_band(band.data(), width, std::min<std::size_t>(k_band_rows, height - top),
                           stored.palette[0], stored.palette[1], page.pixels.data() + top * width);
    }
    return page;
  }
  std::vector<std::uint8_t> packed(columns * static_cast<std::size_t>(stored.height));
  std::size_t next = 0;
  for_each_block(stored.height, columns, [&](std::size_t at, std::size_t rows) {
    const Block& block = blocks_.block(ids[next++]);
    std::copy_n(block.begin(), rows, packed.begin() + static_cast<std::ptrdiff_t>(at));
  });
  unpack(packed, stored.palette, bits, page);
  return page;
}

}  // namespace page_history
