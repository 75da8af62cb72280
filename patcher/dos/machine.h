#pragma once
// The real-mode PC that the game is loaded into natively: one megabyte of memory addressed by
// segment and offset, with DOS's chain of memory control blocks over conventional memory. The
// game's image, its process record and its environment live here where a DOS program expects
// them, so the script patches and dumps the image as DOS would hold it; the game itself runs
// in DOSBox, where DOS loads it again.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace splicer::dos {

constexpr std::uint32_t kMemorySize = 0x100000;  // 1 MB, the real-mode address space

// Memory map. Below kArenaStart: the interrupt vectors (0x0000), the BIOS data area (0x0400)
// and room for the DOS layer's own tables. Conventional memory ends at kArenaEnd (640 KB).
constexpr std::uint16_t kArenaStart = 0x0200;     // segment of the first memory control block
constexpr std::uint16_t kArenaEnd = 0xA000;
constexpr std::uint16_t kLoaderProcess = kArenaStart + 1;  // the loader's own process record
constexpr std::uint16_t kProcessRecordParagraphs = 0x10;   // 256 bytes

// Owner values of a memory control block.
constexpr std::uint16_t kFreeOwner = 0;

constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
  return (static_cast<std::uint32_t>(segment) << 4) + offset;
}

struct FarPointer {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const FarPointer&) const = default;
};

// The 1 MB address space. Every access is checked: an address outside memory is a fault of
// the caller (std::out_of_range), never a write past the buffer.
class Memory {
 public:
  Memory() : bytes_(kMemorySize, 0) {}

  bool Contains(std::uint32_t address, std::uint32_t length) const {
    return address <= kMemorySize && length <= kMemorySize - address;
  }
  std::uint8_t U8(std::uint32_t address) const { return Span(address, 1)[0]; }
  std::uint16_t U16(std::uint32_t address) const {
    auto s = Span(address, 2);
    return static_cast<std::uint16_t>(s[0] | (s[1] << 8));
  }
  void PutU8(std::uint32_t address, std::uint8_t value) { Span(address, 1)[0] = value; }
  void PutU16(std::uint32_t address, std::uint16_t value) {
    auto s = Span(address, 2);
    s[0] = static_cast<std::uint8_t>(value);
    s[1] = static_cast<std::uint8_t>(value >> 8);
  }
  void Write(std::uint32_t address, std::span<const std::uint8_t> data) {
    auto s = Span(address, static_cast<std::uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), s.begin());
  }
  void Fill(std::uint32_t address, std::uint32_t length, std::uint8_t value) {
    auto s = Span(address, length);
    std::fill(s.begin(), s.end(), value);
  }
  std::span<std::uint8_t> Span(std::uint32_t address, std::uint32_t length) {
    Check(address, length);
    return std::span<std::uint8_t>(bytes_.data() + address, length);
  }
  std::span<const std::uint8_t> Span(std::uint32_t address, std::uint32_t length) const {
    Check(address, length);
    return std::span<const std::uint8_t>(bytes_.data() + address, length);
  }

 private:
  void Check(std::uint32_t address, std::uint32_t length) const {
    if (!Contains(address, length))
      throw std::out_of_range("access outside the 1 MB address space at " + std::to_string(address));
  }
  std::vector<std::uint8_t> bytes_;
};

// One memory control block: the paragraph in front of every block of conventional memory.
struct MemoryBlock {
  std::uint16_t header = 0;  // segment of the control block; the block starts one paragraph later
  bool last = false;         // 'Z' rather than 'M'
  std::uint16_t owner = 0;   // process record segment of the owner, 0 when free
  std::uint16_t paragraphs = 0;
  std::uint16_t start() const { return static_cast<std::uint16_t>(header + 1); }
  std::uint32_t end() const { return static_cast<std::uint32_t>(start()) + paragraphs; }
};

// Memory plus the DOS state the loader needs: the arena of memory blocks and the current
// process.
class Machine {
 public:
  // Fresh memory holding the loader's own process record in the first block and one free
  // block up to the end of conventional memory.
  Machine();

  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }

  std::uint16_t currentProcess() const { return currentProcess_; }
  void SetCurrentProcess(std::uint16_t segment) { currentProcess_ = segment; }

  // The chain of memory control blocks from the start of the arena.
  std::vector<MemoryBlock> Blocks() const;
  // Size of the largest free block, in paragraphs.
  std::uint16_t LargestFree() const;
  // Allocates `paragraphs` for `owner` from the first free block that holds them; returns the
  // block's segment, or 0 when no free block is large enough.
  std::uint16_t Allocate(std::uint16_t paragraphs, std::uint16_t owner);
  // Allocates from the largest free block: `wanted` paragraphs or all of that block if it is
  // smaller, but at least `minimum`. Returns the segment and size, or segment 0.
  std::pair<std::uint16_t, std::uint16_t> AllocateLargest(std::uint16_t minimum, std::uint32_t wanted,
                                                          std::uint16_t owner);
  void SetOwner(std::uint16_t blockSegment, std::uint16_t owner);
  // Frees every block owned by `owner` and joins neighbouring free blocks.
  void FreeOwnedBy(std::uint16_t owner);

 private:
  MemoryBlock ReadBlock(std::uint16_t header) const;
  void WriteBlock(const MemoryBlock& block);
  void Split(MemoryBlock block, std::uint16_t paragraphs, std::uint16_t owner);
  void JoinFree();

  Memory memory_;
  std::uint16_t currentProcess_ = kLoaderProcess;
};

}  // namespace splicer::dos
