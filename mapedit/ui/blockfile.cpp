/*
 * Reads and writes files in blocks whose sizes and offsets fit 32 bits. Reads refuse files of 4
 * GiB or more. LoadFile ends the program on failure, while the other functions report it through
 * their return value, where a size of 0 also stands for an empty file.
 */
#include "mapedit/ui/blockfile.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "mapedit/platform/quit.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace qor5 {

std::uint32_t FileLength(std::string_view name) {
  auto size = kit::FileSize(name);
  if (!size || *size > 0xFFFFFFFFu) return 0;
  return static_cast<std::uint32_t>(*size);
}

void LoadFile(MemoryManager& memory, std::string_view name, BlockOwner& owner) {
  std::optional<kit::Bytes> data;
  try {
    data = kit::ReadFileIfExists(name);
  } catch (const kit::FileError&) {
    // A read error is treated like a missing file, so both end in the same message below.
    data.reset();
  }
  if (!data || data->size() > 0xFFFFFFFFu) Quit("Error loading file " + std::string(name));
  memory.MemAlloc(owner, static_cast<std::uint32_t>(data->size()));
  auto block = memory.Data(owner);
  std::copy(data->begin(), data->end(), block.begin());
}

std::uint32_t ReadFileBlock(std::string_view name, std::span<std::uint8_t> to, std::uint32_t offset, std::uint32_t length) {
  auto path = kit::dos::FindExisting(name);
  if (!path) return 0;
  std::ifstream file(*path, std::ios::binary);
  if (!file) return 0;
  file.seekg(0, std::ios::end);
  auto end = file.tellg();
  if (end < 0 || static_cast<std::uint64_t>(end) > 0xFFFFFFFFu) return 0;
  auto size = static_cast<std::uint32_t>(end);
  // With length 0 the buffer must hold the whole file, even when the offset skips part of it.
  std::uint32_t wanted = length == 0 ? size : length;
  if (wanted > to.size()) return 0;
  // With size 100, offset 80 and 50 bytes wanted, 20 are read; an offset at or past the end reads
  // none.
  std::uint32_t available = offset >= size ? 0 : std::min(wanted, size - offset);
  if (available > 0) {
    file.seekg(offset);
    file.read(reinterpret_cast<char*>(to.data()), available);
    if (!file) return 0;
  }
  return size;
}

bool WriteFileBlock(std::string_view name, std::span<const std::uint8_t> from, std::uint32_t offset, std::uint32_t length) {
  if (length > from.size()) return false;
  try {
    if (offset == 0) {
      kit::WriteFile(name, from.first(length));
      return true;
    }
    auto existing = kit::ReadFileIfExists(name);
    if (!existing) return false;
    // A 10-byte file written at offset 20 with 5 bytes grows to 25, and bytes 10 to 19 become
    // zero.
    std::size_t end = static_cast<std::size_t>(offset) + length;
    if (existing->size() < end) existing->resize(end, 0);
    std::copy(from.begin(), from.begin() + length, existing->begin() + offset);
    kit::WriteFile(name, *existing);
    return true;
  } catch (const kit::FileError&) {
    return false;
  }
}

}  // namespace qor5
