#include "mapedit/core/game_import.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "mapedit/core/game_release.h"
#include "mapedit/core/gamemaps.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/mapmanage.h"
#include "mapedit/core/project_info.h"
#include "mapedit/core/project_open.h"
#include "mapedit/core/tile_install.h"
#include "shared/archive/executable_search.h"
#include "shared/archive/graphics_archive.h"
#include "shared/chunk_header.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/huffman.h"
#include "shared/journal.h"

namespace qor5 {

namespace {

constexpr char kEgaLetter = 'E';        // the games' archives hold EGA graphics
constexpr int kTile8 = 0, kTile16 = 1;  // GfxInfo index of a tile size
constexpr std::size_t kForegroundPlaneIndex = 1, kInfoPlaneIndex = 2;
constexpr std::uint16_t kImportTileSize = 2;
constexpr std::size_t kTile8Bytes = 32, kMaskedTile8Bytes = 40;
// Chunk 0 starts with its 4-byte length; the search tests a dictionary on the next 10 bytes.
constexpr std::size_t kSampleAt = 4, kSampleBytes = 10;

// The game's files and the project's, by the names the editor gives them.
struct GameFileNames {
  std::string graph, head, dict, gfxinfo, mapthead, maptemp, gamemaps, maphead, record;
  static GameFileNames For(const GameImportOptions& o) {
    const ArchiveFileNames archive = ArchiveFileNames::For(o.folder, kEgaLetter, o.ext);
    const MapFileNames maps = MapFileNames::For(o.ext, o.folder);
    return {archive.graph,
            archive.header,
            archive.dictionary,
            ProjectFileNames::For(o.folder, o.ext, kEgaLetter).gfxinfo,
            maps.mapthead,
            maps.maptemp,
            GameMapsName(o.ext, o.folder),
            maps.maphead,
            GameRecordName(o.ext, o.folder)};
  }
};

// A name of the folder without the folder.
std::string PlainPart(const std::string& name, const std::string& folder) { return name.substr(folder.size()); }

// A name of the folder exists as a file, a folder or anything else.
bool NameTaken(const std::string& name) { return kit::dos::FindExisting(name).has_value(); }

// Makes raw bytes readable in a note. Quote and backslash are written as hex too, so the closing
// quote and the \x escapes stay unambiguous: the bytes 41 00 22 come out as "A\x00\x22".
std::string Quoted(std::span<const std::uint8_t> bytes) {
  std::string t = "\"";
  for (std::uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      t += static_cast<char>(b);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      t += "\\x";
      t += kHex[b >> 4];
      t += kHex[b & 15];
    }
  }
  return t + "\"";
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  // The separator is chosen before each item after the first, so a list of one has none, and an
  // empty list gives an empty string.
  std::string t;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) t += i + 1 == items.size() ? " and " : ", ";
    t += items[i];
  }
  return t;
}

// Zero takes the plural form: 0 gives "0 maps", 1 gives "1 map".
std::string Counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The folder's executables, read when first needed, in name order.
class Executables {
 public:
  struct Exe {
    // The folder text joined directly with the file name. No separator is added, so the folder has
    // to bring its own. Starting compares against this full form.
    std::string name;
    kit::Bytes bytes;
  };
  explicit Executables(std::string folder) : folder_(std::move(folder)) {}

  const std::vector<Exe>& All() {
    if (!loaded_) {
      for (const std::string& name : kit::FindFiles(folder_, "*.EXE"))
        exes_.push_back(Exe{folder_ + name, kit::ReadFile(folder_ + name)});
      loaded_ = true;
    }
    return exes_;
  }
  // The executables with `first` (a name of one of them, or empty) in front.
  std::vector<const Exe*> Starting(const std::string& first) {
    std::vector<const Exe*> order;
    for (const Exe& e : All())
      if (e.name == first) order.push_back(&e);
    for (const Exe& e : All())
      if (e.name != first) order.push_back(&e);
    return order;
  }
  // The text of an error about a missing file whose data no executable held.
  std::string Missing(std::string_view held) {
    if (All().empty()) return "missing, and the folder holds no executable (.EXE) to look for it in";
    std::vector<std::string> names;
    for (const Exe& e : All()) names.push_back(e.name);
    std::string text = "missing, and no executable of the folder (" + Listed(names) + ") holds " + std::string(held);
    for (const Exe& e : All())
      if (const auto packer = ExecutablePacker(e.bytes))
        text += "; " + e.name + " is packed (" + *packer + "), which hides what it holds: unpack it and import again";
    return text;
  }

 private:
  std::string folder_;
  bool loaded_ = false;
  std::vector<Exe> exes_;
};

// --- The graphics archive ---

struct GameGraphics {
  kit::GraphicsArchive archive;
  std::vector<ImportedFile> files;  // EGAHEAD and EGADICT when they came from an executable
  std::vector<std::string> notes;
  std::string executable;  // the executable that held header or dictionary, if one did
  std::vector<std::string> gameFiles;  // the graphics files of the game itself
  std::vector<std::uint32_t> entries;  // the header's chunk offsets
  std::string headerFrom;              // EGAHEAD or the executable that held it
  std::size_t archiveBytes = 0;
};

// The header in the 3-byte entries the editor reads.
kit::Bytes ThreeByteHeader(const std::vector<std::uint32_t>& entries, const std::string& from) {
  kit::ByteWriter out;
  for (std::uint32_t e : entries) {
    // 0xFFFFFF marks an empty chunk in the 3-byte form, so the largest real offset is 0xFFFFFE.
    // One more would read back as an empty chunk, and anything larger would lose its high byte.
    if (e != kit::kEmptyChunkOffset && e > 0xFFFFFE)
      throw kit::FormatError(from, "the graphics header holds the offset " + std::to_string(e) +
                                       ", beyond the 3-byte offsets of an EGAHEAD file");
    out.appendU24(e == kit::kEmptyChunkOffset ? 0xFFFFFF : e);
  }
  return out.take();
}

