/*
 * Codes a project's maps into the GAMEMAPS form and reads that form back. CompressMaps builds the
 * maps and their game header in memory; TorvicizeProjectFiles adds the checks and one commit of
 * the files, and TorvicizeMaps adds the dialogs around that. GameMapsReader undoes the coding,
 * going from a header offset to a record, from there to the tokens, and on to the decoded planes.
 * The last two functions use the same chain of offsets and records to tell whether bytes of an
 * executable form a game header for a given GAMEMAPS.
 */
#include "mapedit/core/gamemaps.h"

#include <array>
#include <stdexcept>

#include "mapedit/core/game_release.h"
#include "mapedit/core/objmodule.h"
#include "shared/files.h"
#include "shared/journal.h"
#include "shared/rlew.h"

namespace qor5 {

// The folder is joined as it stands, so a folder that is not empty must bring its own closing
// separator.
std::string GameMapsName(std::string_view ext, std::string_view folder) {
  return std::string(folder) + "GAMEMAPS." + std::string(ext);
}

std::string HeaderObjectName(std::string_view ext, std::string_view folder) {
  return std::string(folder) + std::string(ext) + "MHEAD.OBJ";
}

// The output is the 8-byte signature, then for each used slot its coded planes, its record and the
// marker. The first plane therefore starts at 8 and no record can lie at 0, which leaves 0 free to
// mark an empty slot. The two byte buffers are filled only at the end, so an escape returns them
// empty.
CompressedMaps CompressMaps(const MapProject& project, std::span<const std::uint8_t> mapTemp, TorvicizeHooks* hooks) {
  const auto& names = project.names();
  const std::string gameMapsName = GameMapsName(names.ext, names.folder);
  CompressedMaps compressed;
  TorvicizeResult& result = compressed.result;
  GameHeader gameHeader;
  gameHeader.rlewTag = project.header.rlewTag;
  gameHeader.mapOffset.fill(0);
  kit::ByteReader in(mapTemp, names.maptemp);

  kit::ByteWriter out(kit::Bytes(kMapFileSignature, kMapFileSignature + 8));
  for (int s = 0; s < kMapSlots; ++s) {
    std::size_t si = static_cast<std::size_t>(s);
    if (!project.header.SlotUsed(s)) continue;
    if (hooks) hooks->ShowSlot(s);
    std::int32_t offset = project.header.mapOffset[si];
    // Cast to size_t, a negative offset would become a huge position.
    if (offset < 0) throw kit::FormatError(names.mapthead, "map " + std::to_string(s) + " has a negative offset");
    MapHeaderRecord rec = MapHeaderRecord::Parse(in, static_cast<std::size_t>(offset));
    // The planes are coded as stored, once they have passed the check the editor reads them by.
    StoredPlanes stored;
    // A plane that the header's flags leave out, or whose length is 0, keeps an empty span. The
    // coding loop below then writes its length as 0, even if the record stated one.
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
      if (!project.header.HasPlane(static_cast<int>(i)) || rec.planeLength[i] == 0) continue;
      if (rec.planeStart[i] < 0)
        throw kit::FormatError(names.maptemp, "map " + std::to_string(s) + " has a damaged plane " + std::to_string(i));
      stored[i] = in.bytesAt(static_cast<std::size_t>(rec.planeStart[i]), rec.planeLength[i]);
    }
    // Called for its exceptions alone; the decoded map is dropped. It must run before the next
    // loop, which replaces the record's MAPTEMP starts and lengths with those of GAMEMAPS.
    DecodeStoredMap(rec, stored, project.header.planeFlags, project.header.rlewTag, names.maptemp, s);
    std::int32_t size = 0;
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
      // The whole words of the stored form: an odd last byte is no part of the plane.
      const std::uint16_t length = static_cast<std::uint16_t>(stored[i].size() & ~std::size_t{1});
      if (length == 0) {
        rec.planeLength[i] = 0;
        continue;
      }
      // No tokens means the user escaped, not that the plane was damaged.
      auto tokens = TorvicizePlane(kit::WordsFromBytes(stored[i]), hooks);
      if (!tokens) {
        result.escaped = true;
        return compressed;
      }
      std::size_t planeBytes = 2 + tokens->size();
      // The length field has 16 bits and also counts the length word in front of the tokens. 65534
      // token bytes make 65536, which the cast would turn into 0, and the reader would take the
      // plane as absent.
      if (planeBytes > 0xFFFF)
        throw kit::FormatError(gameMapsName, "plane " + std::to_string(i) + " of map " + std::to_string(s) +
                                                 " codes to " + std::to_string(planeBytes) +
                                                 " bytes, more than a map record can hold");
      // The start is taken before the length word is appended, since the reader expects that word
      // first at planeStart.
      rec.planeStart[i] = static_cast<std::int32_t>(out.size());
      rec.planeLength[i] = static_cast<std::uint16_t>(planeBytes);
      out.appendU16(length);
      out.appendBytes(*tokens);
      size += static_cast<std::int32_t>(planeBytes);
    }
    // The size covers the planes and the record but not the marker. Planes of 3002 and 502 bytes
    // give 3504 plus the record's size.
    size += static_cast<std::int32_t>(MapHeaderRecord::kSize);
    // The offset is that of the record, which follows its planes, so it can only be taken once
    // they are all written.
    gameHeader.mapOffset[si] = static_cast<std::int32_t>(out.size());
    rec.AppendTo(out);
    out.appendString(kMapMarker);
    result.used[si] = true;
    result.size[si] = size;
    result.names[si] = rec.Name();
  }

  // Each table is copied by value, so that padding with 0 or cutting to the tile count leaves the
  // project unchanged.
  for (auto p : project.tileInfo) {
    p.resize(project.tileCount, 0);
    gameHeader.tileInfo.push_back(std::move(p));
  }
  for (auto p : project.tileInfoM) {
    p.resize(project.maskedTileCount, 0);
    gameHeader.tileInfoM.push_back(std::move(p));
  }
  compressed.gameMaps = out.take();
  compressed.gameHeader = gameHeader.Serialize();
  return compressed;
}

