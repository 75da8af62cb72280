/*
 * Reads and writes the map directory field by field, with Serialize producing the layout that
 * Parse expects.
 */
#include "levconv/mapdirectory.h"

namespace zunder3 {

MapDirectory MapDirectory::Parse(const kit::ByteReader& in, std::size_t at) {
  in.require(at, kSize, "the map directory");
  MapDirectory d;
  d.rlewTag = in.u16At(at);
  for (std::size_t i = 0; i < kLevels; ++i) {
    // For level 3 the offset lies at 2 + 12 = 14 and the length at 402 + 3 = 405.
    d.offset[i] = in.s32At(at + kOffsetsAt + 4 * i);
    d.length[i] = in.u8At(at + kLengthsAt + i);
  }
  return d;
}

kit::Bytes MapDirectory::Serialize() const {
  kit::ByteWriter out;
  out.appendU16(rlewTag);
  for (auto o : offset) out.appendU32(static_cast<std::uint32_t>(o));
  for (auto l : length) out.appendU8(l);
  return out.take();
}

}  // namespace zunder3