// Offsets the editor and the export can cut the archive by: every chunk with data starts
// inside the archive, and none before a chunk ahead of it.
void CheckChunkOffsets(const std::vector<std::uint32_t>& entries, std::size_t archiveBytes,
                       const std::string& headerFrom, const std::string& graph) {
  std::optional<std::size_t> previous;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint32_t e = entries[i];
    if (e == kit::kEmptyChunkOffset) continue;
    if (e > archiveBytes)
      throw kit::FormatError(headerFrom, "chunk " + std::to_string(i) + " starts at offset " + std::to_string(e) +
                                             ", past the end of " + graph + " (" + std::to_string(archiveBytes) +
                                             " bytes)");
    if (previous && e < entries[*previous])
      throw kit::FormatError(headerFrom, "chunk " + std::to_string(i) + " starts at offset " + std::to_string(e) +
                                             ", before chunk " + std::to_string(*previous) + " at " +
                                             std::to_string(entries[*previous]) + ": the offsets fall back");
    previous = i;
  }
}

GameGraphics ReadGameGraphics(const GameFileNames& f, Executables& exes) {
  GameGraphics g;
  const kit::Bytes archive = kit::ReadFile(f.graph);
  g.gameFiles.push_back(f.graph);

  kit::HuffmanDictionary dictionary;
  if (kit::FileExists(f.dict)) {
    dictionary = kit::HuffmanDictionary::Load(kit::ReadFile(f.dict), f.dict);
    g.gameFiles.push_back(f.dict);
  } else {
    const std::span<const std::uint8_t> all(archive);
    const auto sample = all.size() > kSampleAt ? all.subspan(kSampleAt, std::min(kSampleBytes, all.size() - kSampleAt))
                                               : std::span<const std::uint8_t>();
    std::optional<kit::HuffmanDictionary> found;
    for (const auto* exe : exes.Starting({})) {
      found = kit::FindDictionaryInExecutable(exe->bytes, sample, [](std::string_view) {});
      if (found) {
        g.executable = exe->name;
        break;
      }
    }
    if (!found) throw kit::FormatError(f.dict, exes.Missing("a dictionary that decodes the start of " + f.graph));
    dictionary = *found;
    g.files.push_back({f.dict, dictionary.ToBytes(), "the dictionary found in " + g.executable});
  }

  kit::Bytes header;
  std::string headerFrom = f.head;
  const bool headerFile = kit::FileExists(f.head);
  if (headerFile) {
    header = kit::ReadFile(f.head);
    g.gameFiles.push_back(f.head);
  } else {
    for (const auto* exe : exes.Starting(g.executable)) {
      if (auto found = kit::HeaderFromExecutable(exe->bytes, static_cast<std::uint32_t>(archive.size()))) {
        header = std::move(*found);
        headerFrom = exe->name;
        break;
      }
    }
    if (headerFrom == f.head)
      throw kit::FormatError(f.head, exes.Missing("a graphics header that ends in the length of " + f.graph + " (" +
                                                  std::to_string(archive.size()) + " bytes)"));
    if (g.executable.empty()) g.executable = headerFrom;
  }
  // A header found in an executable may hold 4-byte offsets, and goes into the project's
  // EGAHEAD in 3-byte ones. The file EGAHEAD is the editor's to read as it stands: its 3-byte
  // offsets, whatever its fourth byte is.
  std::vector<std::uint32_t> entries;
  if (headerFile) {
    entries = kit::ReadChunkOffsets3(header, headerFrom);
    try {
      CheckChunkOffsets(entries, archive.size(), headerFrom, f.graph);
    } catch (const kit::FormatError& e) {
      if (header.size() >= 4 && header[3] == 0)
        throw kit::FormatError(headerFrom, e.detail() + " (its offsets look 4 bytes wide, and the editor reads an "
                                                        "EGAHEAD file's 3-byte offsets)");
      throw;
    }
  } else {
    entries = kit::ReadChunkOffsets(header, headerFrom);
    CheckChunkOffsets(entries, archive.size(), headerFrom, f.graph);
    g.files.insert(g.files.begin(), ImportedFile{f.head, ThreeByteHeader(entries, headerFrom),
                                                 "the graphics header found in " + headerFrom + " (" +
                                                     Counted(entries.size() - 1, "chunk", "chunks") + ")"});
  }
  if (entries.back() != archive.size())
    g.notes.push_back("note: the last offset in " + headerFrom + " is " + std::to_string(entries.back()) +
                      ", not the size of " + f.graph + " (" + std::to_string(archive.size()) + " bytes)");
  // The import takes the tile classes alone from the archive.
  g.archive = kit::DecodeArchive(archive, entries, dictionary, f.graph, headerFrom, [](std::string_view) {},
                                 kit::DecodeExtent::Classes);
  g.entries = entries;
  g.headerFrom = headerFrom;
  g.archiveBytes = archive.size();
  return g;
}

