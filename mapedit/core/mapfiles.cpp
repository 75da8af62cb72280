/*
 * Holds a map project in memory and moves it to and from its files: MAPTHEAD with the header and
 * packed TILEINFO planes, MAPTEMP with the maps, and MAPHEAD for the game. Reading goes through
 * the header's slot offsets into MAPTEMP, taken from an extended memory cache when there is one. A
 * save builds a whole new MAPTEMP from the old bytes and the new maps, working on a copy of the
 * header, and commits it with MAPTHEAD and the backups as one file set. The header in memory takes
 * the new offsets after that commit, so offsets and file stay matched.
 */
#include "mapedit/core/mapfiles.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "mapedit/core/headerfile.h"
#include "shared/files.h"
#include "shared/rlew.h"

namespace qor5 {

namespace {

// An even size, so each piece starts at an even offset and the last piece alone can have an odd
// length.
constexpr std::size_t kCachePiece = 16384;
// The largest value of the 16-bit length fields that record a packed plane, in the map records and
// in the TILEINFO directories.
constexpr std::size_t kMaxStoredLength = 0xFFFF;

MapFileHooks& NoHooks() {
  static MapFileHooks none;
  return none;
}

MapFileSystem& RealFiles() {
  static MapFileSystem real;
  return real;
}

// Slots index fixed arrays after a cast to an unsigned type, so a negative one has to be stopped
// before that.
void CheckSlot(int slot) {
  if (slot < 0 || slot >= kMapSlots) throw std::out_of_range("map slot " + std::to_string(slot) + " is not 0..99");
}

// Closes the message box and asks for the undo copies again however the save ends. A scope
// that saves the current map is given the flag that says, after a failure, whether the
// files count as written all the same.
class SaveScope {
 public:
  SaveScope(MapFileHooks& hooks, std::string_view text, const bool* committedOnFailure = nullptr)
      : hooks_(hooks), committedOnFailure_(committedOnFailure), exceptions_(std::uncaught_exceptions()) {
    hooks_.ReleaseUndo();
    hooks_.ShowMessage(text);
  }
  ~SaveScope() {
    // Compared with the count taken at the start, so an exception already in flight when the scope
    // was made doesn't count as this save's failure.
    const bool failed = std::uncaught_exceptions() > exceptions_;
    // Without a flag, as in DeleteMap and SaveMaps, the argument is false even on success, because
    // those saves don't write the current map's edits. With a flag it is true after a success, or
    // after a failure that came once the commit had taken hold.
    hooks_.RecreateUndo(committedOnFailure_ && (!failed || *committedOnFailure_));
    hooks_.CloseMessage();
  }
  SaveScope(const SaveScope&) = delete;
  SaveScope& operator=(const SaveScope&) = delete;

