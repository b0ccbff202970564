// The 16-byte blocks of the kept pages, each stored once however many pages hold it: a page of
// text is made of a few thousand character cells, and the pages of one text share most of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace page_history {

using Block = std::array<std::uint8_t, 16>;

class BlockStore {
 public:
  // The id of `block`, stored now if it was not; each call is one more holder of it.
  std::uint32_t add(const Block& block);
  // One holder fewer; the block is forgotten, and its id free again, when none is left.
  void release(std::uint32_t id);
  const Block& block(std::uint32_t id) const { return entries_[id].bytes; }

  std::size_t size() const { return live_; }
  // What one stored block takes: its bytes, its count of holders, its share of the lookup.
  static constexpr std::size_t k_cost_per_block = sizeof(Block) + 3 * sizeof(std::uint32_t);

 private:
  struct Entry {
    Block bytes{};
    std::uint32_t holders = 0;
  };
  std::size_t home(const Block& block) const;
  std::size_t slot_of(const Block& block) const;  // where it is, or the empty slot it would take
  void grow();

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_ids_;
  // Open addressing with linear probing: an entry's id + 1, 0 for an empty slot; at most half
  // full, a power of two long.
  std::vector<std::uint32_t> slots_;
  std::size_t live_ = 0;
};

}  // namespace page_history