// The tile classes: both 8x8 sets are one chunk each, the 16x16 tiles one a chunk. A class
// without tiles has its first chunk 0.
GfxInfo TileClasses(const kit::GraphicsArchive& a) {
  // The class boundaries follow each other: 8x8 tiles, masked 8x8, 16x16, masked 16x16, then the
  // rest. With tile8Start 10, masked16Start 112 and miscStart 132 there are 112 - 12 = 100 tiles
  // from chunk 12 and 132 - 112 = 20 masked ones from chunk 112. The 8x8 counts come from chunk
  // sizes instead: 3328 bytes / 32 are 104 tiles, and a partial tile at the end is not counted.
  const kit::ChunkClasses& c = a.classes;
  GfxInfo g;
  auto set = [](std::uint16_t& count, std::uint16_t& first, std::size_t n, int start) {
    count = static_cast<std::uint16_t>(n);
    first = static_cast<std::uint16_t>(n > 0 ? start : 0);
  };
  set(g.tiles[kTile8], g.firstTile[kTile8], a.Chunk(c.tile8Start).size() / kTile8Bytes, c.tile8Start);
  set(g.maskedTiles[kTile8], g.firstMaskedTile[kTile8], a.Chunk(c.tile8Start + 1).size() / kMaskedTile8Bytes,
      c.tile8Start + 1);
  set(g.tiles[kTile16], g.firstTile[kTile16], static_cast<std::size_t>(c.masked16Start - (c.tile8Start + 2)),
      c.tile8Start + 2);
  set(g.maskedTiles[kTile16], g.firstMaskedTile[kTile16], static_cast<std::size_t>(c.miscStart - c.masked16Start),
      c.masked16Start);
  return g;
}

// Gives one part for each tile size, such as "104 8x8 tiles from chunk 10, 12 masked from chunk
// 11; no 16x16 tiles". The masked count is added even when the size has no unmasked tiles.
std::string TileClassText(const GfxInfo& g) {
  std::vector<std::string> parts;
  const char* sizes[] = {"8x8", "16x16"};
  for (int s : {kTile8, kTile16}) {
    const std::size_t i = static_cast<std::size_t>(s);
    std::string t = g.tiles[i]
                        ? Counted(g.tiles[i], std::string(sizes[i]) + " tile", std::string(sizes[i]) + " tiles") +
                              " from chunk " + std::to_string(g.firstTile[i])
                        : std::string("no ") + sizes[i] + " tiles";
    if (g.maskedTiles[i])
      t += ", " + std::to_string(g.maskedTiles[i]) + " masked from chunk " + std::to_string(g.firstMaskedTile[i]);
    parts.push_back(t);
  }
  return parts[0] + "; " + parts[1];
}

// --- The maps ---

// The property planes in the game header's bytes after the map offsets: the most TILEINFO
// planes (of `tiles` bytes) and then TILEINFOM planes (of `masked` bytes), at most 10 each,
// that fill them exactly. Any such split writes the same bytes back.
struct TileInfoSplit {
  int planes = 0, maskedPlanes = 0;
};
// Tries the unmasked count from the highest down and takes the first that leaves a whole number of
// masked planes. For 700 bytes, 200 tiles and 50 masked tiles, 10 to 4 planes are too big, and 3
// use 600 and leave 100, which gives 3 and 2. For 30 bytes nothing fits and the result is empty.
std::optional<TileInfoSplit> SplitTileInfo(std::size_t bytes, std::size_t tiles, std::size_t masked) {
  // No bytes at all is a valid split with no planes, unlike the empty result, which means that the
  // bytes fit no split.
  if (bytes == 0) return TileInfoSplit{};
  // Without unmasked tiles every count would use 0 bytes, so just 0 planes is tried.
  for (int a = tiles ? kMaxTileInfoPlanes : 0; a >= 0; --a) {
    const std::size_t used = static_cast<std::size_t>(a) * tiles;
    if (used > bytes) continue;
    const std::size_t rest = bytes - used;
    if (rest == 0) return TileInfoSplit{a, 0};
    // The test for zero has to come before the remainder, or a project without masked tiles would
    // divide by zero.
    if (masked && rest % masked == 0 && rest / masked <= kMaxTileInfoPlanes)
      return TileInfoSplit{a, static_cast<int>(rest / masked)};
  }
  return std::nullopt;
}

struct ImportedMap {
  int slot = 0;
  StoredMap stored;
};

// The maps of a game header, and what the import takes from their planes.
struct GameMaps {
  std::vector<ImportedMap> maps;
  std::uint16_t planeFlags = kBackgroundPlane;
  std::set<std::uint16_t> infoValues;               // every info value but 0
  std::optional<std::uint16_t> smallestForeground;  // the smallest foreground value but 0
};

// The stored planes of every map are kept as GAMEMAPS decodes them, with the planes they
// expand to, which prove that they hold their maps.
GameMaps ReadGameMaps(const GameMapsReader& reader) {
  GameMaps g;
  for (int s = 0; s < kMapSlots; ++s) {
    if (!reader.SlotUsed(s)) continue;
    ImportedMap m{s, reader.ReadStoredMap(s)};
    const MapData& planes = m.stored.map;
    for (std::size_t i = 0; i < kPlaneCount; ++i)
      if (!m.stored.rlewForm[i].empty()) g.planeFlags = static_cast<std::uint16_t>(g.planeFlags | (1u << i));
    for (std::uint16_t v : planes.planes[kForegroundPlaneIndex])
      if (v != 0 && (!g.smallestForeground || v < *g.smallestForeground)) g.smallestForeground = v;
    for (std::uint16_t v : planes.planes[kInfoPlaneIndex])
      if (v != 0) g.infoValues.insert(v);
    g.maps.push_back(std::move(m));
  }
  return g;
}

struct GameMapHeader {
  GameHeader header;
  std::string from;                // MAPHEAD or the executable that held it
  std::optional<kit::Bytes> file;  // MAPHEAD's bytes when it is a file
  kit::Bytes block;                // the tag and offsets as found
  std::optional<std::size_t> at;   // where the executable `from` holds them
  std::optional<std::string> packer;  // the packer whose mark the executable `from` carries
  std::optional<GameMapsReader> reader;  // GAMEMAPS read through them
  GameMaps maps;
};

