#include "hosts/page_history.h"

#include <algorithm>
#include <array>

#if VOLMI_HISTORY_DEFLATE
#include <zlib.h>
#endif

namespace page_history {
namespace {

// Glyph rows are 16 pixels high and start at the top of the screen, so a band of 16 rows read
// column by column turns each character cell into blocks of 16 bytes, which recur on a page and
// from page to page. On pages of a novel this keeps 640 × 400 pages in 1-3 KB (each one deflated
// by itself: 6 KB).
constexpr int k_band_rows = 16;
// The ids of a page's blocks are a few KB of varints: a window of 4 KB holds them, and a small
// window keeps zlib's state at about 40 KB (260 KB with its defaults).
#if VOLMI_HISTORY_DEFLATE
constexpr int k_deflate_level = 6, k_window_bits = 12, k_memory_level = 5;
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
// A page's list of ids as it is kept: deflated by itself; empty when zlib lacks memory.
std::vector<std::uint8_t> store_ids(const std::vector<std::uint8_t>& varints) {
  z_stream z{};
  if (deflateInit2(&z, k_deflate_level, Z_DEFLATED, k_window_bits, k_memory_level,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(varints.size())));
  z.next_in = const_cast<Bytef*>(varints.data());
  z.avail_in = static_cast<uInt>(varints.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) return {};
  out.shrink_to_fit();
  return out;
}

// The varints of a kept list, `length` bytes before it was stored; false if they cannot be had.
bool stored_ids(const std::vector<std::uint8_t>& stored, std::size_t length,
                std::vector<std::uint8_t>& varints) {
  varints.resize(length);
  uLongf got = static_cast<uLongf>(length);
  return uncompress(varints.data(), &got, stored.data(), static_cast<uLong>(stored.size())) ==
             Z_OK &&
         got == length;
}
#else
// Without zlib (the browser build) the varints are kept as they are: the blocks are stored once
// for all pages anyway, so a page costs some 2-4 KB instead of 1-3 KB.
std::vector<std::uint8_t> store_ids(const std::vector<std::uint8_t>& varints) {
  return varints;
}

bool stored_ids(const std::vector<std::uint8_t>& stored, std::size_t length,
                std::vector<std::uint8_t>& varints) {
  varints = stored;
  return varints.size() == length;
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
         palette == other.palette && blocks == other.blocks;
}

PageHistory::PageHistory(Limits limits) : limits_(limits) {}

void PageHistory::release_blocks(const std::vector<std::uint32_t>& ids) {
  for (const std::uint32_t id : ids) blocks_.release(id);
}

void PageHistory::drop_oldest() {
  const Stored& oldest = pages_.front();
  // The ids were stored here, so they come back; if zlib lacks memory the blocks stay held.
  std::vector<std::uint8_t> varints;
  if (stored_ids(oldest.blocks, oldest.id_bytes, varints)) release_blocks(read_varints(varints, 0));
  bytes_ -= oldest.cost();
  pages_.pop_front();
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
  std::vector<std::uint32_t> ids;
  ids.reserve(block_count(screen.height, columns));
  std::vector<std::uint8_t> varints;
  for_each_block(screen.height, columns, [&](std::size_t at, std::size_t rows) {
    Block block{};
    std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(at), rows, block.begin());
    ids.push_back(blocks_.add(block));
    put_varint(varints, ids.back());
  });
  page.id_bytes = varints.size();
  page.blocks = store_ids(varints);
  if (page.blocks.empty() || (!pages_.empty() && pages_.back().same_picture(page))) {
    release_blocks(ids);  // out of memory in zlib (the page is not kept), or kept already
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
  const int bits = bits_for(stored.palette.size());
  const std::size_t columns = row_bytes(stored.width, bits);
  std::vector<std::uint8_t> varints;
  if (!stored_ids(stored.blocks, stored.id_bytes, varints)) return std::nullopt;
  const std::vector<std::uint32_t> ids = read_varints(varints, block_count(stored.height, columns));
  if (ids.size() != block_count(stored.height, columns)) return std::nullopt;
  std::vector<std::uint8_t> packed(columns * static_cast<std::size_t>(stored.height));
  std::size_t next = 0;
  for_each_block(stored.height, columns, [&](std::size_t at, std::size_t rows) {
    const Block& block = blocks_.block(ids[next++]);
    std::copy_n(block.begin(), rows, packed.begin() + static_cast<std::ptrdiff_t>(at));
  });
  Page page;
  page.mode = stored.mode;
  page.width = stored.width;
  page.height = stored.height;
  unpack(packed, stored.palette, bits, page);
  return page;
}

}  // namespace page_history