 private:
  MapFileHooks& hooks_;
  const bool* committedOnFailure_;
  int exceptions_;
};

}  // namespace

// Fills both directories of `header` and returns the packed planes that follow it in MAPTHEAD. The
// caller must write them straight behind the serialized header, since the offsets recorded here
// count from the start of that file.
kit::Bytes PackTileInfoPlanes(EditorHeader& header, const std::vector<kit::Bytes>& tileInfo, std::uint16_t tileCount,
                              const std::vector<kit::Bytes>& tileInfoM, std::uint16_t maskedTileCount,
                              const std::string& fileName) {
  kit::Bytes packedPlanes;
  auto packGroup = [&](const std::vector<kit::Bytes>& planes, TileInfoDirectory& d, std::uint16_t count,
                       const char* what) {
    d.planes = static_cast<std::uint16_t>(planes.size());
    d.tiles = count;
    for (std::size_t i = 0; i < planes.size(); ++i) {
      // A copy, so fitting the plane to the tile count (zeros added or the end cut off) leaves the
      // plane in memory alone.
      kit::Bytes plane = planes[i];
      plane.resize(count, 0);
      kit::Bytes packed = kit::ByteRLECompress(plane, static_cast<std::uint8_t>(header.rlewTag));
      if (packed.size() > kMaxStoredLength)
        throw kit::FormatError(fileName, std::string(what) + " plane " + std::to_string(i) + " packs to " +
                                             std::to_string(packed.size()) + " bytes, more than the header can record");
      // Both groups append to the same buffer, so offsets run on from TILEINFO to TILEINFOM: if
      // the first plane packs to 40 bytes, the next one starts at kSize + 40.
      d.offset[i] = static_cast<std::int32_t>(EditorHeader::kSize + packedPlanes.size());
      d.length[i] = static_cast<std::uint16_t>(packed.size());
      packedPlanes.insert(packedPlanes.end(), packed.begin(), packed.end());
    }
  };
  // Tested before packing, because packGroup uses the plane number as an index into the
  // directory's arrays.
  if (tileInfo.size() > kMaxTileInfoPlanes || tileInfoM.size() > kMaxTileInfoPlanes)
    throw std::logic_error("more than 10 TILEINFO planes");
  packGroup(tileInfo, header.tileInfo, tileCount, "TILEINFO");
  packGroup(tileInfoM, header.tileInfoM, maskedTileCount, "TILEINFOM");
  return packedPlanes;
}

// Turns the stored planes of one map into cells. Every size is checked against the record before a
// plane is expanded, and errors name the file, the map and the plane. Planes the project lacks
// stay empty vectors, which is how other code tells them from planes full of zeros.
MapData DecodeStoredMap(const MapHeaderRecord& record, const StoredPlanes& stored, std::uint16_t planeFlags,
                        std::uint16_t rlewTag, const std::string& fileName, int slot) {
  const std::string mapName = "map " + std::to_string(slot);
  if (!MapSizeAllowed(record.width, record.height))
    throw kit::FormatError(fileName, mapName + " is " + std::to_string(record.width) + " x " +
                                         std::to_string(record.height) +
                                         " tiles: a map has 1 to 32768 cells (at most 65536 bytes a plane)");
  const std::size_t bytes = record.Cells() * 2;
  MapData m;
  m.record = record;
  for (std::size_t i = 0; i < kPlaneCount; ++i) {
    if (!((planeFlags >> i) & 1)) continue;
    const std::span<const std::uint8_t> form = stored[i];
    const std::string planeName = "plane " + std::to_string(i) + " of " + mapName;
    // The project has this plane but the record stores nothing for it, so it reads as all zeros at
    // full size.
    if (form.empty()) {
      m.planes[i].assign(record.Cells(), 0);
      continue;
    }
    if (form.size() < 2)
      throw kit::FormatError(fileName, planeName + " is stored in " + std::to_string(form.size()) +
                                           " byte: a plane is its size word and RLEW words");
    // A plane of 65536 bytes has the size word 0: the word holds the size modulo 65536.
    const std::uint16_t sizeWord = static_cast<std::uint16_t>(form[0] | (form[1] << 8));
    // Compared in 16 bits: a 64 x 64 map has 8192 bytes, 0x2000, stored as 00 20, while 65536
    // becomes 0 on the right side as well.
    if (sizeWord != static_cast<std::uint16_t>(bytes))
      throw kit::FormatError(fileName, planeName + " has size " + std::to_string(sizeWord) + " for a map of " +
                                           std::to_string(bytes) + " bytes");
    try {
      // The expander gets the full byte count and not the size word, which would be 0 for the
      // largest plane.
      m.planes[i] = kit::RLEWExpand(form.subspan(2), bytes, rlewTag, fileName);
    } catch (const kit::FormatError& e) {
      // Thrown again to put the plane and map in front of the expander's own detail.
      throw kit::FormatError(fileName, planeName + ": " + e.detail());
    }
  }
  return m;
}

// The folder is put before each name as it stands, so it must be empty or end with a separator,
// the form FolderOfName returns.
MapFileNames MapFileNames::For(std::string_view ext, std::string_view folder) {
  MapFileNames n;
  n.ext = std::string(ext);
  n.folder = std::string(folder);
  n.mapthead = n.folder + "MAPTHEAD." + n.ext;
  n.maptemp = n.folder + "MAPTEMP." + n.ext;
  n.maphead = n.folder + "MAPHEAD." + n.ext;
  n.headerFile = n.folder + HeaderFileName(ext);
  return n;
}

void MapFileSystem::Commit(kit::FileSet& files) { files.Commit(); }

std::string BackupName(std::string_view name) {
  std::size_t base = name.find_last_of("\\/");
  base = base == std::string_view::npos ? 0 : base + 1;
  // The search starts behind the last separator so that a dot in a folder name isn't taken:
  // "A.B/MAPHEAD.X" becomes "A.B/MAPHEAD.BAK". Cutting happens at the first dot of the file name,
  // so "M.A.B" gives "M.BAK".
  std::size_t dot = name.find('.', base);
  std::string cut(dot == std::string_view::npos ? name : name.substr(0, dot));
  return cut + ".BAK";
}

void AddBackup(std::string_view name, kit::FileSet& files) {
  auto data = kit::ReadFileIfExists(name);
  // A missing or empty file adds nothing to the set, so an earlier backup isn't replaced by an
  // empty one.
  if (!data || data->empty()) return;
  files.Add(BackupName(name), *data);
}

std::string FolderOfName(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/");
  // The separator stays on the folder, so a file name can be appended directly; a bare name gives
  // an empty folder.
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut + 1));
}

void StoreInBlock(ExtendedMemory& xms, XmsHandle handle, std::span<const std::uint8_t> data) {
  kit::Bytes piece;
  for (std::size_t at = 0; at < data.size(); at += kCachePiece) {
    std::size_t n = std::min(kCachePiece, data.size() - at);
    piece.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    // Extended memory moves take even lengths, so an odd end gets a zero byte: 16385 bytes go as
    // 16384 and then 2. The true length has to be kept apart from the block, as the cache does in
    // its size.
    if (piece.size() % 2) piece.push_back(0);
    xms.Store(handle, static_cast<std::uint32_t>(at), piece);
  }
}

kit::Bytes FetchFromBlock(ExtendedMemory& xms, XmsHandle handle, std::size_t offset, std::size_t length) {
  // The buffer is rounded up to an even size so that the last transfer has room for its extra
  // byte, which is cut off again at the end.
  kit::Bytes out(length + (length % 2));
  for (std::size_t at = 0; at < length; at += kCachePiece) {
    std::size_t n = std::min(kCachePiece, length - at);
    std::size_t even = n + (n % 2);
    xms.Fetch(handle, static_cast<std::uint32_t>(offset + at), std::span(out).subspan(at, even));
  }
  out.resize(length);
  return out;
}