// Reads every map of GAMEMAPS through the header's tag and offsets.
void ReadMapsThrough(GameMapHeader& h, const GameFileNames& f, std::span<const std::uint8_t> gameMaps) {
  h.header = GameHeader::Parse(kit::ByteReader(h.block, h.from), 0, 0, 0, 0);
  for (int s = 0; s < kMapSlots; ++s) {
    const std::int32_t offset = h.header.mapOffset[static_cast<std::size_t>(s)];
    if (offset == 0 || offset == kEmptySlot) continue;
    if (offset < 0 || static_cast<std::uint64_t>(offset) + MapHeaderRecord::kSize > gameMaps.size())
      throw kit::FormatError(h.from, "map " + std::to_string(s) + " is at offset " + std::to_string(offset) +
                                         ", outside " + f.gamemaps + " (" + std::to_string(gameMaps.size()) +
                                         " bytes)");
  }
  h.reader.emplace(kit::Bytes(gameMaps.begin(), gameMaps.end()), f.gamemaps, h.header);
  h.maps = ReadGameMaps(*h.reader);
}

// The game header from MAPHEAD or, when that is missing, from the first place in the folder's
// executables that looks like one and through which every map reads.
GameMapHeader ReadGameMapHeader(const GameFileNames& f, std::span<const std::uint8_t> gameMaps, Executables& exes,
                                const std::string& firstExe, const std::optional<GameRecord>& record,
                                const std::string& folder) {
  GameMapHeader h;
  // A project imported before knows where its game keeps the header; MAPHEAD is then the
  // editor's own, of its working files.
  if (record && record->InExecutable()) {
    for (const auto* exe : exes.Starting({})) {
      if (!kit::dos::SameNameIgnoringCase(exe->name, folder + record->executable) ||
          !HoldsGameHeaderAt(exe->bytes, record->headerAt, gameMaps))
        continue;
      h.block.assign(exe->bytes.begin() + record->headerAt,
                     exe->bytes.begin() + record->headerAt + GameHeader::kOffsetsSize);
      h.from = exe->name;
      h.at = record->headerAt;
      h.packer = ExecutablePacker(exe->bytes);
      try {
        ReadMapsThrough(h, f, gameMaps);
        return h;
      } catch (const kit::FormatError&) {
        h = GameMapHeader{};
      }
    }
  } else if (kit::FileExists(f.maphead)) {
    h.file = kit::ReadFile(f.maphead);
    h.from = f.maphead;
    if (h.file->size() < GameHeader::kOffsetsSize)
      throw kit::FormatError(f.maphead, "holds " + std::to_string(h.file->size()) + " bytes, fewer than the " +
                                            std::to_string(GameHeader::kOffsetsSize) +
                                            " of the RLEW tag and the 100 map offsets");
    h.block.assign(h.file->begin(), h.file->begin() + GameHeader::kOffsetsSize);
    ReadMapsThrough(h, f, gameMaps);
    return h;
  }
  // A place can look like a header by chance: then the maps do not read through it, and the
  // search goes on, in the same executable and in the next.
  std::string unreadable;
  for (const auto* exe : exes.Starting(firstExe)) {
    for (auto at = FindGameHeaderInExecutable(exe->bytes, gameMaps); at;
         at = FindGameHeaderInExecutable(exe->bytes, gameMaps, *at + 1)) {
      GameMapHeader candidate;
      candidate.block.assign(exe->bytes.begin() + static_cast<std::ptrdiff_t>(*at),
                             exe->bytes.begin() + static_cast<std::ptrdiff_t>(*at + GameHeader::kOffsetsSize));
      candidate.from = exe->name;
      candidate.at = *at;
      candidate.packer = ExecutablePacker(exe->bytes);
      try {
        ReadMapsThrough(candidate, f, gameMaps);
        return candidate;
      } catch (const kit::FormatError& e) {
        if (unreadable.empty())
          unreadable = "; the place at byte " + std::to_string(*at) + " of " + exe->name +
                       " looks like one, but the maps do not read through it (" + e.what() + ")";
      }
    }
  }
  throw kit::FormatError(f.maphead, exes.Missing("a map header: an RLEW tag and 100 map offsets that all point at "
                                                 "map records inside " +
                                                 f.gamemaps) +
                                        unreadable);
}

// MAPTEMP: the signature, then each map's record, its planes in their RLEW form and the
// marker. An absent plane keeps the start GAMEMAPS gave it, which --torvicize passes through.
kit::Bytes BuildMapTemp(const std::vector<ImportedMap>& maps, EditorHeader& h) {
  // Eight characters without a terminator, which puts the first map record at offset 8.
  kit::ByteWriter out(kit::Bytes(kMapFileSignature, kMapFileSignature + 8));
  for (const ImportedMap& m : maps) {
    const std::size_t si = static_cast<std::size_t>(m.slot);
    MapHeaderRecord rec = m.stored.record;
    // Planes start right behind their record, in plane order. For a record at 8 and lengths 100, 0
    // and 40, the first starts at 8 + kSize, the second keeps its old start, and the third starts
    // 100 bytes after the first.
    std::size_t next = out.size() + MapHeaderRecord::kSize;
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
      const std::size_t length = m.stored.rlewForm[i].size();
      rec.planeLength[i] = static_cast<std::uint16_t>(length);
      if (length == 0) continue;
      rec.planeStart[i] = static_cast<std::int32_t>(next);
      next += length;
    }
    // Taken before the record is appended, while the output's size is still the record's position.
    // Slots without a map keep the values the caller's header came with.
    h.mapOffset[si] = static_cast<std::int32_t>(out.size());
    h.headerLength[si] = static_cast<std::int32_t>(MapHeaderRecord::kSize);
    rec.AppendTo(out);
    // Has to follow the order used for the starts above. An absent plane appends nothing, which
    // agrees with its length of 0.
    for (const auto& plane : m.stored.rlewForm) out.appendBytes(plane);
    out.appendString(kMapMarker);
  }
  return out.take();
}

