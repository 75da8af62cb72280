/*
 * Carries out commands on stored maps by reading them from the files, changing the copies and
 * handing them to MapProject::SaveMaps. SaveMaps takes names, TILEINFOM planes and counts from the
 * project itself, so these are changed in memory before the call and put back when it throws,
 * except where the disk turns out to hold the change already. The current map in memory is brought
 * into line only once the outcome of the save is known.
 */
#include "mapedit/core/mapcommands.h"

#include <exception>
#include <utility>
#include <vector>

#include "shared/files.h"

namespace qor5 {

namespace {

constexpr int kForegroundIndex = 1;

// Whether MAPTHEAD on disk already holds an icon-row change (after a save that failed late).
bool IconRowsOnDisk(const MapProject& project, const IconRowChange& change) {
  try {
    auto file = kit::ReadFileIfExists(project.names().mapthead);
    if (!file) return false;
    EditorHeader disk = EditorHeader::Parse(kit::ByteReader(*file, project.names().mapthead));
    // Both values have to match; a header that is missing or can't be read counts as not holding
    // the change, which makes ChangeIconRows roll back.
    return disk.iconRows == change.iconRows && disk.tileInfoM.tiles == change.maskedTiles;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void RenameMap(MapProject& project, int slot, std::string_view name) {
  if (name.empty()) return;
  SlotMap renamed{slot, project.ReadMap(slot)};
  renamed.data.record.SetName(name);
  // Read back from the record because SetName may have shortened the name; the table has to hold
  // what the record holds.
  const std::string newName = renamed.data.record.Name();
  std::string& entry = project.mapNames[static_cast<std::size_t>(slot)];
  const std::string oldName = entry;
  // Set before the save, since the record is written under the name in this table and not under
  // the one in `renamed`.
  entry = newName;
  try {
    project.SaveMaps(std::span(&renamed, 1), "Saving Map, '" + newName + "'.");
  } catch (...) {
    entry = oldName;
    throw;
  }
  if (slot == project.currentSlot) project.map.record.SetName(newName);
  project.headerChanged = true;
}

Checked<IconRowChange> ChangeIconRows(MapProject& project, std::int32_t typed) {
  Checked<IconRowChange> plan = PlanIconRowChange(typed, project.header.iconRows, project.maskedTileCount);
  if (!plan || plan->amount == 0) return plan;
  const IconRowChange change = *plan;
  const bool foreground = project.header.HasPlane(kForegroundIndex);
  const bool current = project.currentSlot >= 0;

  // Every map as the files hold it, and the current one as it is in memory.
  std::vector<SlotMap> maps;
  std::vector<MapForeground> ranges;
  for (int s = 0; s < kMapSlots; ++s) {
    if (!project.header.SlotUsed(s)) continue;
    maps.push_back(SlotMap{s, project.ReadMap(s)});
    if (foreground)
      ranges.push_back({s, project.mapNames[static_cast<std::size_t>(s)],
                        MeasureForeground(maps.back().data.planes[kForegroundIndex])});
  }
  // The current map is measured a second time as it is in memory, because unsaved edits can hold
  // foreground values that the file's copy lacks.
  if (foreground && current)
    ranges.push_back({project.currentSlot, project.mapNames[static_cast<std::size_t>(project.currentSlot)],
                      MeasureForeground(project.map.planes[kForegroundIndex])});
  if (auto refusal = CheckForegroundShift(ranges, change.amount)) return Refusal{*refusal};

  if (foreground)
    for (SlotMap& m : maps) ShiftForeground(m.data.planes[kForegroundIndex], change.amount);
  std::vector<kit::Bytes> tileInfoM;
  for (kit::Bytes plane : project.tileInfoM) {
    // Works on a copy brought to the full masked tile count, so the shift sees an entry for each
    // masked tile.
    plane.resize(project.maskedTileCount, 0);
    tileInfoM.push_back(ShiftTileInfoM(plane, project.header.iconRows, change.amount));
  }

  const std::uint16_t oldRows = project.header.iconRows, oldMasked = project.maskedTileCount;
  // After the swap the local vector holds the old planes, ready to be swapped back if the save
  // fails.
  std::swap(project.tileInfoM, tileInfoM);
  project.header.iconRows = change.iconRows;
  project.maskedTileCount = change.maskedTiles;
  // The map in memory follows the files; unsaved edits in it stay unsaved.
  auto shiftCurrent = [&] {
    if (foreground && current) ShiftForeground(project.map.planes[kForegroundIndex], change.amount);
  };
  try {
    project.SaveMaps(maps, "Saving every map...");
  } catch (...) {
    // SaveMaps can throw after its files were committed. Rolling back then would leave memory one
    // shift behind the disk, so the change is kept and the current map follows it.
    if (IconRowsOnDisk(project, change)) {
      shiftCurrent();
    } else {
      std::swap(project.tileInfoM, tileInfoM);
      project.header.iconRows = oldRows;
      project.maskedTileCount = oldMasked;
    }
    throw;
  }
  shiftCurrent();
  return change;
}

std::unique_ptr<MapProject> OpenImportSource(const MapProject& project, const std::string& folder) {
  MapProject::Options options;
  options.folder = folder;
  // These options name no extended memory, so the source project reads its maps straight from the
  // file.
  auto source = std::make_unique<MapProject>(project.ext(), options);
  if (!kit::FileExists(source->names().mapthead)) return nullptr;
  source->Open(false);
  return source;
}

std::optional<std::string> CheckImportSource(const MapProject& project, const MapProject& source) {
  // Uses the counts in memory, because FitTileInfo changes those while the header's directory
  // keeps the old ones until the next save.
  const ProjectShape self{project.header.planeFlags, project.header.tileSize, project.tileCount,
                          project.maskedTileCount};
  return CheckImportCompatible(ProjectShape::Of(source.header), self);
}

void ImportMap(MapProject& project, const MapProject& source, int from, int to) {
  if (auto refusal = CheckImportSource(project, source)) throw std::invalid_argument(*refusal);
  SlotMap imported{to, source.ReadMap(from)};
  std::string& entry = project.mapNames[static_cast<std::size_t>(to)];
  const std::string oldName = entry;
  entry = imported.data.record.Name();
  try {
    project.SaveMaps(std::span(&imported, 1), "Saving Map, '" + entry + "'.");
  } catch (...) {
    entry = oldName;
    throw;
  }
  project.headerChanged = true;
  if (to == project.currentSlot) {
    // Reads the map back from the files just written, which replaces the current map together with
    // its unsaved edits. LoadMap leaves the modified flag alone, so it is cleared here.
    project.LoadMap(to);
    project.mapModified = false;
  }
}

}  // namespace qor5
