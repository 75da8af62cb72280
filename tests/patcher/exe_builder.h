#pragma once
// Test fixtures for SPLICER: MZ executables built byte by byte, and a packer of our own that
// writes executables in the LZEXE 0.91 layout (compressed stream, header at the entry
// segment, packed relocation table). Where the unpacker's code would stand, the packer
// leaves filler: our loader unpacks natively and never runs it.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "patcher/dos/machine.h"
#include "shared/bytes.h"

namespace splicer::test {

struct MzSpec {
  kit::Bytes module;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> relocations;  // offset, segment
  dos::FarPointer entry;  // segment relative to the load module
  dos::FarPointer stack;
  std::uint16_t minAlloc = 0x100;
  std::uint16_t maxAlloc = 0xFFFF;
  std::string mark;  // up to 4 bytes written at offset 28 (e.g. "LZ91")
};
kit::Bytes BuildMz(const MzSpec& spec);

// The compressed stream alone; a segment-step code is written every `segmentStep` bytes of
// output (0: never).
kit::Bytes CompressLz91(std::span<const std::uint8_t> image, std::size_t segmentStep = 0x4000);
// The packed relocation table for ascending byte offsets into the image.
kit::Bytes PackLz91Relocations(const std::vector<std::uint32_t>& offsets);

struct PackSpec {
  kit::Bytes image;
  std::vector<std::uint32_t> relocations;  // byte offsets of words to relocate, ascending
  dos::FarPointer entry;                   // of the unpacked program, relative
  dos::FarPointer stack;
  std::uint16_t bssParagraphs = 0x100;  // memory the unpacked program needs beyond its image
  std::uint32_t moduleSize = 0;         // pad the packed load module to this size (0: no padding)
};
kit::Bytes PackLz91(const PackSpec& spec);

// A test image of `size` bytes that compresses well but not trivially: random runs mixed
// with repeats of earlier stretches.
kit::Bytes MakeGameImage(std::size_t size, std::uint32_t seed);

}  // namespace splicer::test