// MAPTEMP as the project reads it: the cache block when there is one, else the file, read
// whole once. Every range is checked against the size.
class MapProject::MapTempSource {
 public:
  explicit MapTempSource(const MapProject& project) : project_(project) {
    if (project.cache_) {
      size_ = project.cache_->size;
    } else {
      // Without a cache each source reads the whole file, so a loop over several slots should
      // share one source, as ReadMapNames does.
      file_ = kit::ReadFile(project.names_.maptemp);
      size_ = file_.size();
    }
  }
  kit::Bytes Read(std::int64_t offset, std::size_t length, const std::string& what) const {
    // The order of the tests matters: once the offset is known to be within the size, the
    // subtraction can't wrap. With a size of 100, offset 90 and length 20 are refused because 20
    // is more than the 10 bytes left.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > size_ || length > size_ - static_cast<std::size_t>(offset))
      throw kit::FormatError(project_.names_.maptemp, what + " lies outside the file (" + std::to_string(length) +
                                                          " bytes at offset " + std::to_string(offset) +
                                                          ", file has " + std::to_string(size_) + ")");
    std::size_t at = static_cast<std::size_t>(offset);
    if (project_.cache_) return FetchFromBlock(*project_.xms_, project_.cache_->handle, at, length);
    return kit::Bytes(file_.begin() + static_cast<std::ptrdiff_t>(at),
                      file_.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  // Uses the slot as an index unchecked, so callers pass one in range that the header marks as
  // used.
  MapHeaderRecord Record(int slot) const {
    auto bytes = Read(project_.header.mapOffset[static_cast<std::size_t>(slot)], MapHeaderRecord::kSize,
                      "the record of map " + std::to_string(slot));
    return MapHeaderRecord::Parse(kit::ByteReader(bytes, project_.names_.maptemp), 0);
  }

 private:
  const MapProject& project_;
  kit::Bytes file_;
  std::size_t size_ = 0;
};

MapProject::MapProject(std::string_view ext, Options options)
    : names_(MapFileNames::For(ext, options.folder)), xms_(options.xms), hooks_(options.hooks), files_(options.files) {}

MapProject::~MapProject() {
  try {
    ReleaseMapCache();
  } catch (...) {
    // Ending the program frees extended memory anyway.
  }
}

// A project made without its own file system or hooks gets the shared default objects, so callers
// need no null test.
MapFileSystem& MapProject::files() const { return files_ ? *files_ : RealFiles(); }
MapFileHooks& MapProject::hooks() const { return hooks_ ? *hooks_ : NoHooks(); }

// Sets up an empty project in memory and writes no file. The plane counts are checked before
// anything is changed, so a refused call leaves the open project as it was.
void MapProject::CreateNew(std::uint16_t planeFlags, std::uint16_t tileSize, std::uint16_t tiles,
                           std::uint16_t maskedTiles, int tileInfoPlanes, int tileInfoMPlanes) {
  if (tileInfoPlanes < 0 || tileInfoPlanes > kMaxTileInfoPlanes || tileInfoMPlanes < 0 ||
      tileInfoMPlanes > kMaxTileInfoPlanes)
    throw std::invalid_argument("a project has 0 to 10 TILEINFO and TILEINFOM planes");
  ReleaseMapCache();
  header = EditorHeader::Empty();
  // The background plane is added whatever flags the caller passes, so every new project has at
  // least that plane.
  header.planeFlags = static_cast<std::uint16_t>(planeFlags | kBackgroundPlane);
  header.tileSize = tileSize;
  header.iconRows = 4;
  tileCount = tiles;
  maskedTileCount = maskedTiles;
  header.tileInfo.tiles = tiles;
  header.tileInfoM.tiles = maskedTiles;
  header.tileInfo.planes = static_cast<std::uint16_t>(tileInfoPlanes);
  header.tileInfoM.planes = static_cast<std::uint16_t>(tileInfoMPlanes);
  tileInfo.assign(static_cast<std::size_t>(tileInfoPlanes), kit::Bytes(tiles, 0));
  tileInfoM.assign(static_cast<std::size_t>(tileInfoMPlanes), kit::Bytes(maskedTiles, 0));
  mapNames.fill({});
  currentSlot = -1;
  map = {};
  mapModified = false;
  headerChanged = tileInfoPlanes + tileInfoMPlanes > 0;
}

// Reads MAPTHEAD and replaces the whole state in memory, with no map loaded afterwards. The old
// cache goes first, because it holds the bytes of the MAPTEMP that belonged to the previous
// header.
void MapProject::Open(bool cacheMaps) {
  ReleaseMapCache();
  kit::Bytes file = kit::ReadFile(names_.mapthead);
  kit::ByteReader in(file, names_.mapthead);
  header = EditorHeader::Parse(in);
  tileCount = header.tileInfo.tiles;
  maskedTileCount = header.tileInfoM.tiles;
  auto readGroup = [&](const TileInfoDirectory& d, const char* what) {
    std::vector<kit::Bytes> planes;
    for (std::size_t i = 0; i < d.planes; ++i) {
      // A negative offset would turn into a huge position in the cast below.
      if (d.offset[i] < 0)
        throw kit::FormatError(names_.mapthead, std::string(what) + " plane " + std::to_string(i) +
                                                    " has a negative offset");
      auto packed = in.bytesAt(static_cast<std::size_t>(d.offset[i]), d.length[i]);
      // Each plane expands to exactly the directory's tile count, which is also taken as the
      // project's count above.
      planes.push_back(kit::ByteRLEExpand(packed, d.tiles, static_cast<std::uint8_t>(header.rlewTag), names_.mapthead));
    }
    return planes;
  };
  tileInfo = readGroup(header.tileInfo, "TILEINFO");
  tileInfoM = readGroup(header.tileInfoM, "TILEINFOM");
  currentSlot = -1;
  map = {};
  mapModified = false;
  headerChanged = false;
  // The cache is built before the names are read, so ReadMapNames can take the records from it and
  // not read the file a second time.
  if (cacheMaps) BuildMapCache();
  ReadMapNames();
}

void MapProject::BuildMapCache() {
  if (!xms_ || cache_) return;
  auto size = kit::FileSize(names_.maptemp);
  if (!size || *size == 0) return;
  // Caching needs more than twice the file's size free, because a save fills a new block while the
  // old one is still held. A 100 KB file is cached with more than 200 KB free; at exactly 200 KB
  // it is not.
  if (2 * *size >= std::uint64_t{xms_->FreeKB()} * 1024) return;
  kit::Bytes file = kit::ReadFile(names_.maptemp);
  XmsHandle handle = xms_->Allocate(static_cast<std::uint32_t>(file.size()));
  cache_ = Cache{handle, file.size()};
  StoreInBlock(*xms_, handle, file);
}

void MapProject::ReleaseMapCache() {
  if (!cache_) return;
  XmsHandle handle = cache_->handle;
  // The cache is forgotten before its block is freed, so an exception from Free leaves no handle
  // that a later read could use.
  cache_.reset();
  xms_->Free(handle);
}

void MapProject::ReadMapNames() {
  mapNames.fill({});
  bool any = false;
  for (int s = 0; s < kMapSlots; ++s) any = any || header.SlotUsed(s);
  // With no used slot MAPTEMP isn't opened, so a project without maps can be opened even when that
  // file is absent.
  if (!any) return;
  MapTempSource source(*this);
  for (int s = 0; s < kMapSlots; ++s)
    if (header.SlotUsed(s)) mapNames[static_cast<std::size_t>(s)] = source.Record(s).Name();
}

MapData MapProject::ReadMapFrom(const MapTempSource& source, int slot) const {
  CheckSlot(slot);
  if (!header.SlotUsed(slot))
    throw kit::FormatError(names_.mapthead, "map slot " + std::to_string(slot) + " is empty");
  const MapHeaderRecord record = source.Record(slot);
  const std::string mapName = "map " + std::to_string(slot);
  // These buffers own the bytes that `stored` points into, so they have to live until the map is
  // decoded.
  std::array<kit::Bytes, kPlaneCount> bytes;
  StoredPlanes stored;
  for (std::size_t i = 0; i < kPlaneCount; ++i) {
    // A skipped plane leaves an empty view: DecodeStoredMap makes it zeros if the project has the
    // plane, and leaves it out if not.
    if (!header.HasPlane(static_cast<int>(i)) || record.planeLength[i] == 0) continue;
    bytes[i] = source.Read(record.planeStart[i], record.planeLength[i], "plane " + std::to_string(i) + " of " + mapName);
    stored[i] = bytes[i];
  }
  return DecodeStoredMap(record, stored, header.planeFlags, header.rlewTag, names_.maptemp, slot);
}

MapData MapProject::ReadMap(int slot) const { return ReadMapFrom(MapTempSource(*this), slot); }

void MapProject::LoadMap(int slot) {
  // Read into a separate map first: if the slot is empty or its data damaged, the exception leaves
  // the current map and slot as they were.
  MapData m = ReadMap(slot);
  map = std::move(m);
  currentSlot = slot;
  mapNames[static_cast<std::size_t>(slot)] = map.record.Name();
}

// Writes the current map by rebuilding MAPTEMP: the other maps are copied from the old bytes and
// this one is packed anew. saveCommitted_ tells the caller, after an exception, whether the new
// files count as written; CreateMap and AmputateMaps decide by it whether to take their changes
// back.
void MapProject::SaveMap() {
  saveCommitted_ = false;
  if (currentSlot < 0) throw std::logic_error("no current map to save");
  const int slot = currentSlot;
  SaveScope scope(hooks(), "Saving Map, '" + mapNames[static_cast<std::size_t>(slot)] + "'.", &saveCommitted_);
  kit::FileSet set(names_.folder);
  BackUpMapFiles(set);
  // With nothing modified the backups are still refreshed, but MAPTEMP and MAPTHEAD aren't
  // rewritten. Changes to the header or TILEINFO therefore have to set mapModified to reach the
  // files.
  if (!mapModified) {
    files().Commit(set);
    return;
  }

  // Offsets change while the new file is built, so the work is done on a copy; an error on the way
  // leaves the header matching the files on disk.
  EditorHeader h = header;
  const kit::Bytes packedPlanes = PackTileInfo(h);
  // The TILEINFO planes are part of MAPTHEAD, so every rewrite of that file packs them again from
  // memory.
  const kit::Bytes old = OldMapTemp();
  // The new MAPTEMP: every other map in slot order, then the saved map.
  kit::ByteWriter out = CopyOtherMaps(old, h, slot);
  // The saved map goes to the end of the file whatever its slot; readers find it by the offset set
  // here.
  AppendCurrentMap(out, h, slot);
  const kit::Bytes newTemp = out.take();
  ReplaceMapFiles(set, old, newTemp, h, packedPlanes);
  header = h;
  // The record is read back from the new bytes so that its plane starts and lengths are those of
  // the file just written, not of the old one.
  map.record = MapHeaderRecord::Parse(kit::ByteReader(newTemp, names_.maptemp),
                                      static_cast<std::size_t>(h.mapOffset[static_cast<std::size_t>(slot)]));
  mapModified = false;
}

// Returns false and writes nothing for the current map or an empty slot. Otherwise the map is
// dropped by rebuilding MAPTEMP without it, so the file has no gap where it was.
bool MapProject::DeleteMap(int slot) {
  saveCommitted_ = false;
  CheckSlot(slot);
  if (slot == currentSlot || !header.SlotUsed(slot)) return false;
  // The name for the message comes from the record in MAPTEMP, read before any file is replaced.
  SaveScope scope(hooks(), "Deleting Map, '" + MapTempSource(*this).Record(slot).Name() + "'.");
  kit::FileSet set(names_.folder);
  BackUpMapFiles(set);

  EditorHeader h = header;
  // The slot is emptied in the copy alone; the header in memory follows when the files have been
  // replaced.
  h.mapOffset[static_cast<std::size_t>(slot)] = kEmptySlot;
  const kit::Bytes packedPlanes = PackTileInfo(h);
  const kit::Bytes old = OldMapTemp();
  // The new MAPTEMP: every map left, in slot order.
  const kit::Bytes newTemp = CopyOtherMaps(old, h, slot).take();
  ReplaceMapFiles(set, old, newTemp, h, packedPlanes);
  header = h;
  return true;
}

// Writes several maps in one replacement. The current map and its modified flag aren't touched, so
// unsaved edits stay pending even if its own slot is in the list.
void MapProject::SaveMaps(std::span<const SlotMap> maps, std::string_view message) {
  saveCommitted_ = false;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    CheckSlot(maps[i].slot);
    // A second map for the same slot would take over the offset, leaving the first one's bytes in
    // the file with nothing pointing to them.
    for (std::size_t j = 0; j < i; ++j)
      if (maps[j].slot == maps[i].slot)
        throw std::invalid_argument("map slot " + std::to_string(maps[i].slot) + " is to be written twice");
  }
  SaveScope scope(hooks(), message);
  kit::FileSet set(names_.folder);
  BackUpMapFiles(set);

  EditorHeader h = header;
  const kit::Bytes packedPlanes = PackTileInfo(h);
  const kit::Bytes old = OldMapTemp();
  // The new MAPTEMP: every map not listed in slot order, then the listed ones.
  for (const SlotMap& m : maps) h.mapOffset[static_cast<std::size_t>(m.slot)] = kEmptySlot;
  // No slot has the number -1, so none is skipped by number; the listed slots drop out because
  // their offsets were just emptied.
  kit::ByteWriter out = CopyOtherMaps(old, h, -1);
  // AppendMap writes the name from the name table and not the one in the data, so a new name must
  // be in mapNames before this call.
  for (const SlotMap& m : maps) AppendMap(out, h, m.slot, m.data);
  const kit::Bytes newTemp = out.take();
  ReplaceMapFiles(set, old, newTemp, h, packedPlanes);
  header = h;
}

kit::Bytes MapProject::OldMapTemp() const {
  if (cache_) return FetchFromBlock(*xms_, cache_->handle, 0, cache_->size);
  auto file = kit::ReadFileIfExists(names_.maptemp);
  // A project that has saved no map yet may have no MAPTEMP; empty bytes then stand for the old
  // file.
  return file ? std::move(*file) : kit::Bytes{};
}

// The backups of the files before this change join its set: a change interrupted anywhere
// leaves the old backups too.
void MapProject::BackUpMapFiles(kit::FileSet& set) const {
  AddBackup(names_.mapthead, set);
  AddBackup(names_.maptemp, set);
}

kit::Bytes MapProject::PackTileInfo(EditorHeader& h) const {
  return PackTileInfoPlanes(h, tileInfo, tileCount, tileInfoM, maskedTileCount, names_.mapthead);
}

// A new MAPTEMP's start: the signature, then every map `h` holds other than `skippedSlot`
// copied from the old file in slot order, under its name in memory; `h` gets their new offsets.
kit::ByteWriter MapProject::CopyOtherMaps(const kit::Bytes& old, EditorHeader& h, int skippedSlot) const {
  kit::ByteReader oldReader(old, names_.maptemp);
  // The signature takes 8 bytes, so the first map's record starts at offset 8.
  kit::ByteWriter out(kit::Bytes(kMapFileSignature, kMapFileSignature + 8));
  for (int s = 0; s < kMapSlots; ++s) {
    std::size_t si = static_cast<std::size_t>(s);
    if (s == skippedSlot || !h.SlotUsed(s)) continue;
    std::int32_t oldOffset = h.mapOffset[si];
    if (oldOffset < 0) throw kit::FormatError(names_.mapthead, "map " + std::to_string(s) + " has a negative offset");
    MapHeaderRecord rec = MapHeaderRecord::Parse(oldReader, static_cast<std::size_t>(oldOffset));
    // Names changed in memory reach the file here: after SwapMaps, each copied record is written
    // under the name its slot has now.
    rec.SetName(mapNames[si]);
    std::int64_t p = static_cast<std::int64_t>(out.size());
    // How far the record moves. From offset 500 to 300 it is -200, so the recorded start of an
    // absent plane goes from 600 to 400.
    std::int64_t delta = p - oldOffset;
    std::int64_t next = p + static_cast<std::int64_t>(MapHeaderRecord::kSize);
    std::vector<std::span<const std::uint8_t>> data;
    // Present planes are laid out back to back after the record; the starts of absent ones
    // move by the same amount as the record.
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
      if (rec.planeLength[i] == 0) {
        rec.planeStart[i] = static_cast<std::int32_t>(rec.planeStart[i] + delta);
        continue;
      }
      if (rec.planeStart[i] < 0)
        throw kit::FormatError(names_.maptemp, "map " + std::to_string(s) + " has a negative plane start");
      // These are views into `old`, so it must outlive the loop. The plane data is copied in its
      // packed form and not expanded, which relies on the RLEW tag staying the same.
      data.push_back(oldReader.bytesAt(static_cast<std::size_t>(rec.planeStart[i]), rec.planeLength[i]));
      // Starts follow from the lengths alone: with a record at offset 8 and a first plane of 40
      // bytes, the planes begin at 8 + kSize and 48 + kSize, wherever they lay in the old file.
      rec.planeStart[i] = static_cast<std::int32_t>(next);
      next += rec.planeLength[i];
    }
    // The record comes before its planes in the file, so all starts had to be worked out before
    // anything was appended.
    rec.AppendTo(out);
    for (auto d : data) out.appendBytes(d);
    out.appendString(kMapMarker);
    h.mapOffset[si] = static_cast<std::int32_t>(p);
  }
  return out;
}

