/*
 * Converts levels and graphics tables between byte buffers, with no file access of its own.
 * Extraction takes the dictionary and map directory from the executable, expands the packed
 * headers and then the planes, and lays them out behind one block of records. Building walks the
 * editor's slot offsets, checks each level by decoding it, and writes its planes, its record and a
 * directory entry. The planes stay in RLEW form both ways; what changes is the Huffman layer, the
 * length word in front of each plane, and the offsets, which are rewritten for the target file.
 */
#include "levconv/convert.h"

#include <algorithm>
#include <string>
#include <vector>

#include "levconv/huffchunk.h"
#include "levconv/mapdirectory.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/records.h"
#include "shared/huffman.h"

namespace zunder3 {

namespace {

using qor5::EditorHeader;
using qor5::GfxInfo;
using qor5::MapHeaderRecord;

constexpr std::uint16_t kRlewTag = 0xABCD;
constexpr std::size_t kMaxPlaneLength = 0xFFFF;

std::string LevelText(int level) { return "level " + std::to_string(level); }
std::string PlaneText(std::size_t plane, int level) {
  return "plane " + std::to_string(plane) + " of " + LevelText(level);
}

// Offsets are signed 32-bit values, and a negative one cast to size_t would turn into a huge
// position. It is refused here first, with the file and the item named in the error.
std::size_t NonNegative(std::int64_t offset, const std::string& fileName, const std::string& what) {
  if (offset < 0) throw kit::FormatError(fileName, what + " has the negative offset " + std::to_string(offset));
  return static_cast<std::size_t>(offset);
}

// Both map files begin with these 8 bytes, so no record or plane ever lies at offset 0 and that
// value stays free to mark an empty slot.
kit::Bytes Signature() { return kit::Bytes(qor5::kMapFileSignature, qor5::kMapFileSignature + kSignatureSize); }

}  // namespace

// One length check covers all the fixed places, because the map dictionary ends last: 182204 +
// 1020 = 183224. A file of exactly that size passes.
void CheckGameExecutable(std::span<const std::uint8_t> executable) {
  if (executable.size() < kGameExecutableMinSize)
    throw kit::FormatError(kGameExecutable, "the file is " + std::to_string(executable.size()) +
                                                " bytes long; the game's level directory and dictionaries need it "
                                                "to reach byte " +
                                                std::to_string(kGameExecutableMinSize));
}

// Works in two passes: the first expands all headers, the second all planes. The number of levels
// must be known before the first plane is placed, since it decides how large the record area is.
EditorFiles ExtractLevels(std::span<const std::uint8_t> executable, std::span<const std::uint8_t> gameMaps,
                          kit::Console& console) {
  CheckGameExecutable(executable);
  kit::ByteReader exe(executable, kGameExecutable);
  kit::ByteReader maps(gameMaps, kGameMapsName);
  const auto dict =
      kit::HuffmanDictionary::Load(exe.bytesAt(kMapDictAt, kit::HuffmanDictionary::kBytes), kGameExecutable);
  const MapDirectory directory = MapDirectory::Parse(exe, kMapDirectoryAt);

  // A level exists where its packed header length is not 0; the editor's header marks every
  // other slot empty, whatever the directory's offset says.
  EditorHeader header = EditorHeader::Empty();
  header.planeFlags = qor5::kBackgroundPlane | qor5::kForegroundPlane | qor5::kInfoPlane;
  header.tileSize = 2;
  header.rlewTag = kRlewTag;
  header.iconRows = 5;

  std::vector<int> levels;
  std::vector<MapHeaderRecord> records;
  for (int level = 0; level < kLevels; ++level) {
    std::size_t li = static_cast<std::size_t>(level);
    std::size_t length = directory.length[li];
    // Tested before the offset is looked at, so a meaningless offset in an unused slot raises no
    // error.
    if (length == 0) continue;
    std::string what = "the packed header of " + LevelText(level);
    std::size_t at = NonNegative(directory.offset[li], kGameExecutable, "the directory entry of " + LevelText(level));
    maps.require(at, length, what);
    kit::Bytes plain = ExpandPacked(dict, MapHeaderRecord::kSize, maps.bytesAt(at, length), kGameMapsName, what);
    // Records lie without gaps in the order found, not by slot number. With 38-byte records,
    // levels 0 and 5 alone get offsets 8 and 46. The count must be taken before the push_back
    // below.
    header.mapOffset[li] = static_cast<std::int32_t>(kSignatureSize + MapHeaderRecord::kSize * records.size());
    header.headerLength[li] = MapHeaderRecord::kSize;
    records.push_back(MapHeaderRecord::Parse(kit::ByteReader(plain, kGameMapsName), 0));
    levels.push_back(level);
  }

  // 18 records fill the usual area exactly: 8 + 18 * 38 = 692. A 19th level makes it 730.
  const std::size_t headerArea = std::max(kMapTempHeaderArea, kSignatureSize + MapHeaderRecord::kSize * records.size());
  // Starting the writer with the blank area makes temp.size() the absolute file offset of whatever
  // is appended next.
  kit::ByteWriter temp(kit::Bytes(headerArea, ' '));
  for (std::size_t k = 0; k < levels.size(); ++k) {
    int level = levels[k];
    MapHeaderRecord& record = records[k];
    console.WriteLine("Decompressing level " + std::to_string(level) + " ...");
    for (std::size_t j = 0; j < qor5::kPlaneCount; ++j) {
      std::string what = PlaneText(j, level);
      std::size_t start = NonNegative(record.planeStart[j], kGameMapsName, what);
      std::size_t stored = record.planeLength[j];
      if (stored < 2)
        throw kit::FormatError(kGameMapsName,
                               what + " is " + std::to_string(stored) + " bytes long, too short for its length word");
      maps.require(start, stored, what);
      // The first word of a stored plane is its expanded length and the other stored - 2 bytes are
      // packed data. What comes out is still RLEW data, not the map's cells.
      std::uint16_t expanded = maps.u16At(start);
      kit::Bytes plain = ExpandPacked(dict, expanded, maps.bytesAt(start + 2, stored - 2), kGameMapsName, what);
      // The record now describes MAPTEMP.MOX: the start is taken before the plane is appended, and
      // the length no longer counts a length word. A plane stored in 302 bytes whose word says
      // 1000 gets the length 1000.
      record.planeStart[j] = static_cast<std::int32_t>(temp.size());
      record.planeLength[j] = expanded;
      // The whole plane goes over, an odd last byte too, so the record's length always
      // matches the bytes that follow its start.
      temp.appendBytes(plain);
    }
    temp.appendString(kPlaneMarker);
  }

  // The records are written only now because the plane pass has just changed their starts and
  // lengths. They then replace the blanks at the front, which moves no plane.
  kit::ByteWriter recordArea(Signature());
  for (const auto& r : records) r.AppendTo(recordArea);
  kit::Bytes mapTemp = temp.take();
  std::copy(recordArea.bytes().begin(), recordArea.bytes().end(), mapTemp.begin());
  return EditorFiles{header.Serialize(), std::move(mapTemp)};
}

GraphicsFiles ExtractGraphics(std::span<const std::uint8_t> executable) {
  CheckGameExecutable(executable);
  kit::ByteReader exe(executable, kGameExecutable);
  GraphicsFiles g;
  auto dict = exe.bytesAt(kGraphicsDictAt, kGraphicsDictSize);
  g.dictionary.assign(dict.begin(), dict.end());
  kit::ByteWriter head;
  // Each table entry takes 4 bytes in the executable but 3 in the file, so the fourth is dropped
  // and 1949 entries give 5847 bytes.
  for (std::size_t i = 0; i < kGraphicsChunks; ++i) head.appendU24(exe.u24At(kGraphicsHeaderAt + 4 * i));
  g.header = head.take();
  return g;
}

kit::Bytes UpdateGfxInfo(std::optional<kit::Bytes> existing) {
  constexpr std::size_t kMinSize = 46;
  kit::Bytes file = existing ? std::move(*existing) : kit::Bytes{};
  // Only ever grows the file, before it is parsed; a longer one keeps its tail.
  if (file.size() < kMinSize) file.resize(kMinSize, 0);
  GfxInfo info = GfxInfo::Parse(kit::ByteReader(file, kGfxInfoName));
  constexpr std::size_t k16 = 1;  // 16x16 tiles
  info.tiles[k16] = kTiles16;
  info.maskedTiles[k16] = kMaskedTiles16;
  info.firstTile[k16] = kFirstTile16;
  info.firstMaskedTile[k16] = kFirstMaskedTile16;
  info.WriteInto(file);
  file[kMinSize - 1] = 0;
  return file;
}

GameFiles BuildGameFiles(std::span<const std::uint8_t> editorHeader, std::span<const std::uint8_t> mapTemp,
                         kit::Console& console) {
  const EditorHeader header = EditorHeader::Parse(kit::ByteReader(editorHeader, kEditorHeaderName));
  kit::ByteReader temp(mapTemp, kMapTempName);

  kit::ByteWriter maps(Signature());
  MapDirectory directory;
  directory.rlewTag = kRlewTag;
  for (int level = 0; level < kLevels; ++level) {
    std::size_t li = static_cast<std::size_t>(level);
    std::int32_t at = header.mapOffset[li];
    // Skipped slots keep offset 0 and length 0 in the new directory, which is how extraction
    // recognizes a missing level.
    if (at <= 0) continue;
    console.WriteLine("Converting level " + std::to_string(level) + " ...");
    std::size_t recordAt = static_cast<std::size_t>(at);
    temp.require(recordAt, MapHeaderRecord::kSize, "the record of " + LevelText(level));
    MapHeaderRecord record = MapHeaderRecord::Parse(temp, recordAt);
    qor5::StoredPlanes stored;
    for (std::size_t j = 0; j < qor5::kPlaneCount; ++j) {
      std::string what = PlaneText(j, level);
      std::size_t length = record.planeLength[j];
      // The start of an empty plane is neither checked nor used. The plane still goes out below,
      // as a length word of 0.
      if (length > 0) {
        std::size_t start = NonNegative(record.planeStart[j], kMapTempName, what);
        temp.require(start, length, what);
        stored[j] = temp.bytesAt(start, length);
      }
      // The game's record counts the length word too, in a 16-bit field.
      if (length + 2 > kMaxPlaneLength)
        throw kit::FormatError(kMapTempName, what + " is " + std::to_string(length) +
                                                 " bytes long; with its length word it does not fit the game's "
                                                 "16-bit plane length (at most 65533 bytes)");
    }
    // The planes go over as stored, but only those of a level the editor itself reads: a size
    // no map has, or planes that do not expand to the map, would reach the game as they are.
    qor5::DecodeStoredMap(record, stored, header.planeFlags, header.rlewTag, kMapTempName, level);
    // Runs after the check above because it overwrites the record's starts and lengths. Each start
    // points at the length word, so 1000 bytes of data give a plane length of 1002.
    for (std::size_t j = 0; j < qor5::kPlaneCount; ++j) {
      record.planeStart[j] = static_cast<std::int32_t>(maps.size());
      record.planeLength[j] = static_cast<std::uint16_t>(stored[j].size() + 2);
      maps.appendU16(static_cast<std::uint32_t>(stored[j].size()));
      maps.appendBytes(stored[j]);
    }
    // The record follows its planes because it holds their final positions. Its offset is taken
    // before it is appended.
    directory.offset[li] = static_cast<std::int32_t>(maps.size());
    directory.length[li] = MapHeaderRecord::kSize;
    record.AppendTo(maps);
  }

  GameFiles out;
  out.gameMaps = maps.take();
  out.mapHead = directory.Serialize();
  out.dictionary = kit::IdentityDictionaryBytes();
  out.dictionary.push_back(0x0D);
  out.dictionary.push_back(0x0A);
  return out;
}

}  // namespace zunder3
