#pragma once
// The archive's dictionary and header when their files are missing: both are compiled into
// the game executable, and are found there by their shapes. Vexilo and QOR5 search the same
// way; each reports a failed search in its own words.

#include <cstdint>
#include <optional>
#include <span>

#include "shared/archive/graphics_archive.h"
#include "shared/bytes.h"
#include "shared/huffman.h"

namespace kit {

// True when the first eight decoded bytes of the picture table look like one: bytes 1, 3, 5
// and 7 (counted from 1) are not 0 and bytes 2, 4, 6 and 8 are 0.
bool LooksLikePictureTable(std::span<const std::uint8_t> decoded);

// Searches `executable` for a dictionary whose root's 1-child is node 253 followed by four
// zero bytes (FD 01 00 00 00 00), testing each candidate on `sample` (the coded start of
// chunk 0) with LooksLikePictureTable; the first that passes is returned, nothing when none
// does. Candidates that begin before the executable or that are not a usable tree are passed
// over; each is told to `progress`.
std::optional<HuffmanDictionary> FindDictionaryInExecutable(std::span<const std::uint8_t> executable,
                                                            std::span<const std::uint8_t> sample,
                                                            const ProgressText& progress);

// Rebuilds the header from the executable: the first occurrence of the archive length's low
// three bytes is the last entry; entries (3 bytes wide when the byte before the occurrence
// equals its third byte, else 4) are taken backwards up to and including the first entry of
// zero bytes. Returns the header bytes as found; nothing when the length occurs nowhere or
// the walk back reaches below position 1000 (counted from 1) without a zero entry.
std::optional<Bytes> HeaderFromExecutable(std::span<const std::uint8_t> executable, std::uint32_t archiveLength);

}  // namespace kit
