/*
 * Lays the probe program over the start of a generated image and writes it out through PackLz91 or
 * BuildMz. Both forms share the image, entry, stack and relocated offsets, so the probe finds the
 * same program in either.
 */
#include "tests/patcher/probe_game.h"

#include <algorithm>

#include "tests/patcher/exe_builder.h"

namespace splicer::test {

kit::Bytes ProbeGame(bool packed) {
  constexpr std::uint32_t kImageSize = 207760;
  kit::Bytes image = MakeGameImage(kImageSize, 18);
  auto program = ProbeProgram();
  // Must come before the copy, which would otherwise be wiped.
  std::fill(image.begin(), image.begin() + 0x2000, 0);  // the probe's code, data and output buffer
  std::copy(program.begin(), program.end(), image.begin());
  image[0x25000] = 0x33;  // a relocated word far into the image
  image[0x25001] = 0x03;
  const dos::FarPointer entry{1, 0x0010};
  const dos::FarPointer stack{0x3300, 0x0800};
  if (packed) {
    PackSpec spec;
    spec.image = image;
    spec.relocations.assign(std::begin(kProbeRelocations), std::end(kProbeRelocations));
    spec.entry = entry;
    spec.stack = stack;
    spec.bssParagraphs = 0x200;
    spec.moduleSize = 81920;
    return PackLz91(spec);
  }
  MzSpec spec;
  spec.module = image;
  // A plain header needs segment and offset, so 0x25000 becomes 2500:0000 and 0x12 becomes
  // 0001:0002.
  for (std::uint32_t at : kProbeRelocations)
    spec.relocations.push_back({static_cast<std::uint16_t>(at & 15), static_cast<std::uint16_t>(at >> 4)});
  spec.entry = entry;
  spec.stack = stack;
  spec.minAlloc = 0x200;
  return BuildMz(spec);
}

}  // namespace splicer::test
