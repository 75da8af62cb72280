/*
 * Draws a project's maps as PNG pictures without an editor running. MapRenderer's constructor
 * opens the project, installs its EGA graphics into memory of this process and readies a cell
 * composer; Render then reads one map and streams it to a byte sink, one row of cells at a time.
 * RenderMapToFile and RenderAllMaps wrap this for one picture or a folder of them with an index.
 * Both pass each target through RequireReplaceable before writing it, so that a picture cannot
 * replace a file of the project. Requests that cannot be met are thrown as RenderRefused, and bad
 * target names as kit::FileError.
 */
#include "mapedit/core/maprender.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <filesystem>
#include <map>

#include "mapedit/core/cellcompose.h"
#include "mapedit/core/editstate.h"
#include "mapedit/core/game_release.h"
#include "mapedit/core/project_info.h"
#include "mapedit/core/project_open.h"
#include "mapedit/core/tile_install.h"
#include "mapedit/platform/display.h"
#include "mapedit/platform/png.h"
#include "shared/dosname.h"
#include "shared/folder_lock.h"
#include "shared/journal.h"
#include "shared/shown_name.h"

namespace qor5 {
namespace {

// Extended memory of this process alone, on the heap: the render's tiles and map cache, which
// need not outlive it nor be shared with an editor's.
class ProcessMemory : public ExtendedMemory {
 public:
  XmsHandle Allocate(std::uint32_t bytes) override {
    // Handles count up from 1 and are not reused after Free. A counter that has come round to 0
    // refuses further blocks instead of handing out a handle twice.
    if (next_ == 0) throw std::length_error("too many memory blocks");
    // Sizes round up to whole kilobytes, so 1025 bytes give a 2048-byte block and BlockSizeKB
    // divides without a remainder.
    blocks_[next_] = kit::Bytes((std::size_t{bytes} + 1023) / 1024 * 1024, 0);
    return next_++;
  }
  void Free(XmsHandle handle) override { blocks_.erase(handle); }
  // A fixed large figure, whatever is allocated: the heap is the real limit.
  std::uint32_t FreeKB() override { return std::numeric_limits<std::uint32_t>::max() / 2; }
  void Store(XmsHandle handle, std::uint32_t offset, std::span<const std::uint8_t> from) override {
    std::copy(from.begin(), from.end(), Block(handle, offset, from.size()).begin());
  }
  void Fetch(XmsHandle handle, std::uint32_t offset, std::span<std::uint8_t> to) override {
    const std::span<std::uint8_t> from = Block(handle, offset, to.size());
    std::copy(from.begin(), from.end(), to.begin());
  }
  void Copy(XmsHandle from, std::uint32_t fromOffset, XmsHandle to, std::uint32_t toOffset,
            std::uint32_t length) override {
    const std::span<std::uint8_t> source = Block(from, fromOffset, length);
    std::copy(source.begin(), source.end(), Block(to, toOffset, length).begin());
  }
  std::uint32_t BlockSizeKB(XmsHandle handle) override {
    auto it = blocks_.find(handle);
    // An unknown handle reports 0 here, while Store, Fetch and Copy throw for it through Block.
    return it == blocks_.end() ? 0 : static_cast<std::uint32_t>(it->second.size() / 1024);
  }

 private:
  // Finds the bytes of one move and is the bounds check for Store, Fetch and Copy. The offset is
  // tested first, so that the size minus the offset cannot wrap below zero.
  std::span<std::uint8_t> Block(XmsHandle handle, std::uint32_t offset, std::size_t length) {
    auto it = blocks_.find(handle);
    if (it == blocks_.end() || offset > it->second.size() || length > it->second.size() - offset)
      throw std::out_of_range("a move outside a memory block");
    return std::span<std::uint8_t>(it->second).subspan(offset, length);
  }