// Cuts consecutive planes of `size` bytes from the front. The bytes must hold at least planes x
// size, which the result of SplitTileInfo guarantees; what lies behind them is ignored.
std::vector<kit::Bytes> TileInfoPlanes(std::span<const std::uint8_t> bytes, int planes, std::size_t size) {
  std::vector<kit::Bytes> out;
  for (int i = 0; i < planes; ++i) {
    auto plane = bytes.subspan(static_cast<std::size_t>(i) * size, size);
    out.emplace_back(plane.begin(), plane.end());
  }
  return out;
}

// Numbers the names from 1 up to the directory's plane count, so that count must be set before the
// call. The longest name, TINFOM10, is exactly 8 characters and fills the field.
void NamePlanes(TileInfoDirectory& d, std::string_view prefix) {
  for (std::size_t i = 0; i < d.planes; ++i)
    d.name[i] = TextField<8>(std::string(prefix) + std::to_string(i + 1), false);
}

std::vector<std::string> PlaneNames(const TileInfoDirectory& d) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < d.planes; ++i) names.push_back(FieldText(d.name[i]));
  return names;
}

// Bit i stands for plane i: flags 5 give "background and info".
std::string MapPlanesText(std::uint16_t flags) {
  std::vector<std::string> names;
  static constexpr const char* kNames[] = {"background", "foreground", "info"};
  for (int i = 0; i < kPlaneCount; ++i)
    if ((flags >> i) & 1) names.push_back(kNames[i]);
  return Listed(names);
}

// --- The icon rows ---

// The icons are the info values below the smallest foreground tile the maps use (below the
// masked tile count when they use none, or more than there are): larger info values are the
// game's own codes, no pictures. The rows are the fewest that hold every icon (info value v is
// masked tile v), and never so many that the icons reach that tile; at most 50.
struct IconRowChoice {
  std::uint16_t rows = 0;
  std::size_t below = 0;       // the bound
  bool byForeground = false;   // the bound is a foreground tile of the maps
  std::size_t icons = 0, codes = 0;  // different info values below the bound, and from it
  std::uint16_t smallestIcon = 0, largestIcon = 0, largestCode = 0;
};

IconRowChoice ChooseIconRows(const GameMaps& maps, std::size_t masked) {
  IconRowChoice c;
  c.below = masked;
  if (maps.smallestForeground && *maps.smallestForeground < masked) {
    c.below = *maps.smallestForeground;
    c.byForeground = true;
  }
  for (std::uint16_t v : maps.infoValues) {
    if (v < c.below) {
      if (c.icons++ == 0) c.smallestIcon = v;
      c.largestIcon = v;
    } else {
      ++c.codes;
      c.largestCode = v;
    }
  }
  const std::size_t needed = c.icons ? c.largestIcon / kIconsPerRow + 1u : 0u;
  c.rows = static_cast<std::uint16_t>(std::min({needed, c.below / kIconsPerRow, std::size_t{kMaxIconRows}}));
  return c;
}

std::string Hex(std::uint16_t v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[v >> 12] + kHex[(v >> 8) & 15] + kHex[(v >> 4) & 15] + kHex[v & 15];
}

std::string IconRowText(const IconRowChoice& c, bool infoPlane) {
  std::string t = "Icon rows: " + std::to_string(c.rows) + " (" + std::to_string(c.rows * kIconsPerRow) + " icons)";
  if (!infoPlane) return t + ", as the maps have no info plane.";
  t += ". The info values below " + std::to_string(c.below) +
       (c.byForeground ? ", the smallest foreground tile the maps use,"
                       : ", the number of masked tiles (the maps use no foreground tile below it),") +
       " count as icons: ";
  if (c.icons == 0) {
    t += "there are none.";
  } else {
    t += Counted(c.icons, "value", "values") + ", " + std::to_string(c.smallestIcon) +
         (c.icons > 1 ? " to " + std::to_string(c.largestIcon) : std::string());
    const std::size_t held = std::size_t{c.rows} * kIconsPerRow;
    if (c.largestIcon >= held)
      t += "; those from " + std::to_string(held) + " on lie past the icon rows, as " +
           (c.rows == kMaxIconRows ? std::string("there are at most 50")
                                   : "no more rows fit below tile " + std::to_string(c.below));
    t += ".";
  }
  if (c.codes == 1) t += " 1 larger value, " + Hex(c.largestCode) + ", is the game's own code and shows as a number.";
  if (c.codes > 1)
    t += " " + std::to_string(c.codes) + " larger values, up to " + Hex(c.largestCode) +
         ", are the game's own codes and show as numbers.";
  return t;
}

// --- What --torvicize would write, against the game's files ---