// The current map, as `slot`'s, appended to a new MAPTEMP.
void MapProject::AppendCurrentMap(kit::ByteWriter& out, EditorHeader& h, int slot) const {
  AppendMap(out, h, slot, map);
}

// A map, as `slot`'s, appended to a new MAPTEMP: its record (under the slot's name in the
// name table), then each plane the project has, RLEW-packed behind its size word.
void MapProject::AppendMap(kit::ByteWriter& out, EditorHeader& h, int slot, const MapData& m) const {
  std::size_t si = static_cast<std::size_t>(slot);
  // A copy, since the new starts and lengths belong to a file that isn't committed yet.
  MapHeaderRecord rec = m.record;
  rec.SetName(mapNames[si]);
  std::size_t cells = rec.Cells();
  if (!MapSizeAllowed(rec.width, rec.height)) throw std::logic_error("a map of a size no map may have");
  std::size_t p = out.size();
  h.mapOffset[si] = static_cast<std::int32_t>(p);
  h.headerLength[si] = static_cast<std::int32_t>(MapHeaderRecord::kSize);
  std::size_t next = p + MapHeaderRecord::kSize;
  std::vector<kit::Bytes> data;
  for (std::size_t i = 0; i < kPlaneCount; ++i) {
    if (!h.HasPlane(static_cast<int>(i))) {
      // Length 0 marks the plane as absent, the sign that ReadMapFrom and CopyOtherMaps go by.
      rec.planeLength[i] = 0;
      continue;
    }
    const auto& plane = m.planes[i];
    if (plane.size() != cells) throw std::logic_error("plane size does not match the map");
    kit::Bytes stored;
    // The size in bytes, low byte first. For 32768 cells it is 65536, of which both stored bytes
    // are 0; DecodeStoredMap expects just that.
    stored.push_back(static_cast<std::uint8_t>(cells * 2));
    stored.push_back(static_cast<std::uint8_t>((cells * 2) >> 8));
    kit::Bytes packed = kit::RLEWCompress(plane, h.rlewTag);
    stored.insert(stored.end(), packed.begin(), packed.end());
    // The limit includes the two bytes of the size word. A large plane that packs badly can pass
    // it, and the save then ends before any file is replaced.
    if (stored.size() > kMaxStoredLength)
      throw kit::FormatError(names_.maptemp, "plane " + std::to_string(i) + " of map '" + mapNames[si] +
                                                 "' compresses to " + std::to_string(stored.size()) +
                                                 " bytes, more than a map file can record");
    // The start is an offset from the beginning of MAPTEMP, not from the record.
    rec.planeStart[i] = static_cast<std::int32_t>(next);
    rec.planeLength[i] = static_cast<std::uint16_t>(stored.size());
    next += stored.size();
    data.push_back(std::move(stored));
  }
  rec.AppendTo(out);
  for (const auto& d : data) out.appendBytes(d);
  out.appendString(kMapMarker);
}