  std::map<XmsHandle, kit::Bytes> blocks_;
  XmsHandle next_ = 1;
};

// A message box's text as one console line.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::string line;
  // A space is kept only after a character that is not one, which drops leading spaces and folds
  // runs: "No\n  room" becomes "No room".
  for (char c : text)
    if (c != ' ' || (!line.empty() && line.back() != ' ')) line += c;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A map's name as the report and the index show it: no control characters (the index is a
// line of tab-separated fields).
std::string PlainText(std::string text) {
  // The cast matters where char is signed: letters above 127 would otherwise be negative and be
  // blanked as control characters.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

// Control characters go, but quotes inside the name stay as they are.
std::string Quoted(const std::string& name) { return "\"" + PlainText(name) + "\""; }

// "a.png: map 3 "Cave", 20 x 12 cells, 320 x 192 pixels"
std::string ReportLine(const std::string& file, const RenderedMap& m) {
  return kit::ShownName(file) + ": map " + std::to_string(m.slot) + " " + Quoted(m.name) + ", " +
         std::to_string(m.cellsWide) + " x " + std::to_string(m.cellsHigh) + " cells, " + std::to_string(m.width) +
         " x " + std::to_string(m.height) + " pixels\n";
}

// A file the render may replace: not a folder, not a link that leads out of its folder, and
// none of the project's files. Those are the names of the project's folder that end in its
// extension: the maps, settings and graphics the picture is drawn from and the game's own
// files beside them, which a picture put there would destroy; the game's executable (the one
// whose map header the project records, and the launch name); and the released game's own
// files that RELEASE\ keeps for --restore-game.
void RequireReplaceable(std::string_view file, std::string_view ext) {
  if (kit::FolderExists(file)) throw kit::FileError(kit::FileError::Kind::Io, std::string(file), "it is a folder");
  kit::RequireInsideItsFolder(file);
  const std::filesystem::path path = kit::dos::PathForWriting(file);
  // A bare file name has no parent path and means the current folder, which is where the project
  // lies for the callers here.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Name, extension and launch name are all compared in upper case, so another spelling of a
  // project file's name is still caught.
  const std::string name = kit::dos::Upper(kit::dos::ToName(path.filename()));
  const std::string project = kit::dos::Upper(ext);
  std::error_code ec;
  // The release folder is protected when this project's kept list exists; otherwise a folder of
  // that name is treated like any other.
  const std::optional<std::filesystem::path> kept =
      kit::FileExists(KeptListName(ext)) ? kit::dos::FindExisting(kReleaseFolder) : std::nullopt;
  // Compares the folders themselves and not their spelling, so a relative, absolute or linked path
  // to the same place is recognised. An error, such as a folder that does not exist yet, goes into
  // ec and counts as "not the same".
  if (kept && std::filesystem::equivalent(folder, *kept, ec))
    throw kit::FileError(kit::FileError::Kind::Io, std::string(file),
                         std::string("it lies in ") + kReleaseFolder + "\\, which keeps the released game's own files for qor5 "
                         "--restore-game " + project + ": name a file outside it, such as LEVEL.png");
  // Outside the project's folder a matching name does no harm, so the name checks below are
  // skipped and the project's records are not read.
  if (!std::filesystem::equivalent(folder, ".", ec)) return;
  const bool ownName = IsProjectFileName(name, ext);
  const std::optional<GameRecord> record = LoadGameRecord("", ext);
  const std::string launch = kit::dos::Upper(LoadProjectInfoFile(ProjectFileNames::For("", ext, 'E').qorinfo).LaunchName());
  if (ownName || (record && record->InExecutable() && kit::dos::Upper(record->executable) == name) ||
      (!launch.empty() && launch == name))
    throw kit::FileError(kit::FileError::Kind::Io, std::string(file),
                         "it is a file of the project " + project +
                             ", which the picture would replace: name a file of its own, such as LEVEL.png");
}

// An empty folder leaves the bare name, since adding a slash would turn it into a path from the
// root.
std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + std::string(name);
}

}  // namespace

// Takes exactly B, BF or BFI in either case; another order or subset, such as FB or F, gives no
// value. The result is the plane mask that Render expects.
std::optional<std::uint8_t> ParseRenderPlanes(std::string_view text) {
  const std::string upper = kit::dos::Upper(text);
  if (upper == "B") return kBackgroundPlane;
  if (upper == "BF") return kBackgroundPlane | kForegroundPlane;
  if (upper == "BFI") return kBackgroundPlane | kForegroundPlane | kInfoPlane;
  return std::nullopt;
}

std::string MapPictureName(int slot, std::string_view mapName) {
  // The slot leads the name, so pictures of different slots differ even when their maps share a
  // name, and the padding to two digits keeps them in slot order when sorted.
  std::string name = (slot < 10 ? "0" : "") + std::to_string(slot);
  std::string part;
  // Each run of other characters becomes one underscore, with none at either end: slot 3 named
  // "Cave Of #1!" gives "03-Cave_Of_1.png". A name with nothing usable leaves just "03.png".
  for (char c : mapName) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 128 && (std::isalnum(u) || c == '-'))
      part += c;
    else if (!part.empty() && part.back() != '_')
      part += '_';
  }
  while (!part.empty() && part.back() == '_') part.pop_back();
  if (!part.empty()) name += "-" + part;
  return name + ".png";
}

