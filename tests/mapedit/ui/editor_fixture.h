#pragma once
// Project folders for the editor's start-up tests, made with the kit's own writers: a graphics
// archive with 16x16 EGA tiles (the archive tests' builder) and its GFXINFOE, map files written
// by the map model, QORINFO from the settings record. Plus the screen places of the editor's
// dialogs on the 40 x 25 EGA screen, and the EGA decoding of a tile the tests compare drawn
// pixels with.

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapedit/core/mapfiles.h"
#include "mapedit/core/project_info.h"
#include "mapedit/core/records.h"
#include "mapedit/core/tile_install.h"
#include "mapedit/ui/xms_layer.h"
#include "shared/bytes.h"
#include "shared/files.h"
#include "tests/mapedit/core/project_fixture.h"
#include "tests/mapedit/ui/rig.h"

namespace qor5::test {

// A folder name as the kit's file layer takes it: ending in "/".
inline std::string FolderOf(const std::filesystem::path& dir) { return dir.string() + "/"; }

// The archive VN4 of the tests: `tiles` unmasked and `masked` masked 16x16 EGA tiles.
inline TileArchive WriteArchive(const std::filesystem::path& dir, std::size_t tiles = 40, std::size_t masked = 30,
                                const std::set<std::size_t>& empty = {}, const std::string& ext = "VN4",
                                char letter = 'E') {
  TileArchive a = MakeTileArchive(2, kEgaFamily, tiles, masked, empty);
  WriteTileArchive(a, FolderOf(dir), letter, ext);
  return a;
}

inline void WriteGfxInfo(const std::filesystem::path& dir, const GfxInfo& gfx, const std::string& ext = "VN4",
                         char letter = 'E') {
  kit::Bytes bytes;
  gfx.WriteInto(bytes);
  kit::WriteFile(FolderOf(dir) + "GFXINFO" + std::string(1, letter) + "." + ext, bytes);
}

// The value the generated map of `slot` holds in plane p at (x, y): tiles within the
// project's counts, different in every map.
inline std::uint16_t MapValue(int slot, int plane, int x, int y, int tiles, int masked) {
  x += slot;
  switch (plane) {
    case 0: return static_cast<std::uint16_t>((x * 7 + y * 3) % tiles);
    case 1: return static_cast<std::uint16_t>(masked > 1 && (x + y) % 5 == 0 ? 1 + (x * y) % (masked - 1) : 0);
    default: return 0;
  }
}

struct ExistingMap {
  int slot = 0;
  std::string name;
  std::uint16_t width = 0, height = 0;
};

// Map files of a project with all three planes (16x16 tiles unless told otherwise), the given
// maps filled with MapValue, `tileInfoTiles` entries per TILEINFO plane (two planes, entry i =
// i % 7 + 1) and one TILEINFOM plane.
inline void WriteMapFiles(const std::filesystem::path& dir, const std::vector<ExistingMap>& maps, int tiles, int masked,
                          int tileInfoTiles, const std::string& ext = "VN4", std::uint16_t tileSize = 2) {
  MapProject::Options options;
  options.folder = FolderOf(dir);
  MapProject p(ext, options);
  p.CreateNew(kBackgroundPlane | kForegroundPlane | kInfoPlane, tileSize, static_cast<std::uint16_t>(tileInfoTiles),
              static_cast<std::uint16_t>(masked), 2, 1);
  p.RenameTileInfoPlane(false, 0, "SOLID");
  p.RenameTileInfoPlane(false, 1, "SLOPE");
  p.RenameTileInfoPlane(true, 0, "MASK");
  for (auto& plane : p.tileInfo)
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i % 7 + 1);
  for (const ExistingMap& m : maps) {
    p.CreateMap(m.slot, m.name, m.width, m.height);
    for (int plane = 0; plane < 2; ++plane)
      for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
          p.map.planes[static_cast<std::size_t>(plane)][static_cast<std::size_t>(y * m.width + x)] =
              MapValue(m.slot, plane, x, y, tiles, masked);
    p.mapModified = true;
    p.SaveMap();
  }
  p.SaveGameHeader();
}

inline void WriteProjectInfo(const std::filesystem::path& dir, const ProjectInfo& info, const std::string& ext = "VN4") {
  kit::WriteFile(FolderOf(dir) + "QORINFO." + ext, info.Serialize());
}

inline ProjectInfo ReadProjectInfo(const std::filesystem::path& dir, const std::string& ext = "VN4") {
  kit::Bytes bytes = kit::ReadFile(FolderOf(dir) + "QORINFO." + ext);
  return ProjectInfo::Parse(kit::ByteReader(bytes, "QORINFO"));
}

