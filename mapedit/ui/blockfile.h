#pragma once
// Whole-file and block file access by DOS name (through the kit's DOS-name layer).

#include <cstdint>
#include <span>
#include <string_view>

#include "mapedit/ui/memory.h"

namespace qor5 {

// The file's size in bytes, 0 when it cannot be opened.
std::uint32_t FileLength(std::string_view name);
// Allocates a block of the file's size for `owner` and reads the whole file into it; a file
// that cannot be read ends the program ("Error loading file " and the name).
void LoadFile(MemoryManager& memory, std::string_view name, BlockOwner& owner);
// Reads `length` bytes (the whole file when 0) from `offset` into `to`; returns the file's
// size, or 0 when the file cannot be read or `to` cannot hold the request. Bytes past the end
// of the file are left as they were.
std::uint32_t ReadFileBlock(std::string_view name, std::span<std::uint8_t> to, std::uint32_t offset, std::uint32_t length);
// Writes `length` bytes of `from`: at offset 0 the file is created or replaced by them, at any
// other offset they go into the existing file there (past its end it grows, with zeros in
// any gap). The file is always replaced whole through a temporary file. Returns false when
// nothing could be written (no such file for an offset, `from` too short, a write error).
bool WriteFileBlock(std::string_view name, std::span<const std::uint8_t> from, std::uint32_t offset, std::uint32_t length);

}  // namespace qor5