// Converts one row at a time into a reused buffer, so no indexed copy of the whole picture is
// needed. Finish must come after the last row.
void WritePicturePng(const PlanarPicture& picture, const kit::ByteSink& sink) {
  PngWriter png(picture.width, picture.height, kEgaColours, sink);
  kit::Bytes row(picture.width);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    picture.IndexedRow(y, row);
    png.WriteRow(row);
  }
  png.Finish();
}

// The order of the members matters because they are destroyed in reverse. The composer goes before
// the graphics whose tiles it was pointed at, and memory goes last because the project and the
// composer were set up on it.
struct MapRenderer::Parts {
  ProcessMemory memory;
  std::unique_ptr<MapProject> project;
  ProjectInfo info;
  TileNumbering tiles;
  InstalledGraphics graphics;
  std::unique_ptr<CellComposer> cells;
};

MapRenderer::MapRenderer(std::string_view folder, std::string_view ext) : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  const std::string shownExt(ext);
  MapProject::Options options;
  options.folder = std::string(folder);
  options.xms = &p.memory;
  p.project = std::make_unique<MapProject>(ext, options);
  MapProject& project = *p.project;
  // Tested before Open, so that a wrong extension or folder is answered with a plain refusal.
  if (!kit::FileExists(project.names().mapthead))
    throw RenderRefused("there is no project " + shownExt + " here: " + kit::ShownName(project.names().mapthead) +
                        " is missing");
  const ProjectFileNames names = ProjectFileNames::For(folder, ext, 'E');
  const ArchiveFileNames archive = ArchiveFileNames::For(folder, 'E', ext);
  for (const std::string* file : {&names.gfxinfo, &archive.graph, &archive.header, &archive.dictionary})
    if (!kit::FileExists(*file))
      throw RenderRefused("the project " + shownExt + " has no EGA graphics to draw its maps with: " +
                          kit::ShownName(*file) + " is missing");

  project.Open(true);
  p.info = LoadProjectInfoFile(names.qorinfo);
  const GfxInfo gfx = LoadGfxInfo(names.gfxinfo);
  // The tile size the editor works with: its settings', else the map files'.
  const int tileSize = p.info.tileSize != 0 ? p.info.tileSize : project.header.tileSize;
  // Must precede the next lines, which use the size minus 1 as an index into the per-size counts
  // of the graphics information.
  if (tileSize < 1 || tileSize > 3)
    throw kit::FormatError(project.names().mapthead,
                           "the tile size " + std::to_string(tileSize) + " is not 1 (8x8), 2 (16x16) or 3 (32x32)");
  const auto size = static_cast<std::size_t>(tileSize - 1);
  p.tiles = TileNumbering{gfx.tiles[size], gfx.maskedTiles[size], tileSize, project.header.iconRows};

  InstallRequest request;
  request.folder = std::string(folder);
  request.ext = std::string(ext);
  request.videoMode = 1;  // EGA 320 x 200: the E graphics
  request.fromMenu = true;  // no other letters tried, nothing ends the program
  request.gfx = gfx;
  request.tileSize = tileSize;
  request.freeConventionalBytes = std::numeric_limits<std::uint64_t>::max();
  InstallHooks quiet;
  // Fills p.graphics and puts tile data into p.memory, so it has to succeed before the composer is
  // given its tiles below.
  const InstallResult installed = InstallGraphics(request, p.graphics, p.memory, quiet);
  if (installed.status != InstallStatus::Ok)
    throw RenderRefused("the project " + shownExt + "'s EGA graphics cannot be installed: " +
                        OneLine(installed.message.text));

  p.cells = std::make_unique<CellComposer>(p.memory);
  p.cells->SetFamily(kEgaFamily);
  p.cells->SetTiles(&p.graphics.Get(kEgaFamily));
  const IconBounds bounds = IconBoundsOf(p.tiles);
  p.cells->SetIconBounds(bounds.lower, bounds.upper);
}

