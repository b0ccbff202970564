#include "hosts/page_history.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace page_history {
namespace {

// Glyph rows are 16 pixels high and start at the top of the screen, so a band of 16 rows read
// column by column turns each character cell into one run of bytes, and deflate finds the
// characters that recur on the page. On pages of a novel this packed 640 × 400 pages to 5.9 KB
// (row by row: 16 KB) at about 1.5 ms a page.
constexpr int k_band_rows = 16;
constexpr int k_deflate_level = 6;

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

std::vector<std::uint8_t> deflate_bytes(const std::vector<std::uint8_t>& bytes) {
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(length);
  if (compress2(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()),
                k_deflate_level) != Z_OK) {
    return {};
  }
  out.resize(length);
  out.shrink_to_fit();
  return out;
}

}  // namespace

pc::Screen Page::screen() const {
  return pc::Screen{mode, true, width, height, pixels.data(), 0};
}

std::size_t PageHistory::Stored::cost() const {
  return sizeof(Stored) + palette.size() + packed.size();
}

bool PageHistory::Stored::same_picture(const Stored& other) const {
  return mode == other.mode && width == other.width && height == other.height &&
         palette == other.palette && packed == other.packed;
}

PageHistory::PageHistory(Limits limits) : limits_(limits) {}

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
  page.packed = deflate_bytes(pack(screen, index, bits_for(page.palette.size())));
  if (page.packed.empty()) return;  // out of memory in zlib: this page is not kept

  if (!pages_.empty() && pages_.back().same_picture(page)) {
    pages_.back().generation = screen.generation;
    return;
  }
  bytes_ += page.cost();
  pages_.push_back(std::move(page));
  ++next_number_;
  while (pages_.size() > 1 && (pages_.size() > limits_.pages || bytes_ > limits_.bytes)) {
    bytes_ -= pages_.front().cost();
    pages_.pop_front();
  }
}

std::optional<Page> PageHistory::page(std::uint64_t number) const {
  if (number < oldest() || number > newest()) return std::nullopt;
  const Stored& stored = pages_[static_cast<std::size_t>(number - oldest())];
  const int bits = bits_for(stored.palette.size());
  std::vector<std::uint8_t> packed(row_bytes(stored.width, bits) *
                                   static_cast<std::size_t>(stored.height));
  uLongf length = static_cast<uLongf>(packed.size());
  if (uncompress(packed.data(), &length, stored.packed.data(),
                 static_cast<uLong>(stored.packed.size())) != Z_OK ||
      length != packed.size()) {
    return std::nullopt;
  }
  Page page;
  page.mode = stored.mode;
  page.width = stored.width;
  page.height = stored.height;
  unpack(packed, stored.palette, bits, page);
  return page;
}

}  // namespace page_history
