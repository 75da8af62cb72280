#include "patcher/lzexe.h"

#include <algorithm>

namespace splicer {

namespace {

// The compressed stream: control bits in 16-bit words, least significant bit first, mixed
// with plain bytes. A new control word is read as soon as the last bit of the previous one
// has been taken, before any byte that follows.
class BitStream {
 public:
  explicit BitStream(std::span<const std::uint8_t> data) : data_(data) { Reload(); }

  int Bit() {
    int bit = bits_ & 1;
    bits_ >>= 1;
    if (--count_ == 0) Reload();
    return bit;
  }
  std::uint8_t Byte() {
    if (position_ >= data_.size()) throw UnpackError("the compressed data ends too early");
    return data_[position_++];
  }

 private:
  void Reload() {
    if (position_ + 2 > data_.size()) throw UnpackError("the compressed data ends too early");
    bits_ = static_cast<std::uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
    position_ += 2;
    count_ = 16;
  }
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
  std::uint16_t bits_ = 0;
  int count_ = 0;
};

}  // namespace

bool HasLz91Mark(std::span<const std::uint8_t> file) {
  return file.size() >= 32 && file[28] == 'L' && file[29] == 'Z' && file[30] == '9' && file[31] == '1';
}

kit::Bytes Lz91Expand(std::span<const std::uint8_t> packed, std::size_t capacity) {
  kit::Bytes out;
  out.reserve(std::min<std::size_t>(capacity, packed.size() * 4));
  BitStream in(packed);
  for (;;) {
    if (in.Bit()) {
      if (out.size() >= capacity) throw UnpackError("the unpacked image does not fit in the program's memory");
      out.push_back(in.Byte());
      continue;
    }
    std::size_t length;
    std::size_t distance;
    if (!in.Bit()) {
      // Short match: two bits of length (2..5), one byte of distance (1..256).
      length = static_cast<std::size_t>(in.Bit()) << 1;
      length |= static_cast<std::size_t>(in.Bit());
      length += 2;
      distance = 0x100 - in.Byte();
    } else {
      // Long match: 13 bits of distance (1..8192) and 3 bits of length (3..9), where a length
      // field of 0 is followed by a byte: 0 ends the data, 1 marks a segment step of the
      // unpacker (nothing to do in a flat image), anything else is the length less one.
      std::uint8_t low = in.Byte();
      std::uint8_t high = in.Byte();
      std::uint32_t span = low | (static_cast<std::uint32_t>(high & 0xF8) << 5) | 0xE000;
      distance = 0x10000 - span;
      length = (high & 7u) + 2;
      if (length == 2) {
        std::uint8_t extended = in.Byte();
        if (extended == 0) break;
        if (extended == 1) continue;
        length = static_cast<std::size_t>(extended) + 1;
      }
    }
    if (distance > out.size()) throw UnpackError("a back reference points before the start of the image");
    if (length > capacity - out.size()) throw UnpackError("the unpacked image does not fit in the program's memory");
    std::size_t from = out.size() - distance;
    for (std::size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
  }
  return out;
}

std::vector<std::uint32_t> Lz91Relocations(std::span<const std::uint8_t> table) {
  // Each entry is a byte step from the previous relocation; a zero byte is followed by a word
  // step, where the word 0 moves on by 0xFFF paragraphs without relocating and the word 1
  // ends the table.
  kit::ByteReader reader(table, "relocation table");
  std::vector<std::uint32_t> out;
  std::uint64_t position = 0;
  std::size_t at = 0;
  for (;;) {
    if (!reader.has(at, 1)) throw UnpackError("the packed relocation table has no end");
    std::uint32_t step = reader.u8At(at++);
    if (step == 0) {
      if (!reader.has(at, 2)) throw UnpackError("the packed relocation table has no end");
      step = reader.u16At(at);
      at += 2;
      if (step == 0) {
        position += 0xFFF0;
        continue;
      }
      if (step == 1) break;
    }
    position += step;
    if (position >= dos::kMemorySize) throw UnpackError("a relocation points outside memory");
    out.push_back(static_cast<std::uint32_t>(position));
  }
  return out;
}

kit::Bytes UnpackLz91(dos::Machine& machine, dos::LoadedProgram& program) {
  dos::Memory& memory = machine.memory();
  const std::uint32_t base = dos::Linear(program.loadSegment, 0);
  const std::uint32_t stub = dos::Linear(program.entry.segment, 0);
  if (stub < base || stub - base + Lz91Header::kRelocationTable > program.moduleSize)
    throw UnpackError("the unpacker lies outside the load module");
  auto module = memory.Span(base, program.moduleSize);
  const kit::Bytes packed(module.begin(), module.end());
  const std::uint32_t stubOffset = stub - base;

  kit::ByteReader reader(packed, "packed image");
  Lz91Header header;
  header.entryOffset = reader.u16At(stubOffset);
  header.entrySegment = reader.u16At(stubOffset + 2);
  header.stackPointer = reader.u16At(stubOffset + 4);
  header.stackSegment = reader.u16At(stubOffset + 6);

  const std::uint32_t capacity = program.imageCapacity();
  kit::Bytes image = Lz91Expand(std::span(packed).first(stubOffset), capacity);
  std::vector<std::uint32_t> relocations =
      Lz91Relocations(std::span(packed).subspan(stubOffset + Lz91Header::kRelocationTable));

  for (std::uint32_t at : relocations)
    if (at + 2 > capacity) throw UnpackError("a relocation points outside the program's memory");

  memory.Write(base, image);
  if (image.size() < packed.size())
    memory.Fill(base + static_cast<std::uint32_t>(image.size()), static_cast<std::uint32_t>(packed.size() - image.size()), 0);
  for (std::uint32_t at : relocations)
    memory.PutU16(base + at, static_cast<std::uint16_t>(memory.U16(base + at) + program.loadSegment));
  program.entry = {static_cast<std::uint16_t>(program.loadSegment + header.entrySegment), header.entryOffset};
  program.stack = {static_cast<std::uint16_t>(program.loadSegment + header.stackSegment), header.stackPointer};
  program.moduleSize = static_cast<std::uint32_t>(image.size());
  program.relocations = std::move(relocations);
  return image;
}

}  // namespace splicer