MapRenderer::~MapRenderer() = default;

const std::string& MapRenderer::ext() const { return parts_->project->ext(); }

// A slot outside the list throws std::out_of_range from at(); a negative one becomes a huge index
// and fails the same way.
const std::string& MapRenderer::MapName(int slot) const { return parts_->project->mapNames.at(static_cast<std::size_t>(slot)); }

// Lists used slots in ascending order, which RenderAllMaps keeps for its report and index. A
// listed map can still be refused by Render for its size.
std::vector<int> MapRenderer::Slots() const {
  std::vector<int> slots;
  for (int s = 0; s < kMapSlots; ++s)
    if (parts_->project->header.SlotUsed(s)) slots.push_back(s);
  return slots;
}

// Every refusal here comes before the PNG writer is made, so a refused map sends nothing to the
// sink. The planes argument chooses what is shown; which planes the map has is passed on
// separately.
RenderedMap MapRenderer::Render(int slot, std::uint8_t planes, const kit::ByteSink& sink) {
  Parts& p = *parts_;
  MapProject& project = *p.project;
  if (slot < 0 || slot >= kMapSlots)
    throw RenderRefused("there is no map slot " + std::to_string(slot) + " (slots are 0 to 99)");
  if (!project.header.SlotUsed(slot))
    throw RenderRefused("map slot " + std::to_string(slot) + " of the project " + ext() + " is empty");
  const MapData map = project.ReadMap(slot);
  const std::uint32_t pixels = TilePixels(p.tiles.tileSize);
  // Pixel sides are computed in 64 bits and cast down further on, after the limit check. Example:
  // 20 x 12 cells of 16 pixels make 320 x 192.
  RenderedMap m{slot, MapName(slot), map.record.width, map.record.height,
                std::uint64_t{map.record.width} * pixels, std::uint64_t{map.record.height} * pixels};
  if (m.width == 0 || m.height == 0)
    throw RenderRefused("map " + std::to_string(slot) + " " + Quoted(m.name) + " has no cells to draw");
  if (m.width > kLargestPictureSide || m.height > kLargestPictureSide)
    throw RenderRefused("map " + std::to_string(slot) + " " + Quoted(m.name) + " would be a picture of " +
                        std::to_string(m.width) + " x " + std::to_string(m.height) + " pixels; a side of " +
                        std::to_string(kLargestPictureSide) + " pixels is the most a picture may have");

  // The cells as the map view decides them with these planes shown.
  CellViewState state;
  state.tiles = p.tiles;
  // Bit n of the mask shows plane n, so BF, with bits 0 and 1 set, leaves the info plane hidden.
  for (int plane = 0; plane < kPlaneCount; ++plane)
    state.planes.visible[static_cast<std::size_t>(plane)] = (planes >> plane) & 1;
  state.mapPlanes = MapPlaneMask(map);
  state.backgroundColour = p.info.backgroundColour;
  const int tileSize = p.tiles.tileSize;

  PngWriter png(static_cast<std::uint32_t>(m.width), static_cast<std::uint32_t>(m.height), kEgaColours, sink);
  // Holds a single row of cells, so memory use grows with the map's width and not with its height.
  PlanarPicture strip = StartPicture(m.cellsWide, pixels);
  kit::Bytes row(static_cast<std::size_t>(m.width));
  for (std::uint32_t r = 0; r < m.cellsHigh; ++r) {
    // The strip is reused, and without this reset AppendCellRow would add below the previous cells
    // while the loop further down went on writing the first rows again.
    strip.rows.clear();
    strip.height = 0;
    AppendCellRow(strip, pixels, [&](std::uint32_t column, std::uint32_t) -> std::span<const std::uint8_t> {
      p.cells->Compose(DecideCell(ValuesAt(map, static_cast<int>(column), static_cast<int>(r)), state), tileSize);
      return p.cells->Image(tileSize);
    });
    // A strip yields one PNG row per pixel of tile height. With 12 cell rows of 16 pixels that
    // makes 192, the height announced to the writer.
    for (std::uint32_t y = 0; y < pixels; ++y) {
      strip.IndexedRow(y, row);
      png.WriteRow(row);
    }
  }
  png.Finish();
  return m;
}