TorvicizeResult TorvicizeProjectFiles(const MapProject& project, TorvicizeHooks* hooks) {
  const auto& names = project.names();
  // A released game's executable that holds the map header is checked before the long work.
  std::optional<ExecutableHeader> exe;
  // This has to come before the commit: the offsets now in the executable point into the old
  // GAMEMAPS.ext, and the check compares the two.
  if (auto record = LoadGameRecord(names.folder, names.ext); record && record->InExecutable())
    exe = CheckExecutableHeader(*record, names.folder, names.ext, project.header.rlewTag);
  bool any = false;
  for (int s = 0; s < kMapSlots; ++s) any = any || project.header.SlotUsed(s);
  // MAPTEMP is read only if some slot is used, so a project without maps can still be written: its
  // GAMEMAPS is the signature alone.
  const kit::Bytes temp = any ? kit::ReadFile(names.maptemp) : kit::Bytes{};
  CompressedMaps compressed = CompressMaps(project, temp, hooks);
  if (compressed.result.escaped) return compressed.result;

  // The compressed maps, their header and its object module are put in place together.
  const std::string headerName = names.folder + kGameHeaderTempName;
  const kit::Bytes module = BuildObjectModule(compressed.gameHeader, headerName, "_maphead", 2, "MapHeader");
  // An empty module is the only sign of failure, so the status for the message is worked out here
  // from the header's size.
  if (module.empty()) {
    const std::int16_t status =
        compressed.gameHeader.size() > kMaxObjectData ? kObjectSourceTooLong : kObjectBadArgument;
    throw kit::FormatError(headerName, "cannot be turned into an object module (status " + std::to_string(status) + ")");
  }
  kit::FileSet set(names.folder);
  set.Add(GameMapsName(names.ext, names.folder), compressed.gameMaps);
  set.Add(headerName, compressed.gameHeader);
  set.Add(HeaderObjectName(names.ext, names.folder), module);
  // The executable joins the same set because its offsets fit only the GAMEMAPS.ext written with
  // it.
  if (exe) {
    set.Add(exe->name, exe->With(compressed.gameHeader));
    compressed.result.executable = exe->name;
    compressed.result.headerAt = exe->at;
  }
  set.Commit();
  return compressed.result;
}