std::vector<std::string> RoundTripNotes(const GameFileNames& f, const std::string& ext, const GameMapsReader& game,
                                        const std::vector<ImportedMap>& maps, const GameMapHeader& gameHeader,
                                        const CompressedMaps& ours) {
  std::vector<std::string> notes;
  const kit::Bytes& theirs = game.data();
  const std::string command = "qor5 --torvicize " + ext;
  if (theirs == ours.gameMaps) {
    notes.push_back(f.gamemaps + ": " + command + " writes it back byte for byte.");
  } else {
    std::vector<std::string> differences;
    const std::span<const std::uint8_t> all(theirs);
    const std::span<const std::uint8_t> signature(reinterpret_cast<const std::uint8_t*>(kMapFileSignature), 8);
    const auto head = all.first(std::min<std::size_t>(8, all.size()));
    if (!std::equal(head.begin(), head.end(), signature.begin(), signature.end()))
      differences.push_back("it begins with " + Quoted(head) + " where --torvicize writes " + Quoted(signature));
    std::vector<std::string> markers;
    const std::span<const std::uint8_t> ourMarker(reinterpret_cast<const std::uint8_t*>(kMapMarker), 4);
    std::size_t planes = 0, differentPlanes = 0;
    const GameMapsReader mine(ours.gameMaps, f.gamemaps,
                              GameHeader::Parse(kit::ByteReader(ours.gameHeader, {}), 0, 0, 0, 0));
    for (const ImportedMap& m : maps) {
      const std::size_t end = m.stored.offset + MapHeaderRecord::kSize;
      const auto marker = all.subspan(end, std::min<std::size_t>(4, all.size() - end));
      if (!std::equal(marker.begin(), marker.end(), ourMarker.begin(), ourMarker.end())) {
        const std::string text = marker.empty() ? "nothing" : Quoted(marker);
        if (std::find(markers.begin(), markers.end(), text) == markers.end()) markers.push_back(text);
      }
      const StoredMap coded = mine.ReadStoredMap(m.slot);
      for (std::size_t i = 0; i < kPlaneCount; ++i) {
        if (m.stored.stored[i].empty()) continue;
        ++planes;
        if (!std::equal(m.stored.stored[i].begin(), m.stored.stored[i].end(), coded.stored[i].begin(),
                        coded.stored[i].end()))
          ++differentPlanes;
      }
    }
    if (!markers.empty())
      differences.push_back("its map records are followed by " + Listed(markers) + " where --torvicize writes " +
                            Quoted(ourMarker));
    if (differentPlanes > 0)
      differences.push_back(std::to_string(differentPlanes) + " of " + Counted(planes, "plane is", "planes are") +
                            " compressed otherwise (both decode to the same maps)");
    else
      differences.push_back("the compressed planes are the same");
    if (differences.size() == 1 && differentPlanes == 0)
      differences.insert(differences.begin(), "its maps lie at other places in the file");
    notes.push_back(f.gamemaps + " differs from what " + command + " writes: " + Listed(differences) + ".");
  }
  // The header: the tag and the offsets (in an executable as they are written there), then the
  // TILEINFO bytes (from a MAPHEAD file only).
  const kit::Bytes ourBlock = gameHeader.file
                                  ? kit::Bytes(ours.gameHeader.begin(), ours.gameHeader.begin() + GameHeader::kOffsetsSize)
                                  : ExecutableHeaderBlock(gameHeader.block, ours.gameHeader);
  const bool sameBlock = ourBlock == gameHeader.block;
  if (gameHeader.file) {
    std::vector<std::string> differences;
    if (!sameBlock) differences.push_back("other map offsets");
    const std::span<const std::uint8_t> theirRest =
        std::span<const std::uint8_t>(*gameHeader.file).subspan(GameHeader::kOffsetsSize);
    const std::span<const std::uint8_t> ourRest =
        std::span<const std::uint8_t>(ours.gameHeader).subspan(GameHeader::kOffsetsSize);
    if (!std::equal(theirRest.begin(), theirRest.end(), ourRest.begin(), ourRest.end()))
      differences.push_back(Counted(ourRest.size(), "byte", "bytes") + " of TILEINFO planes where " + f.maphead +
                            " has " + std::to_string(theirRest.size()));
    if (differences.empty())
      notes.push_back(f.maphead + ": " + command + " writes it back byte for byte, as MTEMP.TMP.");
    else
      notes.push_back(f.maphead + " differs from the header " + command +
                      " writes as MTEMP.TMP: " + Listed(differences) + ".");
  } else if (gameHeader.packer) {
    // The header reads, but the compression refuses a packed executable: the note must not
    // promise a write that will not come.
    notes.push_back("The map header at byte " + std::to_string(gameHeader.at.value_or(0)) + " of " + gameHeader.from +
                    ": " + gameHeader.from + " is packed (" + *gameHeader.packer + "), so " + command +
                    " will refuse to write the header there: unpack the executable and import again.");
  } else {
    notes.push_back("The map header at byte " + std::to_string(gameHeader.at.value_or(0)) + " of " + gameHeader.from +
                    ": " + command + (sameBlock ? " writes the same 402 bytes" : " writes other offsets") +
                    " back there.");
  }
  return notes;
}

// The record of an import before, if it reads (a damaged one is replaced).
std::optional<GameRecord> ExistingRecord(const GameImportOptions& options) {
  try {
    return LoadGameRecord(options.folder, options.ext);
  } catch (const kit::FormatError&) {
    return std::nullopt;
  }
}

}  // namespace

