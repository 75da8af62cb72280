#pragma once
// The chunked graphics archive of most episodes: the data file (EGAGRAPH), its offset header
// (EGAHEAD) and the Huffman dictionary (EGADICT), each named with the episode's extension;
// header and dictionary may instead sit inside the game executable.
//
// Reading turns the three into the chunk table (every chunk decoded, or each when first asked
// for) and finds where each class of chunk begins: the shared reader of shared/archive, which QOR5 uses too. Writing
// (the import) stores every chunk as it is under the identity dictionary, so that the games'
// decoder reads plain data. Both work on bytes; reading and writing the files is
// archive_files.h.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/archive/graphics_archive.h"
#include "shared/bytes.h"
#include "shared/chunk_header.h"

namespace vexilo {

namespace archive {
constexpr std::uint32_t kEmptyEntry = kit::kEmptyChunkOffset;  // a header entry for a chunk without data
using kit::archive::kImplicitCount;
using kit::archive::kMaxLastEntry;
constexpr std::uint64_t kLargestLength = 0xFFFFFE;  // 3-byte offsets; FF FF FF marks an empty chunk
}  // namespace archive

using kit::ChunkClasses;
using kit::CutChunk;
using kit::DecodeArchive;
using kit::DecodingArchive;
using kit::FindClassesOfStoredChunks;
using kit::GraphicsArchive;
using kit::ProgressText;

// The archive's data-file name: `archiveName` with the extension appended unless it has a "."
// after its first character ("LUMBRIX.EGA" stays as it is).
std::string ArchiveDataName(std::string_view archiveName, std::string_view extension);
// The header's file name: `headerName` with the extension appended unless it has a ".".
std::string HeaderDataName(std::string_view headerName, std::string_view extension);

// A header as 4-byte entries. When the header's fourth byte is not 0 it holds 3-byte entries,
// each widened by a 0x00 byte (0xFF for an empty FF FF FF entry); bytes of an incomplete last
// entry are ignored. A header shorter than 4 bytes is a kit::FormatError naming `fileName`.
std::vector<std::uint32_t> HeaderEntries(std::span<const std::uint8_t> header, const std::string& fileName);

// The three files an import writes.
struct ArchiveFiles {
  kit::Bytes graph;       // the chunks one after the other
  kit::Bytes header;      // 3-byte offsets: one per chunk, then the archive's length
  kit::Bytes dictionary;  // the identity dictionary
};
// Chunks 0..M in stored form (explicit chunks with their u32 length in front, tiles bare).
// An empty chunk gets the offset of the one after it; no entry is FF FF FF. An archive of
// 16 MB or more, which 3-byte offsets cannot address, is a kit::FormatError naming
// `archiveFile`. When chunk 0's stored length has a low byte of 0, the header's fourth byte
// would be 0, which the reader takes for the sign of 4-byte entries: chunk 0 then gets one
// zero byte after its data, which its stated length leaves out.
// The error of an import whose chunks would not fit the archive's 3-byte offsets.
kit::FormatError ArchiveTooLarge(const std::string& archiveFile);
ArchiveFiles BuildArchiveFiles(const std::vector<kit::Bytes>& chunks, const std::string& archiveFile);

}  // namespace vexilo
