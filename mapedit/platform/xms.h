#pragma once
// Extended memory as the editor uses it: blocks allocated in whole kilobytes, addressed by a
// handle, filled and read by moves. Every failure is fatal (through Quit) with the message of
// the driver's error code, so callers never see an error result. Blocks normally end with the
// run; a preserved block outlives it until a later run reclaims it.

#include <cstdint>
#include <span>

namespace qor5 {

using XmsHandle = std::uint16_t;

class ExtendedMemory {
 public:
  virtual ~ExtendedMemory() = default;
  // Allocates (bytes + 1023) / 1024 kilobytes.
  virtual XmsHandle Allocate(std::uint32_t bytes) = 0;
  virtual void Free(XmsHandle handle) = 0;
  // Total free extended memory in kilobytes.
  virtual std::uint32_t FreeKB() = 0;
  // Moves between conventional memory and a block. An odd length moves one byte more, as the
  // driver requires even lengths; that extra byte never touches memory outside the span (a
  // store leaves the block's byte as it was, a fetch drops it), but it must lie inside the
  // block.
  virtual void Store(XmsHandle handle, std::uint32_t offset, std::span<const std::uint8_t> from) = 0;
  virtual void Fetch(XmsHandle handle, std::uint32_t offset, std::span<std::uint8_t> to) = 0;
  // Block to block.
  virtual void Copy(XmsHandle from, std::uint32_t fromOffset, XmsHandle to, std::uint32_t toOffset,
                    std::uint32_t length) = 0;
  // A block to survive the end of this run (its handle is recorded for the next run), and,
  // in that next run, taking such a block over. Reclaim is false when no such block is kept
  // (gone, or the handle names a block in use).
  // (Memory that cannot outlive a run keeps these defaults.)
  virtual void Preserve(XmsHandle /*handle*/) {}
  virtual bool Reclaim(XmsHandle /*handle*/) { return false; }
  // The size of a block in kilobytes, as the driver allocated it; 0 when the handle names no
  // block (or the memory cannot tell), which makes a caller that checks a size treat the
  // block as unusable.
  virtual std::uint32_t BlockSizeKB(XmsHandle /*handle*/) { return 0; }
  // Whether a preserved block can outlive this run at all: false for memory that ends with
  // the process, where a later run would find nothing behind the handles.
  virtual bool OutlivesRun() { return false; }
};

}  // namespace qor5
