#pragma once
// The chunked graphics archive of most episodes: the data file (EGAGRAPH), its offset header
// (EGAHEAD) and the Huffman dictionary (EGADICT), each named with the episode's extension;
// header and dictionary may instead sit inside the game executable.
//
// Reading turns the three into the chunk table (every chunk decoded) and finds where each
// class of chunk begins. Writing (the import) stores every chunk as it is under the identity
// dictionary, so that the games' decoder reads plain data. Both work on bytes; reading and
// writing the files is archive_files.h.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes.h"
#include "shared/huffman.h"

namespace vexilo {

namespace archive {
constexpr std::uint32_t kEmptyEntry = 0xFFFFFFFF;  // a header entry for a chunk without data
constexpr int kMaxLastEntry = 8000;                // chunk numbers 0..8000 can be held
constexpr std::size_t kImplicitCount = 8000;       // the most bytes an implicit chunk decodes to
constexpr std::uint64_t kLargestLength = 0xFFFFFE;  // 3-byte offsets; FF FF FF marks an empty chunk
}  // namespace archive

// Receives the console text of a long step as it goes, so that the user sees how far it came
// even when it ends in an error. Lines end in "\n"; text without one continues the line.
using ProgressText = std::function<void(std::string_view text)>;

// Where each class of chunk begins (chunk numbers; 0 while not found) and the number L of
// the header's last entry, which holds the archive's length: the chunks are 0..L-1.
struct ChunkClasses {
  int fontsStart = 0;
  int bitmapsStart = 0;
  int maskedStart = 0;
  int spritesStart = 0;
  int tile8Start = 0;
  int masked16Start = 0;
  int miscStart = 0;
  int last = 0;
};

// The chunk table and the class boundaries of one archive.
struct GraphicsArchive {
  std::string archiveFile;  // files folder + archive name, as messages name it
  std::vector<kit::Bytes> chunks;  // decoded chunks 0..L; empty entries hold empty strings
  ChunkClasses classes;

  // Chunk i, or an empty string for a number the table does not hold.
  std::span<const std::uint8_t> Chunk(int i) const;
};

// The archive's data-file name: `archiveName` with the extension appended unless it has a "."
// after its first character ("LUMBRIX.EGA" stays as it is).
std::string ArchiveDataName(std::string_view archiveName, std::string_view extension);
// The header's file name: `headerName` with the extension appended unless it has a ".".
std::string HeaderDataName(std::string_view headerName, std::string_view extension);

// A header as 4-byte entries. When the header's fourth byte is not 0 it holds 3-byte entries,
// each widened by a 0x00 byte (0xFF for an empty FF FF FF entry); bytes of an incomplete last
// entry are ignored. A header shorter than 4 bytes is a kit::FormatError naming `fileName`.
std::vector<std::uint32_t> HeaderEntries(std::span<const std::uint8_t> header, const std::string& fileName);

// Chunk i as stored: from its offset to the next entry with a positive offset (empty entries
// and entries of 0 are passed over), the last to the end of the archive. An offset past the
// archive's end or a chunk ending before it starts is a kit::FormatError naming the file.
std::span<const std::uint8_t> CutChunk(std::span<const std::uint8_t> archive, const std::vector<std::uint32_t>& entries,
                                       std::size_t i, const std::string& archiveFile);

// Decodes every chunk and finds the class boundaries, telling `progress` "Decompressing..."
// and what it finds. An archive whose boundaries cannot be found or do not fit its chunks, a
// chunk that states more bytes than its data can hold, and a header of more than 8001 entries
// are kit::FormatErrors naming the archive or the header.
GraphicsArchive DecodeArchive(std::span<const std::uint8_t> archive, const std::vector<std::uint32_t>& entries,
                              const kit::HuffmanDictionary& dictionary, const std::string& archiveFile,
                              const std::string& headerFile, const ProgressText& progress);

// The boundaries an export finds in the chunks an import stores under the identity dictionary
// (chunks 0..M as BuildArchiveFiles takes them: explicit ones behind their u32 length, tiles
// bare): DecodeArchive's discovery, without its checks; a boundary it cannot find stays 0.
ChunkClasses FindClassesOfStoredChunks(const std::vector<kit::Bytes>& stored);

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
