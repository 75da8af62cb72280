#pragma once
// The editor's block manager for conventional memory: movable blocks in a pool of 16-byte
// paragraphs, each owned by one variable that holds the block's first paragraph. When an
// allocation finds no gap, unlocked blocks are moved down (compaction) and their owners are
// updated, so code must fetch a block's bytes again after any allocation. Every failure is
// fatal through Quit.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qor5 {

class MemoryManager;

// A variable owning a block: its first paragraph, or 0 for none. It cannot be copied or
// moved, because the manager updates it in place; it frees its block when it goes away.
class BlockOwner {
 public:
  BlockOwner() = default;
  ~BlockOwner();
  BlockOwner(const BlockOwner&) = delete;
  BlockOwner& operator=(const BlockOwner&) = delete;

  std::uint16_t paragraph() const { return paragraph_; }
  std::uint32_t bytes() const { return bytes_; }
  explicit operator bool() const { return paragraph_ != 0; }

 private:
  friend class MemoryManager;
  MemoryManager* manager_ = nullptr;
  std::uint16_t paragraph_ = 0;
  std::uint32_t bytes_ = 0;
};

// Where the pool lies in the 1 MB address space, in paragraphs: a near region and a far
// region; everything else is covered by locked entries.
struct MemoryLayout {
  std::uint32_t nearStart = 0x0100;
  std::uint32_t nearEnd = 0x0E00;   // about 52 KB: a near heap less 8192 bytes
  std::uint32_t farStart = 0x1000;
  std::uint32_t farEnd = 0xFFF0;    // the far heap up to the top of the first megabyte
};

class MemoryManager {
 public:
  static constexpr std::size_t kMaxBlocks = 999;
  static constexpr std::uint16_t kLocked = 0x8000;

  explicit MemoryManager(MemoryLayout layout = {});
  ~MemoryManager();
  MemoryManager(const MemoryManager&) = delete;
  MemoryManager& operator=(const MemoryManager&) = delete;

  void MemInit();
  void MemShutdown();
  // Places a block of `bytes` (rounded up to paragraphs) for `owner` and returns the free
  // memory in bytes. An owner that already holds a block gives it up first.
  std::uint32_t MemAlloc(BlockOwner& owner, std::uint32_t bytes);
  std::uint32_t MemFree(BlockOwner& owner);
  std::uint32_t MemFreeParagraphs() const { return freeParagraphs_; }
  std::uint32_t freeBytes() const { return freeParagraphs_ * 16; }

  // The bytes of an owner's block (as many as were asked for); empty without a block.
  std::span<std::uint8_t> Data(const BlockOwner& owner);

  struct Entry {
    std::uint16_t start = 0;
    std::uint32_t length = 0;  // paragraphs (the top locked entry may reach 0x10000)
    std::uint16_t attributes = 0;
    BlockOwner* owner = nullptr;
  };
  // The block table in address order, locked entries included.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  friend class BlockOwner;
  void Release(BlockOwner& owner);  // an owner going away; never fatal
  bool Place(BlockOwner& owner, std::uint32_t paragraphs);
  void Compact();
  void Recount();
  std::uint32_t End(std::size_t i) const { return entries_[i].start + entries_[i].length; }

  MemoryLayout layout_;
  std::vector<std::uint8_t> pool_;
  std::vector<Entry> entries_;
  std::uint32_t freeParagraphs_ = 0;
};

}  // namespace qor5