GameImport PrepareGameImport(const GameImportOptions& options) {
  const GameFileNames f = GameFileNames::For(options);
  // RELEASE\ of a game's folder holds the game's files too, but a project made there would
  // compress its maps over the copies --restore-game puts back.
  const std::string keptList = options.folder + "KEPT." + kit::dos::Upper(options.ext);
  if (const auto text = kit::ReadFileIfExists(keptList)) {
    bool isKeptList = true;
    try {
      KeptList::Parse(*text, keptList);
    } catch (const kit::FormatError&) {
      isKeptList = false;  // a file of the game's that happens to have the name
    }
    if (isKeptList)
      throw kit::FormatError(keptList,
                             "this folder keeps the released game's own files for qor5 --restore-game in its "
                             "game's folder; a project made here would compress its maps over them: import in the "
                             "game's folder, or copy these files into a folder of their own");
  }
  if (!options.force)
    for (const std::string* name : {&f.gfxinfo, &f.maptemp, &f.mapthead, &f.record})
      if (NameTaken(*name)) throw ImportRefused(*name);

  Executables exes(options.folder);
  GameImport result;
  GameGraphics graphics = ReadGameGraphics(f, exes);
  result.gfx = TileClasses(graphics.archive);
  const std::size_t tiles = result.gfx.tiles[kTile16], masked = result.gfx.maskedTiles[kTile16];
  if (tiles == 0)
    throw kit::FormatError(f.graph,
                           "holds no 16x16 tiles, and its 8x8 tiles are stored as one chunk, which the "
                           "editor cannot show tile by tile");

  // The editor's own check of the tiles' places in the archive.
  try {
    LayoutTiles(graphics.entries, result.gfx, kImportTileSize, kEgaFamily, graphics.archiveBytes,
                ArchiveFileNames::For(options.folder, kEgaLetter, options.ext));
  } catch (const kit::FormatError& e) {
    throw kit::FormatError(graphics.headerFrom, e.detail());
  }

  const kit::Bytes gameMapsBytes = kit::ReadFile(f.gamemaps);
  const GameMapHeader gameHeader = ReadGameMapHeader(f, gameMapsBytes, exes, graphics.executable,
                                                     ExistingRecord(options), options.folder);
  const GameMapsReader& reader = *gameHeader.reader;
  EditorHeader& h = result.header;
  h = EditorHeader::Empty();
  h.planeFlags = gameHeader.maps.planeFlags;
  const std::vector<ImportedMap>& maps = gameHeader.maps.maps;
  if (maps.empty()) throw kit::FormatError(gameHeader.from, "lists no map of " + f.gamemaps);
  result.maps = static_cast<int>(maps.size());

  h.tileSize = kImportTileSize;
  h.rlewTag = gameHeader.header.rlewTag;
  const IconRowChoice icons = ChooseIconRows(gameHeader.maps, masked);
  h.iconRows = icons.rows;

  std::string tileInfoNote;
  std::vector<kit::Bytes> tileInfo, tileInfoM;
  if (gameHeader.file) {
    const std::span<const std::uint8_t> extra =
        std::span<const std::uint8_t>(*gameHeader.file).subspan(GameHeader::kOffsetsSize);
    if (auto split = SplitTileInfo(extra.size(), tiles, masked)) {
      tileInfo = TileInfoPlanes(extra, split->planes, tiles);
      tileInfoM =
          TileInfoPlanes(extra.subspan(static_cast<std::size_t>(split->planes) * tiles), split->maskedPlanes, masked);
    } else {
      tileInfoNote = "no TILEINFO planes: the " + std::to_string(extra.size()) + " bytes after the map offsets in " +
                     f.maphead + " are no whole planes of " + std::to_string(tiles) + " and " + std::to_string(masked) +
                     " tiles";
    }
  } else {
    tileInfoNote = "no TILEINFO planes (the map header came from " + gameHeader.from + ")";
  }
  h.tileInfo.planes = static_cast<std::uint16_t>(tileInfo.size());
  h.tileInfoM.planes = static_cast<std::uint16_t>(tileInfoM.size());
  NamePlanes(h.tileInfo, "TINFO");
  NamePlanes(h.tileInfoM, "TINFOM");

  const kit::Bytes mapTemp = BuildMapTemp(maps, h);
  kit::Bytes mapThead;
  {
    const kit::Bytes packed = PackTileInfoPlanes(h, tileInfo, static_cast<std::uint16_t>(tiles), tileInfoM,
                                                 static_cast<std::uint16_t>(masked), f.mapthead);
    mapThead = h.Serialize();
    mapThead.insert(mapThead.end(), packed.begin(), packed.end());
  }
  kit::Bytes gfxInfo;
  result.gfx.WriteInto(gfxInfo);

  // The project as --torvicize would read it, compressed in memory.
  MapProject project(options.ext, MapProjectOptions{options.folder, nullptr, nullptr, nullptr});
  project.header = h;
  project.tileInfo = tileInfo;
  project.tileInfoM = tileInfoM;
  project.tileCount = static_cast<std::uint16_t>(tiles);
  project.maskedTileCount = static_cast<std::uint16_t>(masked);
  const CompressedMaps compressed = CompressMaps(project, mapTemp, nullptr);

  result.files = std::move(graphics.files);
  result.files.push_back({f.gfxinfo, std::move(gfxInfo), TileClassText(result.gfx)});
  result.files.push_back({f.maptemp, mapTemp, Counted(maps.size(), "map", "maps")});
  std::vector<std::string> headerParts = {"16x16 tiles", "planes " + MapPlanesText(h.planeFlags),
                                          Counted(h.iconRows, "icon row", "icon rows")};
  if (!tileInfo.empty()) headerParts.push_back("TILEINFO " + Listed(PlaneNames(h.tileInfo)));
  if (!tileInfoM.empty()) headerParts.push_back("TILEINFOM " + Listed(PlaneNames(h.tileInfoM)));
  std::string headerAbout;
  for (const auto& part : headerParts) headerAbout += (headerAbout.empty() ? "" : ", ") + part;
  result.files.push_back({f.mapthead, std::move(mapThead), headerAbout});

  // Where the game keeps its map header, for the compressions to come.
  GameRecord record;
  std::string recordAbout = "the game's map header is its file " + f.maphead;
  if (gameHeader.at) {
    record.executable = PlainPart(gameHeader.from, options.folder);
    record.headerAt = static_cast<std::uint32_t>(*gameHeader.at);
    recordAbout = "the game's map header is at byte " + std::to_string(*gameHeader.at) + " of " + gameHeader.from +
                  ", where qor5 --torvicize " + options.ext + " writes the new one";
  }
  const std::string recordText = record.Serialize();
  result.files.push_back({f.record, kit::Bytes(recordText.begin(), recordText.end()), recordAbout});

  // The game's own files the kit may replace, kept as they are now unless kept before.
  std::vector<std::string> gameFiles;
  for (const std::string& name : graphics.gameFiles) gameFiles.push_back(PlainPart(name, options.folder));
  gameFiles.push_back(PlainPart(f.gamemaps, options.folder));
  gameFiles.push_back(PlainPart(gameHeader.from, options.folder));
  // A record without the list: RELEASE\ went, and the import before may have changed the files.
  const std::string listName = KeptListName(options.ext, options.folder);
  const bool importedBefore = NameTaken(f.record) && !NameTaken(listName);
  Originals originals = OriginalsToKeep(options.folder, options.ext, gameFiles, importedBefore);
  for (auto& [name, bytes] : originals.files) result.kept.push_back({name, std::move(bytes), {}});
  const std::string release = ReleaseFolderName(options.folder);
  const std::string why = f.record + " records an import before, and " + listName +
                          ", the list of the game's files it kept, is missing: the folder's files may be the kit's "
                          "by now (to keep the release, put its files back, remove " + f.record + " and import again)";
  if (!originals.kept.empty())
    result.keptLine = "Kept the game's own " + Listed(originals.kept) + " in " + release + " (qor5 --restore-game " +
                      options.ext + " puts them back)" +
                      (originals.keptBefore.empty() ? "" : "; " + Listed(originals.keptBefore) + " kept there before") +
                      ".";
  else if (!originals.keptBefore.empty())
    result.keptLine = "The game's own " + Listed(originals.keptBefore) + " are kept in " + release +
                      " from before (qor5 --restore-game " + options.ext + " puts them back)" +
                      (originals.notKept.empty() ? "" : "; " + Listed(originals.notKept) + " not kept, as " + why) + ".";
  else
    result.keptLine = "Kept nothing in " + release + ": " + why + ".";

  std::string summary = "Imported " + Counted(maps.size(), "map", "maps") + " from " + f.gamemaps +
                        " (map header from " + gameHeader.from +
                        (gameHeader.at ? " at byte " + std::to_string(*gameHeader.at) : std::string()) + "): " + std::to_string(tiles) + " 16x16 tiles and " +
                        std::to_string(masked) + " masked; planes " + MapPlanesText(h.planeFlags) + "; ";
  if (tileInfoNote.empty())
    summary += Counted(tileInfo.size(), "TILEINFO plane", "TILEINFO planes") + " and " +
               Counted(tileInfoM.size(), "TILEINFOM plane", "TILEINFOM planes") + ".";
  else
    summary += tileInfoNote + ".";
  result.summary = std::move(graphics.notes);
  result.summary.push_back(summary);
  result.summary.push_back(IconRowText(icons, h.HasPlane(static_cast<int>(kInfoPlaneIndex))));
  for (auto& note : RoundTripNotes(f, options.ext, reader, maps, gameHeader, compressed))
    result.summary.push_back(std::move(note));
  if (gameHeader.file)
    result.summary.push_back("note: the editor's saves rewrite " + f.maphead +
                             " as the header of its working files (the one before becomes MAPHEAD.BAK); the "
                             "game's own is kept in " +
                             release + ".");
  return result;
}

