#pragma once
// A project's working map files: MAPTHEAD (EditorHeader and packed TILEINFO planes),
// MAPTEMP (every map's record and RLEW planes) and MAPHEAD (the header the game reads).
// MapProject holds what the editor keeps in memory for a project and does all the file work
// on it: reading the names and one map, saving and deleting maps, writing the game header.
//
// A save never leaves the pair MAPTHEAD/MAPTEMP out of step: the new files and the backups
// of the old ones are written first and then put in place together in one commit (a journal
// in the project's folder, shared/journal.h), so that an interruption at any moment leaves
// every file as before the save or every file as after it once the next run has recovered the
// folder.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/core/records.h"
#include "mapedit/platform/xms.h"
#include "shared/bytes.h"
#include "shared/journal.h"

namespace qor5 {

// The names of a project's files for an extension, in `folder` (empty = the current one,
// else ending in "\" or "/").
struct MapFileNames {
  std::string ext;
  std::string folder;
  std::string mapthead, maptemp, maphead, headerFile;
  static MapFileNames For(std::string_view ext, std::string_view folder = {});
};

// Where the files of a save are put in place: the set's own commit. Tests pass one that lives
// while they watch or break the commit's steps (the journal's, shared/journal.h).
class MapFileSystem {
 public:
  virtual ~MapFileSystem() = default;
  virtual void Commit(kit::FileSet& files);
};

// What the screen does during file work: a message box without button, and the undo copies
// in extended memory that a save releases first and asks to have re-created at its end;
// `mapSaved` tells whether the current map went into the files (not when the save failed
// before its commit, nor when only other maps were written).
class MapFileHooks {
 public:
  virtual ~MapFileHooks() = default;
  virtual void ShowMessage(std::string_view text) { (void)text; }
  virtual void CloseMessage() {}
  virtual void ReleaseUndo() {}
  virtual void RecreateUndo(bool mapSaved) { (void)mapSaved; }
};

// The backup name: the name cut after the first "." of its last component, plus "BAK".
std::string BackupName(std::string_view name);
// Adds a copy of a present, non-empty file under its backup name to a set of files.
void AddBackup(std::string_view name, kit::FileSet& files);
// The folder part of a file name (up to its last "\" or "/"), where its set's journal goes.
std::string FolderOfName(std::string_view name);

// The part of MAPTHEAD after its header: every TILEINFO plane, then every TILEINFOM plane, each
// cut or filled with zeros to its tile count and packed with the byte RLE (tag: the low byte
// of the header's RLEW tag); their counts, offsets and packed lengths are recorded in
// `header`'s directories. A group of more than 10 planes is a std::logic_error, a plane
// packing to more than 65535 bytes a FormatError naming `fileName`.
kit::Bytes PackTileInfoPlanes(EditorHeader& header, const std::vector<kit::Bytes>& tileInfo, std::uint16_t tileCount,
                              const std::vector<kit::Bytes>& tileInfoM, std::uint16_t maskedTileCount,
                              const std::string& fileName);

// One map as it is in memory: its record and the planes the project has (others empty).
struct MapData {
  MapHeaderRecord record;
  std::array<std::vector<std::uint16_t>, kPlaneCount> planes;
};

// The stored forms of a map's planes (each exactly as a plane's bytes in MAPTEMP).
using StoredPlanes = std::array<std::span<const std::uint8_t>, kPlaneCount>;

// The one check every reader of a map goes through (the editor and --dump-map reading MAPTEMP,
// --torvicize, Import Maps, the import of a released game's GAMEMAPS, ZUNDER3's build), so that
// no reader takes a map another refuses: the map's size must be one MapSizeAllowed takes, and
// each plane's stored form its byte size as a u16 (the size modulo 65536: 0 for a plane of 65536
// bytes) followed by RLEW words that expand to exactly that many bytes (what follows them, an odd
// last byte too, is not read). Returns the planes of `planeFlags`: an empty stored form gives
// a plane of zeros; other planes stay empty. A size out of range, a stored form shorter than
// its size word, a size word that is not the map's, or words that do not expand to the plane
// are FormatErrors naming `fileName` and the map in `slot`.
MapData DecodeStoredMap(const MapHeaderRecord& record, const StoredPlanes& stored, std::uint16_t planeFlags,
                        std::uint16_t rlewTag, const std::string& fileName, int slot);

// A map to write into a slot by MapProject::SaveMaps.
struct SlotMap {
  int slot = 0;
  MapData data;
};

// Results of fitting the TILEINFO planes to new tile counts.
struct TileInfoFit {
  bool expanded = false, shrunk = false;              // TILEINFO
  bool maskedExpanded = false, maskedShrunk = false;  // TILEINFOM
};

struct MapProjectOptions {
  std::string folder;             // where the project's files are
  ExtendedMemory* xms = nullptr;  // for the map cache; none = always the file route
  MapFileHooks* hooks = nullptr;
  MapFileSystem* files = nullptr;  // null = the real file system
};

class MapProject {
 public:
  using Options = MapProjectOptions;

  explicit MapProject(std::string_view ext) : MapProject(ext, Options{}) {}
  MapProject(std::string_view ext, Options options);
  ~MapProject();
  MapProject(const MapProject&) = delete;
  MapProject& operator=(const MapProject&) = delete;

  const MapFileNames& names() const { return names_; }
  const std::string& ext() const { return names_.ext; }

