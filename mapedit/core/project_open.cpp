/*
 * Brings settings, tile counts and maps together when a project is opened. LoadProjectInfo merges
 * the settings file, the command line and a launch's hand-over, and several small functions judge
 * the grabbed tile counts without changing anything. OpenExistingProject then opens the maps,
 * settles the tile size, loads the current map, sends a launch icon home and fits the tile info.
 * That order matters: the icon can only move in a loaded map, and the fitting uses the counts that
 * SetTileSize fills in.
 */
#include "mapedit/core/project_open.h"

#include <algorithm>
#include <stdexcept>

#include "shared/dosname.h"
#include "shared/folder_lock.h"

namespace qor5 {

namespace {

bool AnyOf(const std::array<std::uint16_t, 3>& counts) {
  return std::any_of(counts.begin(), counts.end(), [](std::uint16_t n) { return n != 0; });
}

}  // namespace

// Sizes 1 to 3 select entries 0 to 2 of the grabber's counts. Size and counts change together
// here, and a refused size leaves all three as they were.
void ProjectSettings::SetTileSize(std::uint16_t tileSize) {
  if (tileSize < 1 || tileSize > 3) throw std::invalid_argument("tile size " + std::to_string(tileSize));
  info.tileSize = tileSize;
  tileCount = gfx.tiles[tileSize - 1u];
  maskedTileCount = gfx.maskedTiles[tileSize - 1u];
}

ProjectSettings LoadProjectInfo(std::string_view folder, const ProjectChoice& project, const CommandLine& cl,
                                const std::optional<HandOver>& launch) {
  ProjectSettings s;
  s.names = ProjectFileNames::For(folder, project.ext, project.letter);
  s.info = LoadProjectInfoFile(s.names.qorinfo);
  // A launch name on the command line replaces the stored one in the settings, so the next save
  // keeps it.
  if (!cl.launchName.empty()) s.info.SetLaunchName(cl.launchName);
  s.parms = cl.parms;
  s.gfx = LoadGfxInfo(s.names.gfxinfo);
  // SetTileSize would throw on 0; the counts then wait until a size is chosen or
  // OpenExistingProject takes it from the map header.
  if (s.info.tileSize != 0) s.SetTileSize(s.info.tileSize);
  // After a launch the hand-over's video mode wins over the stored one, and the stored parameters
  // replace those of the command line set above.
  if (launch) {
    s.afterLaunch = true;
    s.info.videoMode = launch->videoMode;
    s.parms = s.info.Parms();
  }
  return s;
}

void SaveProjectInfo(ProjectSettings& settings, std::uint16_t scrollX, std::uint16_t scrollY, MapFileSystem& files) {
  settings.info.scrollX = scrollX;
  settings.info.scrollY = scrollY;
  SaveProjectInfoFile(settings.names.qorinfo, settings.info, files);
}

std::optional<StartupMessage> CheckGrabbedTiles(const GfxInfo& gfx) {
  if (AnyOf(gfx.tiles)) return std::nullopt;
  // Reached only when no normal tiles exist; masked tiles alone, such as counts of 0, 12, 0, get
  // the second message instead of this one.
  if (!AnyOf(gfx.maskedTiles))
    return StartupMessage{
        "Uhh...you 'neglected' to\ngrab tiles to use. Running\nQOR5 is quite useless at\nthis point, I'm afraid.",
        "Duh!", "Get some tiles ... quick! Me hungry!"};
  return StartupMessage{
      "You may have grabbed some\nMASKED tiles, but I require\nNON-MASKED tiles as a\nminimum requirement!", "Geez...",
      "Please grab some normal tiles!"};
}

// Counts of 0, 250, 0 give size 2. Nothing is returned both for several sizes (64, 250, 0) and for
// none at all, so a caller that must tell these apart has to check the counts as well.
std::optional<std::uint16_t> OnlyTileSize(const GfxInfo& gfx) {
  std::optional<std::uint16_t> only;
  for (std::uint16_t size = 1; size <= 3; ++size) {
    if (gfx.tiles[size - 1u] == 0) continue;
    if (only) return std::nullopt;
    only = size;
  }
  return only;
}

std::array<std::string, 3> TileSizeChoices(const GfxInfo& gfx) {
  static constexpr const char* kLabels[3] = {"  8x8  ", " 16x16 ", " 32x32 "};
  std::array<std::string, 3> choices;
  for (std::size_t i = 0; i < 3; ++i) {
    choices[i] = kLabels[i];
    // The labels are all seven characters wide, so the counts line up: " 16x16 250 total tiles"
    // under "  8x8  <-Not available".
    choices[i] += gfx.tiles[i] != 0 ? std::to_string(gfx.tiles[i]) + " total tiles" : "<-Not available";
  }
  return choices;
}

bool TileSizeAvailable(const GfxInfo& gfx, std::uint16_t tileSize) {
  // The range test comes first because it guards the index; size 0 would wrap round.
  return tileSize >= 1 && tileSize <= 3 && gfx.tiles[tileSize - 1u] != 0;
}

bool AcceptTileInfoCount(int count) { return count >= 1 && count <= kMaxTileInfoPlanes; }

std::uint16_t IconRowsFor(int icons, bool infoPlane) {
  if (!infoPlane) return 4;
  if (icons <= 0) throw std::invalid_argument("the icon count must be positive");
  // Rounds up to whole rows of 18 icons: 18 icons need 1 row and 19 need 2.
  return static_cast<std::uint16_t>((icons + 17) / 18);
}

int CurrentMapSlot(const ProjectInfo& info, const EditorHeader& header) {
  // A stored slot that is out of range or no longer used falls back to the lowest used one. Slot 0
  // needs no case of its own, as the search starts there; -1 means that no map exists.
  if (info.mapSlot != 0 && info.mapSlot < kMapSlots && header.SlotUsed(info.mapSlot)) return info.mapSlot;
  for (int s = 0; s < kMapSlots; ++s)
    if (header.SlotUsed(s)) return s;
  return -1;
}

bool MoveLaunchIconHome(MapData& map, const EditorHeader& header, ProjectInfo& info) {
  if (!info.HasLaunchHome()) return false;
  // The copy keeps the cells for the work below, since the record is cleared before any check. A
  // move that is refused therefore also ends the launch, and the caller's save makes that last.
  const ProjectInfo launch = info;
  info.ClearLaunchHome();
  auto& infoPlane = map.planes[2];
  const std::size_t width = map.record.width, height = map.record.height;
  // The plane must have exactly one entry per cell, or the row * width + column indexes below
  // could run past its end.
  if (launch.launchIcon == 0 || !header.HasPlane(2) || infoPlane.size() != map.record.Cells()) return false;
  const std::size_t x = launch.LaunchHomeColumn(), y = launch.LaunchHomeRow();
  if (x >= width || y >= height) return false;
  const std::uint16_t icon = launch.launchIcon;
  if (launch.HasLaunchTarget()) {
    // The target cell gets back what it held and the home its icon, as long as the target still
    // holds the icon the launch put there; else the map was changed since and stays as it is.
    const std::size_t tx = launch.LaunchTargetColumn(), ty = launch.LaunchTargetRow();
    // In a map 64 wide, target column 10, row 3 is entry 202. All tests are done before the first
    // write, so a refusal changes no cell.
    if (tx >= width || ty >= height || infoPlane[ty * width + tx] != icon) return false;
    infoPlane[ty * width + tx] = launch.launchToValue;
  } else {
    // A launch recorded by an earlier version: the icon is taken from its first cell.
    auto first = std::find(infoPlane.begin(), infoPlane.end(), icon);
    // With no icon found nothing is cleared, but the home cell below still receives one.
    if (first != infoPlane.end()) *first = 0;
  }
  // Written last, so that the icon stays when home and target are the same cell.
  infoPlane[y * width + x] = icon;
  return true;
}

ScrollPosition ClampScroll(std::uint16_t x, std::uint16_t y, const MapHeaderRecord& map, int viewColumns,
                           int viewRows) {
  auto clamp = [](std::uint16_t v, int extent, int view) {
    // A map 100 wide seen through 20 columns scrolls to 80 at most, so 90 becomes 80 and 50 stays.
    // A map smaller than the view gives 0, and a negative view counts as 0.
    int last = std::max(0, extent - std::max(view, 0));
    return static_cast<std::uint16_t>(std::min<int>(v, last));
  };
  return {clamp(x, map.width, viewColumns), clamp(y, map.height, viewRows)};
}

std::vector<StartupMessage> FitTileInfoToTiles(MapProject& project, std::uint16_t tileCount,
                                               std::uint16_t maskedTileCount) {
  // Normal and masked tile info are fitted separately, so the list holds no, one or two messages.
  const TileInfoFit fit = project.FitTileInfo(tileCount, maskedTileCount);
  std::vector<StartupMessage> messages;
  if (fit.expanded)
    messages.push_back({"The new TILEINFO data has\nbeen expanded to accomodate\nthe newly grabbed tiles.", " OK ", ""});
  else if (fit.shrunk)
    messages.push_back({"The new TILEINFO data has\nbeen shrunk due to a reduced\namount of tiles.", " OK ", ""});
  if (fit.maskedExpanded)
    messages.push_back(
        {"The new TILEINFOM data has\nbeen expanded to accomodate\nthe newly grabbed masked tiles.", " OK ", ""});
  else if (fit.maskedShrunk)
    messages.push_back({"The new TILEINFOM data has\nbeen shrunk due to a reduced\namount of tiles.", " OK ", ""});
  return messages;
}

OpenedProject OpenExistingProject(MapProject& project, ProjectSettings& settings, bool cacheMaps) {
  project.Open(cacheMaps);
  // A size in the settings wins; the map header's is used, and checked, only when they have none.
  if (settings.info.tileSize == 0) {
    const std::uint16_t size = project.header.tileSize;
    if (size < 1 || size > 3)
      throw kit::FormatError(project.names().mapthead,
                             "the tile size " + std::to_string(size) + " is not 1 (8x8), 2 (16x16) or 3 (32x32)");
    settings.SetTileSize(size);
  }
  OpenedProject opened;
  // With -1 no map is loaded, and a recorded launch home stays in the settings for a later start.
  opened.slot = CurrentMapSlot(settings.info, project.header);
  if (opened.slot >= 0) project.LoadMap(opened.slot);
  // A launch that moved the launch icon left its home cell in the settings. It goes home on the
  // next start, with LAUNCH or without (the game may have ended without starting the editor
  // again), and both the map and the settings are saved at once: the map on disk then holds
  // the icon where the user put it, and no later start moves it again.
  if (opened.slot >= 0 && settings.info.HasLaunchHome()) {
    if (MoveLaunchIconHome(project.map, project.header, settings.info)) {
      opened.launchIconMoved = true;
      project.mapModified = true;
      project.SaveMap();
    }
    // Saved even when no icon moved, because the home has been cleared in memory either way. The
    // map goes first: if saving it throws, the settings on disk still record the launch.
    MapFileSystem files;
    SaveProjectInfoFile(settings.names.qorinfo, settings.info, files);
  }
  opened.messages = FitTileInfoToTiles(project, settings.tileCount, settings.maskedTileCount);
  return opened;
}

bool IsProjectFileName(std::string_view name, std::string_view ext) {
  const std::string suffix = "." + kit::dos::Upper(ext);
  // The length test keeps substr in range and also refuses a bare ".ABC"; "maphead.abc" matches
  // "ABC" because both sides are put in upper case.
  return name.size() > suffix.size() && kit::dos::Upper(name.substr(name.size() - suffix.size())) == suffix;
}

void ReadProjectWithoutLock(std::string_view folder, std::string_view ext,
                            const std::function<void(const std::string&)>& waiting, const std::function<void()>& read) {
  // The filter passes only names with this project's extension, so for "ABC" a QORINFO.TMP or
  // another project's files in the same folder are left out.
  kit::ReadWithoutLock(
      folder, [&](std::string_view name) { return IsProjectFileName(name, ext); }, "QOR5", waiting, read);
}

}  // namespace qor5
