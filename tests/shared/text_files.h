#pragma once
// The files below a test's folder as texts, for the tests of the kit's writers whose files
// are short texts: FilesBelow and PutFilesBelow (tests/support) with strings for bytes.

#include <filesystem>
#include <map>
#include <string>

#include "shared/bytes.h"
#include "tests/support/testsupport.h"

namespace kit::test {

using TextFiles = std::map<std::string, std::string>;  // path below the folder -> content

inline TextFiles TextFilesBelow(const std::filesystem::path& root) {
  TextFiles out;
  for (const auto& [name, bytes] : FilesBelow(root)) out[name] = ToString(bytes);
  return out;
}

// Makes `root` hold exactly `files` (the folder itself stays: it may be the current one).
inline void PutTextFilesBelow(const std::filesystem::path& root, const TextFiles& files) {
  std::map<std::string, Bytes> bytes;
  for (const auto& [name, content] : files) bytes[name] = ToBytes(content);
  PutFilesBelow(root, bytes);
}

}  // namespace kit::test
