/*
 * Wraps the shared searches of a loaded executable and turns an empty result into a VexiloError
 * carrying the executable's path, so callers get a value or an exception and need no check of
 * their own.
 */
#include "graphics/archive/executable.h"

#include "graphics/base/error.h"

namespace vexilo {

kit::HuffmanDictionary FindDictionaryInExecutable(const GameExecutable& exe, std::span<const std::uint8_t> sample,
                                                  const ProgressText& progress) {
  auto dictionary = kit::FindDictionaryInExecutable(exe.bytes, sample, progress);
  if (!dictionary) throw VexiloError(MessageCode::ExecutableDataMissing, exe.path);
  return *dictionary;
}

kit::Bytes HeaderFromExecutable(const GameExecutable& exe, std::uint32_t archiveLength) {
  auto header = kit::HeaderFromExecutable(exe.bytes, archiveLength);
  if (!header) throw VexiloError(MessageCode::ExecutableDataMissing, exe.path);
  return std::move(*header);
}

}  // namespace vexilo
