// The pages a host has shown at its waits for a key, kept so that a person can look back at
// them: each one as the blocks of its character cells, stored once for all pages, and its list
// of blocks compressed (a page of a novel takes 1-3 KB), the oldest dropped beyond a bound, every
// page given back exactly as it was shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "hosts/block_store.h"
#include "pc/screen.h"

struct libdeflate_compressor;

namespace page_history {

// A graphics screen as it was shown: its mode, its size and every pixel's colour number.
struct Page {
  std::uint8_t mode = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width × height, row by row from the top

  // The page as a screen for a host to present; it points into `pixels`.
  pc::Screen screen() const;
  bool operator==(const Page&) const = default;
};

struct Limits {
  std::size_t pages = 10000;
  std::size_t bytes = std::size_t{64} << 20;  // compressed pixels and bookkeeping together
};

class PageHistory {
 public:
  explicit PageHistory(Limits limits = {});

  // Keeps what `screen` shows, unless it shows what the newest kept page holds already (the
  // same screen looked at twice); a text screen is not kept. Then drops the oldest pages while
  // more are kept than the limits allow; the newest stays in any case.
  void keep(const pc::Screen& screen);

  // Pages are numbered from 1 in the order they were kept, the dropped ones included.
  bool empty() const { return pages_.empty(); }
  std::size_t size() const { return pages_.size(); }
  std::uint64_t oldest() const { return next_number_ - pages_.size(); }  // with empty(): next
  std::uint64_t newest() const { return next_number_ - 1; }
  // The page numbered `number`; nullopt if it is not kept (any more).
  std::optional<Page> page(std::uint64_t number) const;
  // What the kept pages take, their blocks included, as counted against Limits::bytes.
  std::size_t bytes() const { return bytes_ + blocks_.size() * BlockStore::k_cost_per_block; }

 private:
  struct Stored {
    std::uint8_t mode = 0;
    int width = 0, height = 0;
    std::uint64_t generation = 0;
    // Packed as cells (cell_bits): palette[0] the colour of a clear bit, palette[1] of a set one.
    // Else packed by rows: the colour numbers on the page, ascending.
    bool cells = false;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> blocks;  // the ids of its blocks, in band order: deflated varints
    std::size_t id_bytes = 0;          // the varints' length before deflate
    std::size_t cost() const;
    bool same_picture(const Stored& other) const;
  };
  bool pack_cells(const pc::Screen& screen, Stored& page, std::vector<std::uint32_t>& ids,
                  std::vector<std::uint8_t>& varints);
  void pack_rows(const pc::Screen& screen, Stored& page, std::vector<std::uint32_t>& ids,
                 std::vector<std::uint8_t>& varints);
  void release_blocks(const std::vector<std::uint32_t>& ids);
  void drop_oldest();

  struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const;
  };

  Limits limits_;
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor_;  // none without memory
  BlockStore blocks_;
  std::deque<Stored> pages_;
  std::uint64_t next_number_ = 1;
  std::size_t bytes_ = 0;
};

}  // namespace page_history
