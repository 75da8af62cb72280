#pragma once
// Reading the chunked graphics archive of most episodes: the data file (EGAGRAPH) cut into
// chunks by its offset header (EGAHEAD), every chunk decoded with the Huffman dictionary
// (EGADICT), and the class boundaries found on the way (where the fonts, bitmaps, sprites, the
// tile sets and the misc chunks begin). Vexilo exports the classes; QOR5 takes its tile
// classes from the same discovery. Works on bytes; the programs read the files.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes.h"
#include "shared/chunk_header.h"
#include "shared/huffman.h"

namespace kit {

namespace archive {
constexpr int kMaxLastEntry = 8000;           // chunk numbers 0..8000 can be held
constexpr std::size_t kImplicitCount = 8000;  // the most bytes an implicit chunk decodes to
}  // namespace archive

// Receives the console text of a long step as it goes, so that the user sees how far it came
// even when it ends in an error. Lines end in "\n"; text without one continues the line.
using ProgressText = std::function<void(std::string_view text)>;

// Where each class of chunk begins (chunk numbers; 0 while not found) and the number L of
// the header's last entry, which holds the archive's length: the chunks are 0..L-1.
//
// In the archive the classes follow each other: picture tables, fonts, bitmaps, masked
// bitmaps, sprites, all unmasked 8x8 tiles in chunk tile8Start, all masked 8x8 tiles in
// chunk tile8Start + 1, the unmasked 16x16 tiles one a chunk from tile8Start + 2, the masked
// 16x16 tiles from masked16Start, the misc chunks from miscStart. A class without chunks
// begins where the next one does.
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
  std::string archiveFile;    // the archive's name as messages give it
  std::vector<Bytes> chunks;  // decoded chunks 0..L; empty entries hold empty strings
  ChunkClasses classes;

  // Chunk i, or an empty string for a number the table does not hold.
  std::span<const std::uint8_t> Chunk(int i) const;
};

// Chunk i as stored: from its offset to the next entry with a positive offset (empty entries
// and entries of 0 are passed over), the last to the end of the archive. An offset past the
// archive's end or a chunk ending before it starts is a FormatError naming the file.
std::span<const std::uint8_t> CutChunk(std::span<const std::uint8_t> archive, const std::vector<std::uint32_t>& entries,
                                       std::size_t i, const std::string& archiveFile);

// What DecodeArchive decodes: every chunk whole, or only what finding the class boundaries
// reads, for a caller that needs the classes and the 8x8 tile chunks alone (those are decoded
// whole; of every other chunk at most a head is kept, most stay empty).
enum class DecodeExtent { Everything, Classes };

// Decodes the chunks and finds the class boundaries, telling `progress` "Decompressing..."
// and what it finds. An archive whose boundaries cannot be found or do not fit its chunks, a
// chunk that states more bytes than its data can hold, and a header of more than 8001 entries
// are FormatErrors naming the archive or the header, whatever the extent.
GraphicsArchive DecodeArchive(std::span<const std::uint8_t> archive, const std::vector<std::uint32_t>& entries,
                              const HuffmanDictionary& dictionary, const std::string& archiveFile,
                              const std::string& headerFile, const ProgressText& progress,
                              DecodeExtent extent = DecodeExtent::Everything);

// An archive whose classes are found first (DecodeExtent::Classes) and whose chunks are decoded
// whole when first asked for, as DecodeArchive would have decoded them: for a caller that goes
// through the chunks once, converting each, so that decoding goes along with its work. It
// holds the archive's bytes; its failures are DecodeArchive's, all of them in the constructor.
class DecodingArchive {
 public:
  DecodingArchive(Bytes archive, std::vector<std::uint32_t> entries, HuffmanDictionary dictionary,
                  const std::string& archiveFile, const std::string& headerFile, const ProgressText& progress);
  const ChunkClasses& classes() const { return decoded_.classes; }
  const std::string& archiveFile() const { return decoded_.archiveFile; }
  // Chunk i whole, or an empty string for a number the table does not hold; valid as long as
  // this object.
  std::span<const std::uint8_t> Chunk(int i);

 private:
  Bytes archive_;
  std::vector<std::uint32_t> entries_;
  std::vector<std::uint64_t> ends_;
  HuffmanDictionary dictionary_;
  GraphicsArchive decoded_;
  std::vector<bool> tiles_, whole_;
};

// The boundaries an export finds in the chunks an import stores under the identity dictionary
// (chunks 0..M as the archive's writer takes them: explicit ones behind their u32 length,
// tiles bare): DecodeArchive's discovery, without its checks; a boundary it cannot find stays 0.
ChunkClasses FindClassesOfStoredChunks(const std::vector<Bytes>& stored);

}  // namespace kit
