/*
 * Builds the executables that the loader tests feed to the DOS machine, plain and packed. BuildMz
 * turns a spec into an MZ file through dos::WriteMz. PackLz91 compresses an image with
 * CompressLz91, puts a header and the table from PackLz91Relocations behind it, and hands the
 * whole to BuildMz as an ordinary load module. The codes set down by BitWriter and LongCode must
 * agree bit for bit with what Lz91Expand reads.
 */
#include "tests/patcher/exe_builder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "patcher/lzexe.h"

namespace splicer::test {

kit::Bytes BuildMz(const MzSpec& spec) {
  dos::MzLayout layout;
  layout.module = spec.module;
  // The spec gives the offset first and the far pointer takes the segment first, so {0x0004,
  // 0x0003} becomes 0003:0004.
  for (auto [offset, segment] : spec.relocations) layout.relocations.push_back({segment, offset});
  layout.entry = spec.entry;
  layout.stack = spec.stack;
  layout.minAlloc = spec.minAlloc;
  layout.maxAlloc = spec.maxAlloc;
  layout.mark = spec.mark;
  return dos::WriteMz(layout);
}

namespace {

// Control bits go into 16-bit words in the order the unpacker takes them; the next word's
// place is taken as soon as a word is full, because the unpacker reads it at that moment.
class BitWriter {
 public:
  BitWriter() : out_(2, 0) {}
  void Bit(int bit) {
    // Bits fill a word from the lowest up: the first eight go into the byte at word_, the other
    // eight into the byte after it.
    if (bit) out_[word_ + count_ / 8] |= static_cast<std::uint8_t>(1u << (count_ % 8));
    if (++count_ == 16) {
      word_ = out_.size();
      out_.push_back(0);
      out_.push_back(0);
      count_ = 0;
    }
  }
  void Byte(std::uint32_t b) { out_.push_back(static_cast<std::uint8_t>(b)); }
  kit::Bytes take() { return std::move(out_); }

