/*
 * Keeps DOS's chain of memory blocks inside the simulated memory itself. There is no separate
 * table: each query or allocation walks the control blocks again, and each change is written back
 * to them, so writing over a control paragraph through the memory object alters the chain.
 * Allocation cuts a free block in two, and freeing clears owners and then merges neighbours.
 */
#include "patcher/dos/machine.h"

#include <algorithm>

#include "patcher/dos/process.h"

namespace splicer::dos {

namespace {
constexpr std::uint8_t kMiddleMark = 'M';
constexpr std::uint8_t kLastMark = 'Z';
}  // namespace

Machine::Machine() {
  // The loader's own block and process record, then everything else free.
  WriteBlock({kArenaStart, false, kLoaderProcess, kProcessRecordParagraphs});
  std::uint16_t freeHeader = kLoaderProcess + kProcessRecordParagraphs;
  // The free block's own control paragraph is subtracted: 0xA000 - 0x0211 - 1 = 0x9DEE paragraphs,
  // which end exactly at kArenaEnd.
  WriteBlock({freeHeader, true, kFreeOwner, static_cast<std::uint16_t>(kArenaEnd - freeHeader - 1)});
  ProcessRecordFields loader;
  loader.parent = kLoaderProcess;
  loader.memoryTop = kLoaderProcess + kProcessRecordParagraphs;
  WriteProcessRecord(memory_, kLoaderProcess, loader);
}

MemoryBlock Machine::ReadBlock(std::uint16_t header) const {
  std::uint32_t at = Linear(header, 0);
  MemoryBlock block;
  block.header = header;
  block.last = memory_.U8(at) == kLastMark;
  block.owner = memory_.U16(at + 1);
  block.paragraphs = memory_.U16(at + 3);
  return block;
}

void Machine::WriteBlock(const MemoryBlock& block) {
  std::uint32_t at = Linear(block.header, 0);
  // A new control block may be cut from memory that was in use, so old bytes are cleared before
  // the fields go in.
  memory_.Fill(at, 16, 0);
  memory_.PutU8(at, block.last ? kLastMark : kMiddleMark);
  memory_.PutU16(at + 1, block.owner);
  memory_.PutU16(at + 3, block.paragraphs);
}

std::vector<MemoryBlock> Machine::Blocks() const {
  std::vector<MemoryBlock> blocks;
  // Held in 32 bits because a block's end can exceed 0xFFFF. Each step advances by at least the
  // control paragraph, so the walk ends even with blocks of size 0.
  std::uint32_t header = kArenaStart;
  while (header < kArenaEnd) {
    MemoryBlock block = ReadBlock(static_cast<std::uint16_t>(header));
    blocks.push_back(block);
    if (block.last) break;
    header = block.end();
  }
  return blocks;
}

std::uint16_t Machine::LargestFree() const {
  std::uint16_t largest = 0;
  for (const auto& block : Blocks())
    if (block.owner == kFreeOwner) largest = std::max(largest, block.paragraphs);
  return largest;
}

void Machine::Split(MemoryBlock block, std::uint16_t paragraphs, std::uint16_t owner) {
  // A remainder too small for its own control block stays with the allocation.
  if (block.paragraphs > paragraphs) {
    // Taking 3 paragraphs from a block of 0x9DEE at header 0x0211 puts the rest at header 0x0215
    // with 0x9DEA, one paragraph going to its control block. A surplus of exactly 1 leaves a free
    // block of size 0. The rest inherits the last mark, so it is built before that is cleared
    // below.
    MemoryBlock rest{static_cast<std::uint16_t>(block.start() + paragraphs), block.last, kFreeOwner,
                     static_cast<std::uint16_t>(block.paragraphs - paragraphs - 1)};
    WriteBlock(rest);
    block.last = false;
    block.paragraphs = paragraphs;
  }
  block.owner = owner;
  WriteBlock(block);
}

std::uint16_t Machine::Allocate(std::uint16_t paragraphs, std::uint16_t owner) {
  for (const auto& block : Blocks()) {
    if (block.owner != kFreeOwner || block.paragraphs < paragraphs) continue;
    Split(block, paragraphs, owner);
    return block.start();
  }
  return 0;
}

std::pair<std::uint16_t, std::uint16_t> Machine::AllocateLargest(std::uint16_t minimum, std::uint32_t wanted,
                                                                 std::uint16_t owner) {
  const MemoryBlock* best = nullptr;
  // Kept in a local because `best` points into it.
  auto blocks = Blocks();
  for (const auto& block : blocks)
    if (block.owner == kFreeOwner && (!best || block.paragraphs > best->paragraphs)) best = &block;
  if (!best || best->paragraphs < minimum) return {0, 0};
  // A `wanted` below `minimum` is raised to it, and one above the block's size yields the whole
  // block.
  auto size = static_cast<std::uint16_t>(std::min<std::uint32_t>(best->paragraphs, std::max<std::uint32_t>(wanted, minimum)));
  // The block ends up exactly `size` long unless the remainder cannot hold a control block.
  Split(*best, size, owner);
  return {best->start(), ReadBlock(best->header).paragraphs};
}

void Machine::SetOwner(std::uint16_t blockSegment, std::uint16_t owner) {
  // `blockSegment` must be the start of a block, as the allocators return it; for another address,
  // WriteBlock would overwrite 16 bytes of data.
  MemoryBlock block = ReadBlock(static_cast<std::uint16_t>(blockSegment - 1));
  block.owner = owner;
  WriteBlock(block);
}

void Machine::FreeOwnedBy(std::uint16_t owner) {
  // The walk uses a snapshot, and only owners change, so the headers it lists stay valid until the
  // merge.
  for (auto block : Blocks()) {
    if (block.owner != owner) continue;
    block.owner = kFreeOwner;
    WriteBlock(block);
  }
  JoinFree();
}

void Machine::JoinFree() {
  auto blocks = Blocks();
  for (std::size_t i = 0; i + 1 < blocks.size();) {
    MemoryBlock& a = blocks[i];
    const MemoryBlock& b = blocks[i + 1];
    if (a.owner == kFreeOwner && b.owner == kFreeOwner) {
      // The added 1 is the second block's control paragraph, which becomes usable memory: 3 + 1 +
      // 0x9DEA gives 0x9DEE again.
      a.paragraphs = static_cast<std::uint16_t>(a.paragraphs + 1 + b.paragraphs);
      a.last = b.last;
      WriteBlock(a);
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      // Moves on only when nothing was merged, so a run of three or more free blocks collapses
      // into one.
      ++i;
    }
  }
}

}  // namespace splicer::dos