// Puts the new MAPTEMP and MAPTHEAD in place of the old, together with the backups in `set`:
// the map cache moves to a new block when memory allows, else this and later saves read the
// file. A failure before the commit leaves the files, the cache and the header in memory as
// they were (its offsets still those of the files: a swap or amputation waiting for this save
// waits on); after the commit the new files count as written.
void MapProject::ReplaceMapFiles(kit::FileSet& set, const kit::Bytes& old, const kit::Bytes& newTemp,
                                 const EditorHeader& h, const kit::Bytes& packedPlanes) {
  std::optional<XmsHandle> newBlock;
  if (cache_) {
    // The new block is sized for the old file plus the current map's planes unpacked, or for the
    // new file if that is larger. With 100000 old bytes and three planes of 64 x 64 cells it is
    // 100000 + 3 * 8192 = 124576.
    std::size_t needed = std::max(old.size() + std::size_t(h.PlaneCount()) * map.record.Cells() * 2, newTemp.size());
    if (std::uint64_t{xms_->FreeKB()} * 1024 >= needed) {
      newBlock = xms_->Allocate(static_cast<std::uint32_t>(needed));
    } else {
      // `old` already holds the contents as a copy, so the rest of this save doesn't need the
      // block.
      ReleaseMapCache();
    }
  }
  try {
    // The block is filled before the commit, so a failed transfer still stops the save while the
    // old files are in place.
    if (newBlock) StoreInBlock(*xms_, *newBlock, newTemp);
    kit::Bytes headerFile = h.Serialize();
    headerFile.insert(headerFile.end(), packedPlanes.begin(), packedPlanes.end());
    set.Add(names_.maptemp, newTemp);
    set.Add(names_.mapthead, headerFile);
    files().Commit(set);
  } catch (...) {
    // The new block isn't the project's cache yet, so nothing else would free it.
    if (newBlock) xms_->Free(*newBlock);
    saveCommitted_ = set.committed();
    if (saveCommitted_) {
      // The journal is in place: the new files count as written (the set completes them when
      // it ends, or the next run does), whatever the disk holds at this moment.
      ReleaseMapCache();
      // Later reads will meet the new MAPTEMP, so the offsets have to be the new ones although the
      // save reports a failure. The cache was dropped just before because it holds the old file.
      header.mapOffset = h.mapOffset;
      header.headerLength = h.headerLength;
    }
    throw;
  }
  if (newBlock) {
    // The old block is given up after the commit, so until then a failure can go on using it. The
    // size kept is the file's length, not the larger size that was allocated.
    ReleaseMapCache();
    cache_ = Cache{*newBlock, newTemp.size()};
  }
}

