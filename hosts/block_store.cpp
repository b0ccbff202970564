#include "hosts/block_store.h"

#include <cstring>

namespace page_history {
namespace {

// Two blocks compared as two words each: a call of memcmp cost more than the lookup around it.
bool same(const Block& a, const Block& b) {
  std::uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a.data(), 8);
  std::memcpy(&a1, a.data() + 8, 8);
  std::memcpy(&b0, b.data(), 8);
  std::memcpy(&b1, b.data() + 8, 8);
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

}  // namespace

std::size_t BlockStore::home(const Block& block) const {
  std::uint64_t a = 0, b = 0;
  std::memcpy(&a, block.data(), 8);
  std::memcpy(&b, block.data() + 8, 8);
  std::uint64_t h = a ^ (b * 0x9E3779B97F4A7C15u);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & (slots_.size() - 1);
}

std::size_t BlockStore::slot_of(const Block& block) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(block);
  while (slots_[i] != 0 && !same(entries_[slots_[i] - 1].bytes, block)) i = (i + 1) & mask;
  return i;
}

void BlockStore::grow() {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  for (const std::uint32_t s : old) {
    if (s != 0) slots_[slot_of(entries_[s - 1].bytes)] = s;
  }
}

std::uint32_t BlockStore::add(const Block& block) {
  if ((live_ + 1) * 2 > slots_.size()) grow();
  const std::size_t slot = slot_of(block);
  if (slots_[slot] != 0) {
    Entry& e = entries_[slots_[slot] - 1];
    ++e.holders;
    return slots_[slot] - 1;
  }
  std::uint32_t id;
  if (!free_ids_.empty()) {
    id = free_ids_.back();
    free_ids_.pop_back();
  } else {
    id = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back();
  }
  entries_[id] = Entry{block, 1};
  slots_[slot] = id + 1;
  ++live_;
  return id;
}

void BlockStore::release(std::uint32_t id) {
  if (--entries_[id].holders != 0) return;
  // Backward-shift deletion: each entry after the freed slot in its run moves back into it if
  // that keeps it at or after its home slot, so lookups need no markers of deleted entries.
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot_of(entries_[id].bytes);
  for (std::size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
    const std::size_t want = home(entries_[slots_[next] - 1].bytes);
    // Moving is allowed unless the entry's home lies cyclically in (hole, next].
    const bool home_between =
        hole <= next ? (hole < want && want <= next) : (hole < want || want <= next);
    if (!home_between) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = 0;
  free_ids_.push_back(id);
  --live_;
}

}  // namespace page_history
