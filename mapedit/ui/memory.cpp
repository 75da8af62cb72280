/*
 * Hands out first-fit blocks from one pool whose byte index is the paragraph number times 16. The
 * table of entries stays in address order with locked entries at both ends, so free memory is
 * simply the gaps between neighbours. MemAlloc tries Place, and only if that finds no gap runs
 * Compact and tries once more. Owners and table entries point at each other, so a change to one
 * side must be made to the other.
 */
#include "mapedit/ui/memory.h"

#include <algorithm>
#include <cstring>

#include "mapedit/platform/quit.h"

namespace qor5 {

BlockOwner::~BlockOwner() {
  if (manager_) manager_->Release(*this);
}

MemoryManager::MemoryManager(MemoryLayout layout) : layout_(layout), pool_(0x10000 * 16, 0) {
  // The start is at least 1 because paragraph 0 means that an owner has no block. The later clamps
  // keep the four bounds in ascending order.
  layout_.nearStart = std::clamp<std::uint32_t>(layout_.nearStart, 1, 0xFFFF);
  layout_.nearEnd = std::clamp<std::uint32_t>(layout_.nearEnd, layout_.nearStart, 0xFFFF);
  layout_.farStart = std::clamp<std::uint32_t>(layout_.farStart, layout_.nearEnd, 0xFFFF);
  layout_.farEnd = std::clamp<std::uint32_t>(layout_.farEnd, layout_.farStart, 0xFFFF);
  MemInit();
}

MemoryManager::~MemoryManager() { MemShutdown(); }

void MemoryManager::MemInit() {
  // A filled table is left alone, so MemAlloc can call this each time and also works again after
  // MemShutdown.
  if (!entries_.empty()) return;
  auto locked = [](std::uint32_t from, std::uint32_t to) {
    return Entry{static_cast<std::uint16_t>(from), to - from, kLocked, nullptr};
  };
  entries_.push_back(locked(0, layout_.nearStart));
  entries_.push_back(locked(layout_.nearEnd, layout_.farStart));
  entries_.push_back(locked(layout_.farEnd, 0x10000));
  Recount();
}

void MemoryManager::MemShutdown() {
  for (auto& e : entries_) {
    if (e.owner) {
      e.owner->paragraph_ = 0;
      e.owner->bytes_ = 0;
      // With the manager cleared, an owner that outlives it does nothing in its destructor.
      e.owner->manager_ = nullptr;
    }
  }
  entries_.clear();
  freeParagraphs_ = 0;
}

void MemoryManager::Recount() {
  freeParagraphs_ = 0;
  // With the default layout and no blocks, the gaps are 0x0D00 and 0xEFF0 paragraphs, 64752 in
  // all.
  for (std::size_t i = 0; i + 1 < entries_.size(); ++i)
    if (entries_[i + 1].start > End(i)) freeParagraphs_ += entries_[i + 1].start - End(i);
}

bool MemoryManager::Place(BlockOwner& owner, std::uint32_t paragraphs) {
  for (std::size_t j = 0; j + 1 < entries_.size(); ++j) {
    std::uint32_t gapStart = End(j);
    std::uint32_t gapEnd = entries_[j + 1].start;
    if (gapEnd < gapStart || gapEnd - gapStart < paragraphs) continue;
    // The limit counts the three locked entries too, which leaves room for 996 owned blocks.
    if (entries_.size() >= kMaxBlocks) Quit("Memory manager error: Too many blocks!");
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(j + 1),
                    Entry{static_cast<std::uint16_t>(gapStart), paragraphs, 0, &owner});
    owner.manager_ = this;
    owner.paragraph_ = static_cast<std::uint16_t>(gapStart);
    return true;
  }
  return false;
}

void MemoryManager::Compact() {
  // The unlocked blocks in address order, as they stand before anything moves.
  std::vector<BlockOwner*> order;
  for (const auto& e : entries_)
    if (!(e.attributes & kLocked)) order.push_back(e.owner);
  // The owners were listed beforehand because the table is reordered during the loop, and an index
  // is therefore looked up afresh for each one.
  for (BlockOwner* owner : order) {
    std::size_t i = 0;
    while (i < entries_.size() && entries_[i].owner != owner) ++i;
    if (i == entries_.size()) continue;
    Entry block = entries_[i];
    // The first gap below the block that holds it.
    for (std::size_t j = 0; j + 1 < entries_.size() && End(j) < block.start; ++j) {
      std::uint32_t gapStart = End(j);
      // The gap after entry j; the block's own place counts as free while it moves.
      std::uint32_t gapEnd = (j + 1 == i) ? (i + 1 < entries_.size() ? entries_[i + 1].start : gapStart)
                                          : entries_[j + 1].start;
      if (gapEnd < gapStart || gapEnd - gapStart < block.length) continue;
      // Source and destination may overlap: a block of 0x200 paragraphs sliding from 0x300 to
      // 0x200 shares 0x300 to 0x3FF with its old place, so memcpy would not do.
      std::memmove(&pool_[gapStart * 16], &pool_[static_cast<std::size_t>(block.start) * 16],
                   static_cast<std::size_t>(block.length) * 16);
      // Since j is below i, erasing entry i first does not shift the insertion point.
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      block.start = static_cast<std::uint16_t>(gapStart);
      entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(j + 1), block);
      owner->paragraph_ = block.start;
      break;
    }
  }
}

std::uint32_t MemoryManager::MemAlloc(BlockOwner& owner, std::uint32_t bytes) {
  MemInit();
  if (owner.manager_) owner.manager_->Release(owner);
  // The sum is taken in 64 bits so that sizes near 4 GB do not wrap to a small block. 100 bytes
  // give 115 / 16 = 7 paragraphs, while the owner still records 100.
  std::uint64_t paragraphs = (static_cast<std::uint64_t>(bytes) + 15) / 16;
  bool placed = paragraphs <= 0xFFFF && Place(owner, static_cast<std::uint32_t>(paragraphs));
  if (!placed && paragraphs <= 0xFFFF) {
    Compact();
    placed = Place(owner, static_cast<std::uint32_t>(paragraphs));
  }
  if (!placed) Quit("Memory manager error: Out of memory!");
  owner.bytes_ = bytes;
  Recount();
  return freeBytes();
}

std::uint32_t MemoryManager::MemFree(BlockOwner& owner) {
  // The outer locked entries are skipped. Unlike Release, this ends the program when the owner has
  // no block here.
  for (std::size_t i = 1; i + 1 < entries_.size(); ++i) {
    if (entries_[i].owner == &owner && !(entries_[i].attributes & kLocked)) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      owner.paragraph_ = 0;
      owner.bytes_ = 0;
      owner.manager_ = nullptr;
      Recount();
      return freeBytes();
    }
  }
  Quit("Memory manager error: Block not found!");
}

void MemoryManager::Release(BlockOwner& owner) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].owner == &owner) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  owner.paragraph_ = 0;
  owner.bytes_ = 0;
  owner.manager_ = nullptr;
  Recount();
}

std::span<std::uint8_t> MemoryManager::Data(const BlockOwner& owner) {
  if (owner.manager_ != this || owner.paragraph_ == 0) return {};
  // Allocation does not clear memory, so a new block may still show bytes of an earlier one.
  return std::span<std::uint8_t>(pool_).subspan(static_cast<std::size_t>(owner.paragraph_) * 16, owner.bytes_);
}

}  // namespace qor5
