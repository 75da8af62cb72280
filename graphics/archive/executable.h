#pragma once
// The archive's dictionary and header when their files are missing: both are compiled into
// the game executable, and are found there by their shapes (the shared search of
// shared/archive). Here a failed search is Vexilo's fatal error 18.

#include <cstdint>
#include <span>
#include <string>

#include "graphics/archive/graphics_archive.h"
#include "shared/archive/executable_search.h"
#include "shared/bytes.h"
#include "shared/huffman.h"

namespace vexilo {

struct GameExecutable {
  std::string path;  // files folder + base name + ".EXE"
  kit::Bytes bytes;
};

using kit::LooksLikePictureTable;

// kit::FindDictionaryInExecutable on the executable's bytes. None found: fatal
// ExecutableDataMissing naming the executable.
kit::HuffmanDictionary FindDictionaryInExecutable(const GameExecutable& exe, std::span<const std::uint8_t> sample,
                                                  const ProgressText& progress);

// kit::HeaderFromExecutable on the executable's bytes. No header: fatal
// ExecutableDataMissing naming the executable.
kit::Bytes HeaderFromExecutable(const GameExecutable& exe, std::uint32_t archiveLength);

}  // namespace vexilo
