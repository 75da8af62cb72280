// The block manager: placing blocks, compaction that keeps every owner pointing at its
// moved block, and the three fatal messages.

#include "mapedit/ui/memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

// A pool of 10 paragraphs (0x20..0x29) with an empty near region.
MemoryLayout Tiny() { return MemoryLayout{0x10, 0x10, 0x20, 0x2A}; }

void Fill(MemoryManager& m, const BlockOwner& o, std::uint8_t v) {
  for (auto& b : m.Data(o)) b = v;
}
bool Holds(MemoryManager& m, const BlockOwner& o, std::uint8_t v) {
  for (auto b : m.Data(o))
    if (b != v) return false;
  return !m.Data(o).empty();
}

TEST(MemoryManager, BlocksGoIntoTheFirstGapAndOwnersHoldTheirParagraph) {
  MemoryManager m(Tiny());
  EXPECT_EQ(m.MemFreeParagraphs(), 10u);
  BlockOwner a, b, c;
  EXPECT_EQ(m.MemAlloc(a, 17), 8u * 16);  // 17 bytes take 2 paragraphs
  EXPECT_EQ(m.MemAlloc(b, 16), 7u * 16);
  EXPECT_EQ(a.paragraph(), 0x20);
  EXPECT_EQ(b.paragraph(), 0x22);
  EXPECT_EQ(m.Data(a).size(), 17u);
  m.MemFree(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(m.MemAlloc(c, 20), 7u * 16);
  EXPECT_EQ(c.paragraph(), 0x20);  // the freed gap is used again
  // Three locked entries frame the pool.
  int locked = 0;
  for (const auto& e : m.entries()) locked += (e.attributes & MemoryManager::kLocked) != 0;
  EXPECT_EQ(locked, 3);
}

TEST(MemoryManager, CompactionMakesRoomAndEveryOwnerFollowsItsBlock) {
  MemoryManager m(Tiny());
  BlockOwner a, b, c, d, e;
  m.MemAlloc(a, 32);
  m.MemAlloc(b, 32);
  m.MemAlloc(c, 32);
  m.MemAlloc(d, 32);
  Fill(m, b, 0xBB);
  Fill(m, d, 0xDD);
  m.MemFree(a);
  m.MemFree(c);
  // 6 paragraphs are free, but no gap holds 5 until b and d move down.
  m.MemAlloc(e, 5 * 16);
  EXPECT_EQ(b.paragraph(), 0x20);
  EXPECT_EQ(d.paragraph(), 0x22);
  EXPECT_EQ(e.paragraph(), 0x24);
  EXPECT_TRUE(Holds(m, b, 0xBB));
  EXPECT_TRUE(Holds(m, d, 0xDD));
  EXPECT_EQ(m.MemFreeParagraphs(), 1u);
  // The table stays in address order.
  for (std::size_t i = 1; i < m.entries().size(); ++i)
    EXPECT_LT(m.entries()[i - 1].start, m.entries()[i].start);
}

TEST(MemoryManager, CompactionMovesBlocksPastLockedEntriesButNeverMovesThose) {
  // Near region 0x10..0x14, far region 0x20..0x24, locked entries around and between them.
  MemoryManager m(MemoryLayout{0x10, 0x14, 0x20, 0x24});
  std::vector<std::pair<std::uint16_t, std::uint32_t>> lockedBefore;
  for (const auto& e : m.entries()) lockedBefore.emplace_back(e.start, e.length);
  BlockOwner n1, n2, f1, f2, big;
  m.MemAlloc(n1, 32);
  m.MemAlloc(n2, 32);
  m.MemAlloc(f1, 32);
  m.MemAlloc(f2, 32);
  Fill(m, n2, 0x11);
  Fill(m, f2, 0x22);
  m.MemFree(n1);
  m.MemFree(f1);
  // Four paragraphs: n2 moves to the bottom of the near region, f2 into the near region's
  // gap above it, and the far region is free.
  m.MemAlloc(big, 64);
  EXPECT_EQ(n2.paragraph(), 0x10);
  EXPECT_EQ(f2.paragraph(), 0x12);
  EXPECT_EQ(big.paragraph(), 0x20);
  EXPECT_TRUE(Holds(m, n2, 0x11));
  EXPECT_TRUE(Holds(m, f2, 0x22));
  std::vector<std::pair<std::uint16_t, std::uint32_t>> lockedAfter;
  for (const auto& e : m.entries())
    if (e.attributes & MemoryManager::kLocked) lockedAfter.emplace_back(e.start, e.length);
  EXPECT_EQ(lockedAfter, lockedBefore);
}

TEST(MemoryManager, FatalMessages) {
  {
    MemoryManager m(Tiny());
    BlockOwner a, b;
    m.MemAlloc(a, 9 * 16);
    EXPECT_EQ(test::QuitMessageOf([&] { m.MemAlloc(b, 2 * 16); }), "Memory manager error: Out of memory!");
    BlockOwner none;
    EXPECT_EQ(test::QuitMessageOf([&] { m.MemFree(none); }), "Memory manager error: Block not found!");
    MemoryManager other(Tiny());
    EXPECT_EQ(test::QuitMessageOf([&] { other.MemFree(a); }), "Memory manager error: Block not found!");
  }
  {
    MemoryManager m;
    std::vector<std::unique_ptr<BlockOwner>> owners;
    std::string message;
    while (message.empty() && owners.size() < 2000) {
      owners.push_back(std::make_unique<BlockOwner>());
      message = test::QuitMessageOf([&] { m.MemAlloc(*owners.back(), 16); });
    }
    EXPECT_EQ(message, "Memory manager error: Too many blocks!");
    EXPECT_EQ(m.entries().size(), MemoryManager::kMaxBlocks);
    EXPECT_EQ(owners.size(), MemoryManager::kMaxBlocks - 3 + 1);
  }
}

TEST(MemoryManager, OwnersLetGoOfTheirBlocksAndShutdownClearsThem) {
  MemoryManager m(Tiny());
  {
    BlockOwner scoped;
    m.MemAlloc(scoped, 64);
    EXPECT_EQ(m.MemFreeParagraphs(), 6u);
  }
  EXPECT_EQ(m.MemFreeParagraphs(), 10u);
  BlockOwner a, b;
  m.MemAlloc(a, 16);
  m.MemAlloc(a, 48);  // asking again gives up the old block first
  EXPECT_EQ(m.MemFreeParagraphs(), 7u);
  m.MemAlloc(b, 16);
  m.MemShutdown();
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(m.Data(a).empty());
  m.MemAlloc(a, 16);  // a new start after a shutdown
  EXPECT_EQ(a.paragraph(), 0x20);
}

}  // namespace
}  // namespace qor5