// Builds MAPHEAD from the header and TILEINFO planes in memory, and adds the source header file
// when headerChanged is set. The slot offsets are taken from memory, so after SwapMaps they are
// the swapped ones.
void MapProject::SaveGameHeader() {
  // MAPHEAD, its backup and the header file for the game's source change together.
  kit::FileSet set(names_.folder);
  {
    hooks().ShowMessage("Saving header...");
    // Closes the message at the end of its block, also when an exception leaves it, so the first
    // message is gone before the second one opens.
    struct Close {
      MapFileHooks& h;
      ~Close() { h.CloseMessage(); }
    } close{hooks()};
    AddBackup(names_.maphead, set);
    GameHeader g;
    g.rlewTag = header.rlewTag;
    g.mapOffset = header.mapOffset;
    // Taken by value, so that fitting to the tile count works on a copy that can then be moved
    // into the game header.
    for (auto p : tileInfo) {
      p.resize(tileCount, 0);
      g.tileInfo.push_back(std::move(p));
    }
    for (auto p : tileInfoM) {
      p.resize(maskedTileCount, 0);
      g.tileInfoM.push_back(std::move(p));
    }
    set.Add(names_.maphead, g.Serialize());
  }
  if (headerChanged) {
    hooks().ShowMessage("Saving .h file...");
    struct Close {
      MapFileHooks& h;
      ~Close() { h.CloseMessage(); }
    } close{hooks()};
    set.Add(names_.headerFile, HeaderFileText(header, mapNames, names_.ext));
    files().Commit(set);
    // Cleared after the commit, so a failed write leaves the flag set and the next call writes the
    // file again.
    headerChanged = false;
    return;
  }
  files().Commit(set);
}