std::string RenderMapToFile(std::string_view ext, int slot, std::string_view file, std::uint8_t planes) {
  // Checked before the project is opened, so a bad target fails without the work of loading the
  // graphics.
  RequireReplaceable(file, ext);
  MapRenderer renderer("", ext);
  RenderedMap rendered;
  // The map's details come out through the captured variable, because the callback's own job is to
  // feed the sink.
  kit::WriteFileFrom(file, [&](const kit::ByteSink& sink) { rendered = renderer.Render(slot, planes, sink); });
  return ReportLine(std::string(file), rendered);
}

std::string RenderAllMaps(std::string_view ext, std::string_view folder, std::uint8_t planes,
                          const std::function<void(const std::string&)>& waiting) {
  // The project is opened and its slots listed before any folder is made, so these failures leave
  // nothing to undo.
  MapRenderer renderer("", ext);
  const std::vector<int> slots = renderer.Slots();
  if (slots.empty()) throw RenderRefused("the project " + renderer.ext() + " has no maps");
  if (kit::FileExists(folder))
    throw kit::FileError(kit::FileError::Kind::Io, std::string(folder), "it is a file, not a folder");
  // The folders made for this run (the deepest first) go again when the run fails, so that
  // nothing is left.
  std::vector<std::filesystem::path> made;
  std::error_code ec;
  // Has to run before CreateFolder, while the missing folders can still be told from the existing
  // ones. For "out/maps" with neither present it records "out/maps", then "out".
  for (std::filesystem::path p = kit::dos::PathForWriting(folder); !p.empty() && !std::filesystem::exists(p, ec);
       p = p.parent_path())
    made.push_back(p);
  kit::CreateFolder(folder);
  try {
    std::string report;
    {
      // Declared before the file set and so destroyed after it, which keeps the folder claimed for
      // the set's whole life, the commit included.
      kit::FolderClaim claim({std::string(folder)}, "QOR5", waiting);
      kit::FileSet files(folder);
      std::string index = "slot\tname\tcells\tpixels\tfile\n";
      for (int slot : slots) {
        const std::string name = MapPictureName(slot, renderer.MapName(slot));
        const std::string file = InFolder(folder, name);
        // Checked for each picture, since the folder may be the project's own or may already hold
        // a link of that name.
        RequireReplaceable(file, ext);
        RenderedMap m;
        files.AddFrom(file, [&](const kit::ByteSink& sink) { m = renderer.Render(slot, planes, sink); });
        report += ReportLine(file, m);
        // The index gives the bare file name, while the report shows it with its folder.
        index += std::to_string(slot) + "\t" + PlainText(m.name) + "\t" + std::to_string(m.cellsWide) + "x" +
                 std::to_string(m.cellsHigh) + "\t" + std::to_string(m.width) + "x" + std::to_string(m.height) + "\t" +
                 name + "\n";
      }
      const std::string indexFile = InFolder(folder, "index.txt");
      RequireReplaceable(indexFile, ext);
      files.Add(indexFile, index);
      report += kit::ShownName(indexFile) + ": " + std::to_string(slots.size()) + (slots.size() == 1 ? " map\n" : " maps\n");
      // Reached after every picture and the index have been added; a failure at any earlier map
      // skips it.
      files.Commit();
    }
    return report;
  } catch (...) {
    // Claim and file set are already gone here. Deepest first lets each parent be empty when its
    // turn comes; a folder that still holds something is not removed, and the error goes into ec
    // so that the original exception is the one passed on.
    for (const std::filesystem::path& p : made) std::filesystem::remove(p, ec);
    throw;
  }
}

}  // namespace qor5