  // A new project in memory (nothing is written until the first map is saved): every slot
  // empty, the given planes, tile size and counts, zeroed TILEINFO planes.
  void CreateNew(std::uint16_t planeFlags, std::uint16_t tileSize, std::uint16_t tileCount,
                 std::uint16_t maskedTileCount, int tileInfoPlanes, int tileInfoMPlanes);
  // An existing project: reads MAPTHEAD (TILEINFO planes at the counts it stores), copies
  // MAPTEMP into extended memory when `cacheMaps` and memory allow, reads the map names.
  void Open(bool cacheMaps);

  void ReadMapNames();
  // Reads the slot's map and makes it the current one.
  void LoadMap(int slot);
  // Reads a slot's map without touching the current one.
  MapData ReadMap(int slot) const;
  // Saves the current map (when map-modified is set; backups are made in any case) and
  // clears map-modified. A save that fails (a kit::FileError, or a kit::FormatError for a
  // map or TILEINFO plane the files cannot hold) leaves the project in memory as it was,
  // map-modified still set, and the files as before; once its commit is made the new files
  // count as written even when a later step fails.
  void SaveMap();
  // Removes the map in `slot` from the files; the current map's unsaved edits stay in memory
  // only. False (nothing done) when the slot is empty or current.
  bool DeleteMap(int slot);
  // Writes MAPHEAD and, when header-changed is set, the MAPS header file; clears the flag.
  void SaveGameHeader();
  // Writes every map of `maps` into its slot (replacing a map there) in one replacement of
  // MAPTEMP and MAPTHEAD, with the save's backups and steps: the other maps are copied as the
  // files hold them, each under its name in the name table (as is every listed map), and
  // MAPTHEAD gets the header and TILEINFO planes in memory. The current map in memory is
  // neither written nor changed (a listed current slot gets the listed map in the files; the
  // caller loads it again if it wants it), and map-modified is left as it is. `message` is
  // shown while the files are written. A slot listed twice is a std::invalid_argument.
  void SaveMaps(std::span<const SlotMap> maps, std::string_view message);

  // Map directory operations of the editor's commands; each keeps the flags as it should.
  // When the save of a create or an amputation fails before its commit, the project in memory
  // is as it was before the command.
  void CreateMap(int slot, std::string_view name, std::uint16_t width, std::uint16_t height);
  void SwapMaps(int a, int b);                   // the files change at the next save
  bool AmputateMaps(int first, int last);        // false when the current map is in range

  // TILEINFO planes (masked = the TILEINFOM group).
  bool AddTileInfoPlane(bool masked, std::string_view name);  // false when 10 exist
  void DeleteTileInfoPlane(bool masked, int index);
  void RenameTileInfoPlane(bool masked, int index, std::string_view name);
  TileInfoFit FitTileInfo(std::uint16_t tileCount, std::uint16_t maskedTileCount);

  bool HasMapCache() const { return cache_.has_value(); }
  void ReleaseMapCache();

  // Project state, shared with the editor's screens.
  EditorHeader header = EditorHeader::Empty();
  std::array<std::string, kMapSlots> mapNames;  // the name table
  std::vector<kit::Bytes> tileInfo, tileInfoM;
  std::uint16_t tileCount = 0, maskedTileCount = 0;
  int currentSlot = -1;
  MapData map;
  bool mapModified = false;
  bool headerChanged = false;

 private:
  struct Cache {
    XmsHandle handle;
    std::size_t size;
  };
  class MapTempSource;

  MapFileSystem& files() const;
  MapFileHooks& hooks() const;
  void BuildMapCache();
  kit::Bytes OldMapTemp() const;
  MapData ReadMapFrom(const MapTempSource& source, int slot) const;
  // The steps a save and a delete share.
  kit::Bytes PackTileInfo(EditorHeader& h) const;
  void BackUpMapFiles(kit::FileSet& files) const;
  kit::ByteWriter CopyOtherMaps(const kit::Bytes& oldTemp, EditorHeader& h, int skippedSlot) const;
  void AppendCurrentMap(kit::ByteWriter& out, EditorHeader& h, int slot) const;
  void AppendMap(kit::ByteWriter& out, EditorHeader& h, int slot, const MapData& m) const;
  void ReplaceMapFiles(kit::FileSet& files, const kit::Bytes& oldTemp, const kit::Bytes& newTemp,
                       const EditorHeader& newHeader, const kit::Bytes& packedPlanes);
  std::vector<kit::Bytes>& Group(bool masked) { return masked ? tileInfoM : tileInfo; }
  TileInfoDirectory& Directory(bool masked) { return masked ? header.tileInfoM : header.tileInfo; }

  MapFileNames names_;
  ExtendedMemory* xms_;
  MapFileHooks* hooks_;
  MapFileSystem* files_;
  std::optional<Cache> cache_;
  // Whether the last replacement of the map files reached its commit (it counts as written
  // then, even when it failed after it).
  bool saveCommitted_ = false;
};

// Stores bytes in a block in pieces of 16384 (the driver moves even lengths only) and
// fetches them back.
void StoreInBlock(ExtendedMemory& xms, XmsHandle handle, std::span<const std::uint8_t> data);
kit::Bytes FetchFromBlock(ExtendedMemory& xms, XmsHandle handle, std::size_t offset, std::size_t length);

}  // namespace qor5