// Makes a map of zeros in an empty slot, makes it the current map and saves it at once. It
// replaces the map in memory, so edits not yet saved there are lost when the save succeeds.
void MapProject::CreateMap(int slot, std::string_view name, std::uint16_t width, std::uint16_t height) {
  CheckSlot(slot);
  if (header.SlotUsed(slot)) throw std::invalid_argument("map slot " + std::to_string(slot) + " is not empty");
  if (!MapSizeAllowed(width, height)) throw std::invalid_argument("map size out of range");
  const std::size_t cells = std::size_t{width} * height;
  MapData m;
  m.record.width = width;
  m.record.height = height;
  m.record.SetName(name);
  for (std::size_t i = 0; i < kPlaneCount; ++i)
    if (header.HasPlane(static_cast<int>(i))) m.planes[i].assign(cells, 0);
  // A save that fails before its commit leaves the project on the map it was on.
  MapData before = std::exchange(map, std::move(m));
  const int slotBefore = std::exchange(currentSlot, slot);
  // Set to true because SaveMap writes the maps only when the flag is set; otherwise the new map
  // would not reach the files.
  const bool modifiedBefore = std::exchange(mapModified, true);
  // The name table must have the name before SaveMap, which takes both its message and the
  // record's name from there.
  mapNames[static_cast<std::size_t>(slot)] = map.record.Name();
  try {
    SaveMap();
  } catch (...) {
    // Once committed, the new map is in the files, so it stays the current one and the header file
    // becomes due, as after a normal end.
    if (saveCommitted_) {
      headerChanged = true;
    } else {
      map = std::move(before);
      currentSlot = slotBefore;
      mapModified = modifiedBefore;
      // The slot was checked to be empty at the start, so clearing its name brings back its state.
      mapNames[static_cast<std::size_t>(slot)].clear();
    }
    throw;
  }
  mapModified = false;
  headerChanged = true;
}

