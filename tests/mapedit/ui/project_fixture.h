#pragma once
// Runs of the real qor5 program on generated project folders, for the editor's scripted
// tests: projects of any tile size, tile counts, planes and icon rows with maps whose cells a
// test chooses (written by the kit's own archive builder and map model), a test base that
// runs a script in the folder and reads back its screen texts, screenshots and the saved
// maps (through `qor5 --dump-map`), and the EGA pixels a drawn cell must show.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mapedit/core/project_info.h"
#include "mapedit/core/records.h"
#include "mapedit/platform/png.h"
#include "tests/mapedit/ui/editor_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5::test {

// What a generated project holds.
struct ProjectSpec {
  std::string ext = "VN4";
  // The graphics letters whose archives are written (the tiles of each family in its own
  // display format, made from the same seed).
  std::string letters = "E";
  int tileSize = 2;  // 1 8x8, 2 16x16, 3 32x32
  int tiles = 40, masked = 30;
  std::set<std::size_t> emptyTiles;  // tiles (masked ones numbered after the unmasked) without a chunk
  std::uint16_t planeFlags = kBackgroundPlane | kForegroundPlane | kInfoPlane;
  int iconRows = 4;
  // TILEINFO planes named SOLID, SLOPE, ... with entry i = i % 7 + 1; TILEINFOM planes named
  // MASK, HURT, ... with entry i = i % 5 + 1.
  int tileInfoPlanes = 2, tileInfoMPlanes = 1;
  std::vector<ExistingMap> maps = {{0, "Map", 20, 12}};
  // The value of every cell; empty: MapValue (background and foreground, info 0).
  std::function<std::uint16_t(int slot, int plane, int x, int y)> value;
  // QORINFO to write; else, with a current slot, one naming that map (EGA mode); else none
  // (the project starts with the defaults, on its lowest map).
  std::optional<ProjectInfo> info;
  int currentSlot = -1;
};

// Writes the archives with their GFXINFO files, the map files and QORINFO when given; returns
// the first letter's archive with the tiles' bytes.
TileArchive WriteProject(const std::filesystem::path& dir, const ProjectSpec& spec);

// A map as `qor5 --dump-map` prints it.
struct DumpedMap {
  std::string name;
  int width = 0, height = 0, planeFlags = 0;
  std::array<std::vector<std::uint16_t>, 3> planes;  // empty for a plane the project lacks
  std::uint16_t At(int plane, int x, int y) const {
    return planes[static_cast<std::size_t>(plane)][static_cast<std::size_t>(y * width + x)];
  }
};
// Parses the dump's text; a malformed dump fails the test and gives an empty map.
DumpedMap ParseMapDump(const std::string& text);

// The part of a status bar row a test compares before the mouse read-out: from column 2 (after
// the first tile) up to and including "X=" or "Y=".
std::string UpToReadout(const std::string& row);

// The pixels of a drawn cell at (screenX, screenY) that differ from what the archive's tiles
// give: background tile `background` (or the plain colour `-1 - background` when negative),
// masked tile numbers `foreground` and `info` over it (-1 none; numbered from 0 among the
// masked tiles).
int WrongCellPixels(const RgbImage& shot, const TileArchive& archive, int screenX, int screenY, int background,
                    int foreground = -1, int info = -1);

// A test in a fresh folder that runs qor5 there with scripts.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Writes the script and runs `qor5 --script RUN.TXT --shots OUT` with the arguments.
  kit::test::RunResult Run(const std::string& script, std::vector<std::string> args = {});
  static kit::test::RunResult RunIn(const std::filesystem::path& folder, const std::string& script,
                                    std::vector<std::string> args = {});
  // A screen text the script wrote: its rows (trailing blanks dropped), or all of it.
  std::vector<std::string> Rows(const std::string& name);
  std::string Screen(const std::string& name);
  // A screenshot the script wrote.
  RgbImage Shot(const std::string& name);
  // A saved map, through qor5 --dump-map.
  DumpedMap Dump(int slot, const std::string& ext = "VN4");
  // Empties the folder, for the next case of a table.
  void ClearFolder();

  kit::test::TempDir dir;
};

}  // namespace qor5::test