 private:
  kit::Bytes out_;
  std::size_t word_ = 0;
  int count_ = 0;
};

// Writes 0x10000 minus the distance, low byte first, with bits 8 to 12 in the top of the second
// byte; the three bits dropped are ones for distances 1 to 8192. Distance 4 with length field 7
// gives FFFC and the bytes FC FF. After field 0 the caller must add a third byte.
void LongCode(BitWriter& w, std::size_t distance, std::uint32_t lengthField) {
  std::uint32_t span = static_cast<std::uint32_t>(0x10000 - distance) & 0xFFFF;
  w.Bit(0);
  w.Bit(1);
  w.Byte(span & 0xFF);
  w.Byte(((span >> 5) & 0xF8) | lengthField);
}

}  // namespace

// Greedy matching over hash chains: head holds the newest position for a three-byte hash, previous
// links each position to an older one, and -1 ends a chain. Different bytes may share a hash, so
// lengths are always compared byte by byte.
kit::Bytes CompressLz91(std::span<const std::uint8_t> image, std::size_t segmentStep) {
  constexpr std::size_t kWindow = 8192, kMaxLength = 256, kDepth = 16;
  constexpr std::size_t kHashSize = 1 << 15;
  std::vector<std::int64_t> head(kHashSize, -1), previous(image.size(), -1);
  auto hash = [&](std::size_t i) {
    return ((image[i] << 10) ^ (image[i + 1] << 5) ^ image[i + 2]) & (kHashSize - 1);
  };
  auto insert = [&](std::size_t i) {
    if (i + 2 >= image.size()) return;
    auto h = hash(i);
    previous[i] = head[h];
    head[h] = static_cast<std::int64_t>(i);
  };

  BitWriter w;
  std::size_t nextStep = segmentStep;
  std::size_t i = 0;
  while (i < image.size()) {
    std::size_t bestLength = 0, bestDistance = 0;
    if (i + 2 < image.size()) {
      std::int64_t candidate = head[hash(i)];
      for (std::size_t depth = 0; candidate >= 0 && depth < kDepth; ++depth, candidate = previous[candidate]) {
        std::size_t distance = i - static_cast<std::size_t>(candidate);
        // Chains run from new to old, so all further candidates are farther away still.
        if (distance > kWindow) break;
        std::size_t length = 0;
        // The source may run into the bytes being matched; a run of one value becomes a match at
        // distance 1.
        while (length < kMaxLength && i + length < image.size() &&
               image[static_cast<std::size_t>(candidate) + length] == image[i + length])
          ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
      }
    }
    if (bestLength < 3) {
      w.Bit(1);
      w.Byte(image[i]);
      insert(i);
      ++i;
    } else {
      // The short form holds length minus 2 in two bits, high bit first, and the distance as one
      // byte: 1 becomes FF and 256 becomes 00.
      if (bestLength <= 5 && bestDistance <= 256) {
        std::uint32_t field = static_cast<std::uint32_t>(bestLength - 2);
        w.Bit(0);
        w.Bit(0);
        w.Bit(static_cast<int>(field >> 1));
        w.Bit(static_cast<int>(field & 1));
        w.Byte(static_cast<std::uint32_t>(0x100 - bestDistance));
      } else if (bestLength <= 9) {
        LongCode(w, bestDistance, static_cast<std::uint32_t>(bestLength - 2));
      } else {
        LongCode(w, bestDistance, 0);
        // Lengths 10 to 256 become 9 to 255, which keeps 0 and 1 free for the end mark and the
        // segment step.
        w.Byte(static_cast<std::uint32_t>(bestLength - 1));
      }
      // Positions inside the match are entered too, so that later matches can start at them.
      for (std::size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    }
    if (segmentStep != 0 && i >= nextStep && i < image.size()) {
      LongCode(w, 0x2000, 0);  // the distance is not used by a segment step
      w.Byte(1);
      nextStep += segmentStep;
    }
  }
  LongCode(w, 0x2000, 0);
  w.Byte(0);
  return w.take();
}

// A step of 1 to 0xFF is one byte; a larger one is a 0 byte and a word. Word 0 means advance by
// 0xFFF0 without relocating, and word 1 ends the table, so a step of 1 must use the byte form.
kit::Bytes PackLz91Relocations(const std::vector<std::uint32_t>& offsets) {
  kit::ByteWriter w;
  std::uint32_t position = 0;
  for (std::uint32_t offset : offsets) {
    // Steps are never 0: the table cannot relocate offset 0 or one word twice.
    if (offset <= position) throw std::invalid_argument("relocations must ascend from offset 1");
    std::uint32_t step = offset - position;
    while (step > 0xFFFF) {
      w.appendU8(0);
      w.appendU16(0);
      // At least 0x10 is left over, so the final step can't become 0.
      step -= 0xFFF0;
    }
    if (step >= 1 && step <= 0xFF) {
      w.appendU8(step);
    } else {
      w.appendU8(0);
      w.appendU16(step);
    }
    position = offset;
  }
  w.appendU8(0);
  w.appendU16(1);
  return w.take();
}

kit::Bytes PackLz91(const PackSpec& spec) {
  kit::Bytes stream = CompressLz91(spec.image);
  kit::Bytes relocations = PackLz91Relocations(spec.relocations);
  const std::uint32_t compressedParagraphs = static_cast<std::uint32_t>((stream.size() + 15) / 16);
  // The unpacker's header must start on a paragraph, because the entry segment counts whole
  // paragraphs.
  stream.resize(compressedParagraphs * 16, 0);

  kit::ByteWriter unpacker;
  unpacker.appendU16(spec.entry.offset);
  unpacker.appendU16(spec.entry.segment);
  unpacker.appendU16(spec.stack.offset);
  unpacker.appendU16(spec.stack.segment);
  unpacker.appendU16(compressedParagraphs);
  const std::uint32_t imageParagraphs = static_cast<std::uint32_t>((spec.image.size() + 15) / 16);
  unpacker.appendU16(imageParagraphs > compressedParagraphs ? imageParagraphs - compressedParagraphs : 0);
  unpacker.appendU16(Lz91Header::kRelocationTable + static_cast<std::uint32_t>(relocations.size()));
  unpacker.appendU16(0);
  while (unpacker.size() < Lz91Header::kRelocationTable) unpacker.appendU8(0x90);  // filler for the code
  unpacker.appendBytes(relocations);

  MzSpec mz;
  mz.module = stream;
  mz.module.insert(mz.module.end(), unpacker.bytes().begin(), unpacker.bytes().end());
  const auto unpackerParagraphs = static_cast<std::uint16_t>((unpacker.size() + 15) / 16);
  if (spec.moduleSize != 0) {
    if (mz.module.size() > spec.moduleSize) throw std::invalid_argument("packed image larger than the module size asked for");
    // Padding goes behind the relocation table, where it moves neither the stream nor the header.
    mz.module.resize(spec.moduleSize, 0);
  }
  mz.entry = {static_cast<std::uint16_t>(compressedParagraphs), 0x000E};
  mz.stack = {static_cast<std::uint16_t>(compressedParagraphs + unpackerParagraphs), 0x0080};
  const std::uint32_t moduleParagraphs = static_cast<std::uint32_t>((mz.module.size() + 15) / 16);
  const std::uint32_t needed = imageParagraphs + spec.bssParagraphs;
  // Asks for what the unpacked image and its extra memory need beyond the packed module. An image
  // of 12985 paragraphs with 512 extra and a module of 5120 gives 8377.
  mz.minAlloc = static_cast<std::uint16_t>(needed > moduleParagraphs ? needed - moduleParagraphs : 0x10);
  mz.maxAlloc = 0xFFFF;
  mz.mark = "LZ91";
  return BuildMz(mz);
}

// The same size and seed give the same image, as long as the order of the random draws stays as it
// is.
kit::Bytes MakeGameImage(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  kit::Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    std::size_t run = std::min<std::size_t>(size - out.size(), 16 + random() % 112);
    if (out.size() < 256 || random() % 4 == 0) {
      for (std::size_t i = 0; i < run; ++i) out.push_back(static_cast<std::uint8_t>(random()));
    } else {
      // Repeats reach back at most 8000 bytes, which is inside the compressor's window of 8192.
      // When the distance is shorter than the run, the copy reads bytes it has just written.
      std::size_t back = 1 + random() % std::min<std::size_t>(out.size(), 8000);
      std::size_t from = out.size() - back;
      for (std::size_t i = 0; i < run; ++i) out.push_back(out[from + i]);
    }
  }
  return out;
}

}  // namespace splicer::test