std::string LengthReport(std::string_view ext, const TorvicizeResult& result) {
  std::string t = "QOR5 Torvicized Map Lengths for ." + std::string(ext) + "\n\n";
  t += "#\tMap Name\t\tLength\n";
  t += "_\t--------\t\t------\n";
  for (int s = 0; s < kMapSlots; ++s) {
    std::size_t si = static_cast<std::size_t>(s);
    if (!result.used[si]) continue;
    std::string name = result.names[si];
    // With tab stops of 8, a name padded to 16 runs from column 8 to 24 and the next tab leads to
    // 32, where the heading's two tabs put "Length".
    if (name.size() < 16) name.resize(16, ' ');
    t += std::to_string(s) + "\t" + name + "\t" + std::to_string(result.size[si]) + "\n";
  }
  return t;
}

// The tones rise in equal steps: 500, 1000 and so on up to 5000.
std::array<int, 10> FinishToneFrequencies() {
  std::array<int, 10> f{};
  for (int i = 0; i < 10; ++i) f[static_cast<std::size_t>(i)] = 500 * (i + 1);
  return f;
}

TorvicizeResult TorvicizeMaps(MapProject& project, TorvicizeUi& ui) {
  // Compression reads the MAPTEMP file, so changes still in memory would be left out without this
  // save. It comes before the box is shown, so a failed save leaves no box to close.
  if (project.mapModified && project.currentSlot >= 0) project.SaveMap();
  ui.ShowBox("This will take a while.\nGAMEMAPS." + project.ext() + ". [               ]");
  // The maps are compressed from the files; the current map, saved, stays in memory as it is,
  // however the run ends.
  TorvicizeResult result;
  // The box has no button, so it has to be closed here on failure too, before the exception goes
  // on.
  try {
    result = TorvicizeProjectFiles(project, &ui);
  } catch (...) {
    ui.CloseBox();
    throw;
  }
  ui.CloseBox();
  if (!result.escaped) {
    ui.PlayFinishSound();
    if (ui.AskYesNo("Finished with compression.\nPrint report on lengths?"))
      ui.Print(LengthReport(project.ext(), result) + "\f");
  }
  if (result.escaped) ui.ShowMessage("ESC out of this infernal thing!", " YES! ");
  return result;
}

GameMapsReader::GameMapsReader(kit::Bytes gameMaps, std::string fileName, const GameHeader& header)
    : data_(std::move(gameMaps)), fileName_(std::move(fileName)), header_(header) {}

GameMapsReader GameMapsReader::Load(std::string_view gameMapsName, std::string_view headerName) {
  kit::Bytes headerBytes = kit::ReadFile(headerName);
  GameHeader header = GameHeader::Parse(kit::ByteReader(headerBytes, std::string(headerName)), 0, 0, 0, 0);
  return GameMapsReader(kit::ReadFile(gameMapsName), std::string(gameMapsName), header);
}

// Any int may be passed: a slot outside the table counts as empty and is never used as an index.
bool GameMapsReader::SlotUsed(int slot) const {
  if (slot < 0 || slot >= kMapSlots) return false;
  std::int32_t o = header_.mapOffset[static_cast<std::size_t>(slot)];
  return o != 0 && o != kEmptySlot;
}

