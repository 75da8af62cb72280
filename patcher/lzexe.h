#pragma once
// Executables packed with LZEXE 0.91. The packed file's load module holds the compressed
// image, then, at its entry segment, a header of eight words, the unpacker's code and the
// packed relocation table. We unpack natively: the result in memory is the image the
// packed program's own unpacker leaves before it jumps to the game.

#include <cstdint>
#include <span>
#include <stdexcept>

#include "patcher/dos/exe_loader.h"
#include "patcher/dos/machine.h"
#include "shared/bytes.h"

namespace splicer {

// The mark at file offset 28 of a packed executable.
bool HasLz91Mark(std::span<const std::uint8_t> file);

// The header at the packed entry segment, offset 0.
struct Lz91Header {
  static constexpr std::uint32_t kSize = 16;
  // Offset of the packed relocation table from the packed entry segment.
  static constexpr std::uint32_t kRelocationTable = 0x158;
  std::uint16_t entryOffset = 0;
  std::uint16_t entrySegment = 0;  // relative to the image base
  std::uint16_t stackPointer = 0;
  std::uint16_t stackSegment = 0;  // relative to the image base
  std::uint16_t compressedParagraphs = 0;
  std::uint16_t extraParagraphs = 0;
  std::uint16_t unpackerSize = 0;  // code and relocation table, in bytes
  std::uint16_t checksum = 0;
};

// The packed data is damaged: the unpacker would run off its data or out of memory.
class UnpackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Expands the compressed stream; the output may not grow beyond `capacity` bytes.
kit::Bytes Lz91Expand(std::span<const std::uint8_t> packed, std::size_t capacity);

// Byte offsets (from the image base) of the words the packed relocation table relocates.
std::vector<std::uint32_t> Lz91Relocations(std::span<const std::uint8_t> table);

// Replaces the packed load module of `program` by the unpacked image, relocated to its load
// segment, and sets the program's entry point, stack, module size and relocations to the
// unpacked program's. The rest of the packed module's memory is cleared. Returns the unpacked
// image as it was before relocation.
kit::Bytes UnpackLz91(dos::Machine& machine, dos::LoadedProgram& program);

}  // namespace splicer