// Exchanges names and offsets in memory and moves no map data. The files follow with the next
// save, when CopyOtherMaps writes the records in the new slot order.
void MapProject::SwapMaps(int a, int b) {
  CheckSlot(a);
  CheckSlot(b);
  if (a == b) return;
  std::swap(mapNames[static_cast<std::size_t>(a)], mapNames[static_cast<std::size_t>(b)]);
  std::swap(header.mapOffset[static_cast<std::size_t>(a)], header.mapOffset[static_cast<std::size_t>(b)]);
  // The current map is followed to its new slot, so the next save doesn't write it over the other
  // one.
  if (currentSlot == a)
    currentSlot = b;
  else if (currentSlot == b)
    currentSlot = a;
  mapModified = true;
  headerChanged = true;
}

// Empties the slots from `first` to `last`, both included and given in either order, and saves at
// once when there is a current map. It returns false with nothing changed if the current map is
// among them.
bool MapProject::AmputateMaps(int first, int last) {
  CheckSlot(first);
  CheckSlot(last);
  if (first > last) std::swap(first, last);
  if (currentSlot >= first && currentSlot <= last) return false;
  // A save that fails leaves the slots as they were.
  const EditorHeader before = header;
  const auto namesBefore = mapNames;
  const bool modifiedBefore = mapModified, changedBefore = headerChanged;
  for (int s = first; s <= last; ++s) {
    header.mapOffset[static_cast<std::size_t>(s)] = kEmptySlot;
    header.headerLength[static_cast<std::size_t>(s)] = 0;
    mapNames[static_cast<std::size_t>(s)].clear();
  }
  headerChanged = true;
  mapModified = true;
  try {
    // SaveMap throws without a current map, so in that case the emptied slots stay in memory with
    // mapModified set, waiting for a later save.
    if (currentSlot >= 0) SaveMap();
  } catch (...) {
    // After a commit the slots are already empty in the files, so the old offsets would point into
    // a MAPTEMP that has been replaced.
    if (!saveCommitted_) {
      header.mapOffset = before.mapOffset;
      header.headerLength = before.headerLength;
      mapNames = namesBefore;
      mapModified = modifiedBefore;
      headerChanged = changedBefore;
    }
    throw;
  }
  return true;
}

bool MapProject::AddTileInfoPlane(bool masked, std::string_view name) {
  auto& group = Group(masked);
  // A full group gives false before anything is changed, because the directory has no entry left
  // for another plane.
  if (group.size() >= kMaxTileInfoPlanes) return false;
  auto& d = Directory(masked);
  // At most 7 characters are kept: "ABCDEFGHI" becomes "ABCDEFG". The entry is found by the
  // group's size, so the name has to be set before the plane is added.
  d.name[group.size()] = TextField<8>(name.substr(0, 7), false);
  group.emplace_back(masked ? maskedTileCount : tileCount, 0);
  d.planes = static_cast<std::uint16_t>(group.size());
  mapModified = true;
  headerChanged = true;
  return true;
}

void MapProject::DeleteTileInfoPlane(bool masked, int index) {
  auto& group = Group(masked);
  if (index < 0 || static_cast<std::size_t>(index) >= group.size()) throw std::out_of_range("no such TILEINFO plane");
  auto& d = Directory(masked);
  std::size_t i = static_cast<std::size_t>(index), lastPlane = group.size() - 1;
  // The last plane fills the gap, so the order changes: deleting plane 1 of four leaves the old 0,
  // 3 and 2. Code that keeps plane numbers must expect the last one to move. The test also avoids
  // moving a plane onto itself.
  if (i != lastPlane) {
    group[i] = std::move(group[lastPlane]);
    d.name[i] = d.name[lastPlane];
  }
  group.pop_back();
  d.planes = static_cast<std::uint16_t>(group.size());
  mapModified = true;
  headerChanged = true;
}

void MapProject::RenameTileInfoPlane(bool masked, int index, std::string_view name) {
  if (index < 0 || static_cast<std::size_t>(index) >= Group(masked).size())
    throw std::out_of_range("no such TILEINFO plane");
  Directory(masked).name[static_cast<std::size_t>(index)] = TextField<8>(name.substr(0, 7), false);
  // The names belong to the header in MAPTHEAD, which SaveMap rewrites only when this flag is set.
  mapModified = true;
  headerChanged = true;
}

// Brings the TILEINFO planes to the tile counts given and reports what grew or shrank. Growing
// from 1000 to 1200 tiles adds 200 zero bytes to each plane; shrinking cuts the entries past the
// new count, and a later growth brings them back as zeros.
TileInfoFit MapProject::FitTileInfo(std::uint16_t tiles, std::uint16_t maskedTiles) {
  TileInfoFit fit;
  auto fitGroup = [](std::vector<kit::Bytes>& group, std::size_t count, bool& expanded, bool& shrunk) {
    for (auto& plane : group) {
      if (plane.size() < count) expanded = true;
      if (plane.size() > count) shrunk = true;
      plane.resize(count, 0);
    }
  };
  fitGroup(tileInfo, tiles, fit.expanded, fit.shrunk);
  tileCount = tiles;
  // With no masked tiles or no foreground plane, the TILEINFOM planes and their count stay as they
  // are, so their entries aren't cut to nothing.
  if (maskedTiles != 0 && header.HasPlane(1)) {
    fitGroup(tileInfoM, maskedTiles, fit.maskedExpanded, fit.maskedShrunk);
    maskedTileCount = maskedTiles;
  }
  // The flags come from the planes themselves, so a project without TILEINFO planes takes the new
  // count without being marked modified.
  if (fit.expanded || fit.shrunk || fit.maskedExpanded || fit.maskedShrunk) mapModified = true;
  return fit;
}

}  // namespace qor5