// The `stored` spans of the result point into data_, so they must not be used after the reader is
// gone.
StoredMap GameMapsReader::ReadStoredMap(int slot) const {
  if (!SlotUsed(slot)) throw kit::FormatError(fileName_, "map slot " + std::to_string(slot) + " is empty");
  kit::ByteReader in(data_, fileName_);
  std::int32_t offset = header_.mapOffset[static_cast<std::size_t>(slot)];
  const std::string mapName = "map " + std::to_string(slot);
  // The sum is made in 64 bits so that an offset near the top of the range cannot wrap. Offsets
  // below -1 pass SlotUsed and are stopped here.
  if (offset < 0 || static_cast<std::uint64_t>(offset) + MapHeaderRecord::kSize > data_.size())
    throw kit::FormatError(fileName_, mapName + " starts at offset " + std::to_string(offset) +
                                          ", outside the file (" + std::to_string(data_.size()) + " bytes)");
  StoredMap m;
  m.offset = static_cast<std::size_t>(offset);
  m.record = MapHeaderRecord::Parse(in, m.offset);
  std::uint16_t present = 0;
  for (std::size_t i = 0; i < kPlaneCount; ++i) {
    std::uint16_t length = m.record.planeLength[i];
    if (length == 0) continue;
    const std::string planeName = "plane " + std::to_string(i) + " of " + mapName;
    // A present plane needs at least the two bytes of its length word, which are read below.
    if (length < 2 || m.record.planeStart[i] < 0)
      throw kit::FormatError(fileName_, mapName + " has a damaged plane " + std::to_string(i));
    if (!in.has(static_cast<std::size_t>(m.record.planeStart[i]), length))
      throw kit::FormatError(fileName_, planeName + " (" + std::to_string(length) + " bytes at offset " +
                                            std::to_string(m.record.planeStart[i]) + ") lies outside the file (" +
                                            std::to_string(data_.size()) + " bytes)");
    auto stored = in.bytesAt(static_cast<std::size_t>(m.record.planeStart[i]), length);
    // The word is little-endian and counts bytes: 00 20 is 0x2000, or 8192 bytes, so 4096 words
    // are asked of TorvicizeExpand. An odd count would lose its last byte in that halving.
    std::uint16_t rlewLength = static_cast<std::uint16_t>(stored[0] | (stored[1] << 8));
    if (rlewLength % 2) throw kit::FormatError(fileName_, planeName + " states an odd length of " + std::to_string(rlewLength));
    std::vector<std::uint16_t> rlewForm;
    // The error is thrown again with the plane and map in front, which TorvicizeExpand is not
    // told.
    try {
      rlewForm = TorvicizeExpand(stored.subspan(2), rlewLength / 2, fileName_);
    } catch (const kit::FormatError& e) {
      throw kit::FormatError(fileName_, planeName + ": " + e.detail());
    }
    // An absent plane is marked by length 0 in the record, so one that is present but expands to
    // no words is refused.
    if (rlewForm.empty()) throw kit::FormatError(fileName_, planeName + " codes no plane");
    m.stored[i] = stored;
    m.rlewForm[i] = kit::BytesFromWords(rlewForm);
    // The planes present are gathered from the record itself, one bit each: planes 0 and 2 give 5.
    present = static_cast<std::uint16_t>(present | (1u << i));
  }
  // The planes decoded, and checked as the editor checks a map it reads.
  StoredPlanes forms;
  // These are views of m.rlewForm, which must stay unchanged until DecodeStoredMap returns.
  for (std::size_t i = 0; i < kPlaneCount; ++i) forms[i] = m.rlewForm[i];
  m.map = DecodeStoredMap(m.record, forms, present, header_.rlewTag, fileName_, slot);
  return m;
}

MapData GameMapsReader::ReadMap(int slot) const { return ReadStoredMap(slot).map; }