void WriteGameImport(const GameImport& import) {
  if (import.files.empty()) return;
  std::vector<const ImportedFile*> all;
  for (const ImportedFile& file : import.files) all.push_back(&file);
  for (const ImportedFile& file : import.kept) all.push_back(&file);
  // The kept files' folder is made first; made for nothing, it goes again.
  std::vector<std::string> madeFolders;
  for (const ImportedFile* file : all) {
    const std::string folder = FolderOfName(file->name);
    if (!folder.empty() && !kit::FolderExists(folder) &&
        std::find(madeFolders.begin(), madeFolders.end(), folder) == madeFolders.end()) {
      kit::CreateFolder(folder);
      madeFolders.push_back(folder);
    }
  }
  // Every file is written first, then all are put in place in one commit.
  kit::FileSet set(FolderOfName(import.files.front().name));
  try {
    for (const ImportedFile* file : all) set.Add(file->name, file->bytes);
    set.Commit();
  } catch (const std::exception& e) {
    std::vector<std::string> written;
    if (set.committed()) {
      for (const ImportedFile* file : all) written.push_back(file->name);
    } else {
      std::error_code ec;
      for (const std::string& folder : madeFolders)
        if (auto made = kit::dos::FindExisting(folder)) std::filesystem::remove(*made, ec);
    }
    throw ImportWriteFailed(e.what(), written);
  }
}

std::string ImportGame(const GameImportOptions& options) {
  const GameImport import = PrepareGameImport(options);
  WriteGameImport(import);
  std::string text;
  for (const ImportedFile& file : import.files) text += "Wrote " + file.name + ": " + file.about + "\n";
  for (const std::string& line : import.summary) text += line + "\n";
  if (!import.keptLine.empty()) text += import.keptLine + "\n";
  return text;
}

}  // namespace qor5