inline EditorHeader ReadMapHeader(const std::filesystem::path& dir, const std::string& ext = "VN4") {
  kit::Bytes bytes = kit::ReadFile(FolderOf(dir) + "MAPTHEAD." + ext);
  return EditorHeader::Parse(kit::ByteReader(bytes, "MAPTHEAD"));
}

// The screen cell (as "X Y" of its centre pixel, for a script) of cell (col, row) of a
// dialog's text area `width` x `height` cells, centred on the EGA screen's centre cell 19, 11.
inline int DialogLeft(int width) { return 19 - width / 2 + 1; }
inline int DialogTop(int height) { return 11 - height / 2 + 1; }
inline std::string DialogAt(int width, int height, int col, int row) {
  return CellCentre(DialogLeft(width) + col, DialogTop(height) + row);
}

// The colour of pixel (x, y) of an EGA tile of `pixels` x `pixels` (16x16 unless told
// otherwise): planes blue, green, red, intensity one after the other, rows of pixels / 8
// bytes, the leftmost pixel in the high bit.
inline int EgaTilePixel(const kit::Bytes& tile, int x, int y, int pixels = 16) {
  const std::size_t row = static_cast<std::size_t>(pixels / 8), plane = row * static_cast<std::size_t>(pixels);
  const std::size_t at = static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x / 8);
  const int bit = 0x80 >> (x % 8);
  int colour = 0;
  for (std::size_t p = 0; p < 4; ++p)
    if (tile[p * plane + at] & bit) colour |= 1 << p;
  return colour;
}

// The colour a masked EGA tile (its mask plane first, a set bit keeping what is under it)
// gives over a pixel of colour `under`, as an EGA masked draw combines them in every bit
// plane: (under AND mask) OR image.
inline int EgaOverlayPixel(int under, const kit::Bytes& masked, int x, int y, int pixels = 16) {
  const std::size_t row = static_cast<std::size_t>(pixels / 8), plane = row * static_cast<std::size_t>(pixels);
  const std::size_t at = static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x / 8);
  const int bit = 0x80 >> (x % 8);
  const bool keep = (masked[at] & bit) != 0;
  int colour = 0;
  for (std::size_t p = 0; p < 4; ++p) {
    const bool image = (masked[plane + p * plane + at] & bit) != 0;
    if ((keep && ((under >> p) & 1)) || image) colour |= 1 << p;
  }
  return colour;
}

// What a launch leaves behind: the tile graphics and their offset table kept in extended
// memory, QORINFO recording them (with `sizeMatches` false, a size the tiles do not have)
// and the launch icon's home cell 7,5 (icon 3), and QORINFO.TMP.
struct KeptLaunch {
  XmsHandle block = 0, table = 0;
  std::vector<std::int32_t> offsets;
};
inline KeptLaunch PrepareLaunch(const std::filesystem::path& dir, Xms& xms, const test::TileArchive& archive,
                         bool sizeMatches = true) {
  InstallRequest request;
  request.folder = test::FolderOf(dir);
  request.ext = "VN4";
  request.fromMenu = true;
  request.gfx = archive.gfx;
  request.tileSize = 2;
  request.freeConventionalBytes = 1u << 20;
  InstalledGraphics installed;
  InstallHooks hooks;
  if (InstallGraphics(request, installed, xms, hooks).status != InstallStatus::Ok)
    throw std::runtime_error("the kept tiles could not be installed");
  KeptLaunch kept;
  kept.block = installed.Get(kEgaFamily).block;
  kept.offsets = installed.Get(kEgaFamily).offsets;
  kit::ByteWriter table;
  for (std::int32_t o : kept.offsets) table.appendU32(static_cast<std::uint32_t>(o));
  kit::Bytes bytes = table.take();
  kept.table = xms.Allocate(static_cast<std::uint32_t>(bytes.size()));
  xms.Store(kept.table, 0, bytes);
  xms.Preserve(kept.block);
  xms.Preserve(kept.table);

  ProjectInfo info;
  info.mapSlot = 0;
  info.videoMode = 1;
  info.tileSize = 2;
  info.graphicsHandle[kEgaFamily] = kept.block;
  info.graphicsBytes[kEgaFamily] = static_cast<std::int32_t>(installed.Get(kEgaFamily).blockBytes) + (sizeMatches ? 0 : 128);
  info.offsetTableHandle[kEgaFamily] = kept.table;
  info.launchIcon = 3;
  info.launchHomeX = 7;
  info.launchHomeY = 5;
  info.SetParms("-STORED");
  test::WriteProjectInfo(dir, info);
  kit::WriteFile(test::FolderOf(dir) + "QORINFO.TMP", HandOver{1, "VN4"}.Serialize());
  return kept;
}

}  // namespace qor5::test
