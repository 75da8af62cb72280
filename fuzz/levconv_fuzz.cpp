// Harnesses of ZUNDER3's inputs: MOXY.EXE's fixed places and GAMEMAPS.MOX for the extraction,
// MAPTHEAD.MOX and MAPTEMP.MOX for the build, GFXINFOE.MOX, and the "HUFF" chunks.
#include <algorithm>

#include "fuzz/harness.h"
#include "levconv/convert.h"
#include "levconv/huffchunk.h"
#include "levconv/mapdirectory.h"
#include "shared/console.h"
#include "shared/huffman.h"

namespace kit::fuzz {
namespace {

using namespace zunder3;

// The map directory and the map dictionary put at their places in an executable, then
// GAMEMAPS.MOX; the graphics files from the same executable; GFXINFOE.MOX.
KIT_FUZZ_HARNESS(zunder3_extract) {
  const auto parts = SplitInput(input, 3);
  Bytes exe(kGameExecutableMinSize, 0);
  std::copy_n(parts[0].begin(), std::min(parts[0].size(), MapDirectory::kSize), exe.begin() + kMapDirectoryAt);
  std::copy_n(parts[1].begin(), std::min<std::size_t>(parts[1].size(), 1020), exe.begin() + kMapDictAt);
  CaptureConsole console;
  try {
    ExtractLevels(exe, parts[2], console);
  } catch (const FormatError&) {
  }
  ExtractGraphics(exe);
  try {
    UpdateGfxInfo(Bytes(parts[2].begin(), parts[2].end()));
  } catch (const FormatError&) {
  }
}

KIT_FUZZ_HARNESS(zunder3_build) {
  const auto parts = SplitInput(input, 2);
  CaptureConsole console;
  try {
    BuildGameFiles(parts[0], parts[1], console);
  } catch (const FormatError&) {
  }
}

KIT_FUZZ_HARNESS(huff_chunk) {
  CaptureConsole console;
  try {
    ExpandHuffChunk(HuffmanDictionary::Identity(), input, console, "LEVEL00.MOX");
  } catch (const FormatError&) {
  }
}

}  // namespace
}  // namespace kit::fuzz
