// The block store against a plain map: ids stay put while held, freed ids come back, and every
// held block reads back as stored through adds and releases that collide in its table.
#include "hosts/block_store.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace page_history {
namespace {

TEST(BlockStore, AgreesWithAMapThroughAddsAndReleases) {
  std::mt19937 random(7);
  std::vector<Block> pool(3000);
  for (Block& b : pool) {
    for (std::uint8_t& byte : b) byte = static_cast<std::uint8_t>(random() % 4);  // near alike
  }
  struct Held {
    std::uint32_t id;
    int holders;
  };
  std::map<Block, Held> model;
  BlockStore store;
  for (int step = 0; step < 200000; ++step) {
    const Block& b = pool[random() % pool.size()];
    auto it = model.find(b);
    if (it == model.end() || random() % 2 == 0) {
      const std::uint32_t id = store.add(b);
      if (it == model.end()) {
        for (const auto& [other, held] : model) ASSERT_NE(held.id, id) << step;
        model.emplace(b, Held{id, 1});
      } else {
        ASSERT_EQ(id, it->second.id) << step;
        ++it->second.holders;
      }
    } else {
      store.release(it->second.id);
      if (--it->second.holders == 0) model.erase(it);
    }
    ASSERT_EQ(store.size(), model.size()) << step;
    if (step % 5000 == 0) {
      for (const auto& [block, held] : model) ASSERT_EQ(store.block(held.id), block) << step;
    }
  }
  // Every id found again by its bytes: adding each held block once more gives its id.
  for (const auto& [block, held] : model) EXPECT_EQ(store.add(block), held.id);
}

}  // namespace
}  // namespace page_history