namespace {

// A record at `offset` of GAMEMAPS that a map could have: inside the file, of 1 to 32768
// cells, each present plane inside the file.
bool PlausibleMapRecord(const kit::ByteReader& maps, std::uint32_t offset) {
  if (!maps.has(offset, MapHeaderRecord::kSize)) return false;
  const MapHeaderRecord rec = MapHeaderRecord::Parse(maps, offset);
  if (!MapSizeAllowed(rec.width, rec.height)) return false;
  for (std::size_t i = 0; i < kPlaneCount; ++i) {
    const std::uint16_t length = rec.planeLength[i];
    if (length == 0) continue;
    if (length < 2 || rec.planeStart[i] < 0 || !maps.has(static_cast<std::size_t>(rec.planeStart[i]), length))
      return false;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> FindGameHeaderInExecutable(std::span<const std::uint8_t> executable,
                                                      std::span<const std::uint8_t> gameMaps, std::size_t from) {
  const kit::ByteReader exe(executable, {});
  const kit::ByteReader maps(gameMaps, {});
  // The size is tested first, because the subtraction would wrap for an executable shorter than a
  // header.
  if (executable.size() < GameHeader::kOffsetsSize || from > executable.size() - GameHeader::kOffsetsSize)
    return std::nullopt;
  // The offsets of a block at `at` are the words at at + 2, at + 6, ..., at + 398: one of four
  // chains of positions 4 apart. Each position is judged once; per chain the last position
  // holding an offset that points at no record, and the last pointing at one, tell whether the
  // 100 positions of a block are all empty or records with at least one record.
  constexpr std::size_t kFirst = 2, kLast = 2 + 4 * (kMapSlots - 1);
  constexpr std::int64_t kNever = -1;
  std::array<std::int64_t, 4> lastBad, lastRecord;
  lastBad.fill(kNever);
  lastRecord.fill(kNever);
  auto judge = [&](std::size_t q) {
    if (q + 4 > executable.size()) return;
    const std::uint32_t offset = exe.u32At(q);
    // Both marks of an empty slot are neutral: they neither rule a block out nor count as its
    // record.
    if (offset == 0 || offset == 0xFFFFFFFF) return;
    (PlausibleMapRecord(maps, offset) ? lastRecord : lastBad)[q % 4] = static_cast<std::int64_t>(q);
  };
  // Judges all but the last offset position of the first block; each pass below then adds one, so
  // the four chains stay filled up to at + kLast.
  for (std::size_t q = from; q < from + kLast; ++q) judge(q);
  for (std::size_t at = from; at + GameHeader::kOffsetsSize <= executable.size(); ++at) {
    judge(at + kLast);
    const std::size_t chain = (at + kFirst) % 4;
    const std::int64_t first = static_cast<std::int64_t>(at + kFirst);
    // Nothing beyond the block has been judged yet, so a position at or after `first` lies within
    // it. A bad offset at 50 rules out blocks at 0, 4, ... 48, and 52 is the next of that chain
    // that can match. A run of zeros never matches, as it holds no record.
    if (lastBad[chain] < first && lastRecord[chain] >= first) return at;
  }
  return std::nullopt;
}

// Applies the search's rule to a single place, reading its 100 offsets directly. The two tag bytes
// are not looked at, so a caller that cares about the tag must compare it itself.
bool HoldsGameHeaderAt(std::span<const std::uint8_t> executable, std::size_t at,
                       std::span<const std::uint8_t> gameMaps) {
  if (executable.size() < GameHeader::kOffsetsSize || at > executable.size() - GameHeader::kOffsetsSize) return false;
  const kit::ByteReader exe(executable, {});
  const kit::ByteReader maps(gameMaps, {});
  bool record = false;
  for (std::size_t slot = 0; slot < kMapSlots; ++slot) {
    // Slot 0 is read at at + 2, behind the tag, and slot 99 at at + 398, which ends exactly at the
    // block's 402 bytes.
    const std::uint32_t offset = exe.u32At(at + 2 + 4 * slot);
    if (offset == 0 || offset == 0xFFFFFFFF) continue;
    if (!PlausibleMapRecord(maps, offset)) return false;
    record = true;
  }
  // With every slot empty there is nothing to tell a header from blank data, so the answer is
  // false.
  return record;
}

}  // namespace qor5
