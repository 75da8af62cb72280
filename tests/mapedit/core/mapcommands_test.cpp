/*
 * Runs the rename, icon row and import commands on small projects in a temporary folder and
 * compares three views of the result: the project in memory, the maps a second project reads from
 * disk, and the raw bytes of MAPTHEAD and MAPTEMP. The point throughout is which side a command
 * may change. Commands write to the files at once, while unsaved edits of the current map stay in
 * memory until SaveMap, and a refused command changes neither.
 */
#include "mapedit/core/mapcommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/mapedit/core/fixtures.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using test::MakeProject;
using test::Paint;

class MapCommandsTest : public ::testing::Test {
 protected:
  kit::test::TempDir dir;
  // Declared after dir because it uses dir's path, and destroyed before it, so the working
  // directory is restored before the folder goes away.
  kit::test::ScopedChdir cd{dir.path()};

  // Reads through a project of its own, so nothing that the tested project holds in memory can
  // show up. Unused slots get no entry, so the size of the result is the number of maps.
  static std::map<int, MapData> MapsOnDisk(const std::string& folder = {}) {
    MapProject p("VN4", {.folder = folder, .xms = nullptr, .hooks = nullptr, .files = nullptr});
    p.Open(false);
    std::map<int, MapData> maps;
    for (int s = 0; s < kMapSlots; ++s)
      if (p.header.SlotUsed(s)) maps[s] = p.ReadMap(s);
    return maps;
  }
  static std::pair<kit::Bytes, kit::Bytes> MapFiles() {
    return {kit::ReadFile("MAPTHEAD.VN4"), kit::ReadFile("MAPTEMP.VN4")};
  }
};

// Foreground values of every map from `lowest` on, a few zeros between them.
void ForegroundFrom(MapData& m, std::uint16_t lowest) {
  // With `lowest` 30 the first cells become 0, 31, 32, 33, 0, 30, and the nonzero values stay
  // within 30 to 34.
  auto& fg = m.planes[1];
  for (std::size_t c = 0; c < fg.size(); ++c) fg[c] = c % 4 == 0 ? 0 : static_cast<std::uint16_t>(lowest + c % 5);
}

TEST_F(MapCommandsTest, RenameWritesTheNameAtOnceButNotTheCurrentMapsUnsavedEdits) {
  MapProject p("VN4");
  MakeProject(p, {2, 5});
  p.LoadMap(5);
  const MapData saved = p.map;
  p.map.planes[0][1] = 0x6666;
  p.mapModified = true;
  // Cleared so that the check below proves that renaming sets it.
  p.headerChanged = false;

  RenameMap(p, 2, "Second level name");  // cut to 15 characters
  RenameMap(p, 5, "Current");
  RenameMap(p, 5, "");  // nothing
  EXPECT_EQ(p.mapNames[2], "Second level na");
  EXPECT_EQ(p.mapNames[5], "Current");
  EXPECT_EQ(p.map.record.Name(), "Current");
  EXPECT_EQ(p.map.planes[0][1], 0x6666) << "the edit stays in memory";
  EXPECT_TRUE(p.mapModified);
  EXPECT_TRUE(p.headerChanged);
  auto disk = MapsOnDisk();
  EXPECT_EQ(disk[2].record.Name(), "Second level na");
  EXPECT_EQ(disk[5].record.Name(), "Current");
  EXPECT_EQ(disk[5].planes, saved.planes) << "the files hold the map as it was saved";
  p.SaveMap();
  EXPECT_EQ(MapsOnDisk()[5].planes[0][1], 0x6666) << "the next save writes the edit under the new name";
  EXPECT_EQ(MapsOnDisk()[5].record.Name(), "Current");
}

// The count typed is in icons, but whole rows of 18 are added or removed: 5 becomes 18 and -5
// becomes -18. The masked tiles after the icons move by the same amount, so foreground values must
// follow in the files and in memory.
TEST_F(MapCommandsTest, IconRowsMoveTileInfoMAndEveryForegroundValueInOneSave) {
  MapProject p("VN4");
  // 12 masked tiles, 4 icon rows: 72 icons would be more than there are masked tiles, so
  // the project gets more masked tiles first.
  MakeProject(p, {1, 3, 6});
  p.FitTileInfo(40, 100);
  // Distinct values 1 to 100, so that each entry can be recognised after it moves.
  for (std::size_t i = 0; i < 100; ++i) p.tileInfoM[0][i] = static_cast<std::uint8_t>(i + 1);
  for (int s : {1, 3, 6}) {
    p.LoadMap(s);
    ForegroundFrom(p.map, static_cast<std::uint16_t>(20 + s));
    p.mapModified = true;
    p.SaveMap();
  }
  p.LoadMap(3);
  p.map.planes[1][1] = 50;  // unsaved
  p.mapModified = true;
  const auto before = MapsOnDisk();
  const std::vector<std::uint16_t> currentBefore = p.map.planes[1];

  Checked<IconRowChange> added = ChangeIconRows(p, 5);
  ASSERT_TRUE(added.ok()) << added.refusal();
  EXPECT_EQ(added->amount, 18);
  EXPECT_EQ(p.header.iconRows, 5);
  EXPECT_EQ(p.maskedTileCount, 118);
  ASSERT_EQ(p.tileInfoM[0].size(), 118u);
  for (std::size_t i = 0; i < 72; ++i) EXPECT_EQ(p.tileInfoM[0][i], i + 1) << "the old icons stay";
  for (std::size_t i = 72; i < 90; ++i) EXPECT_EQ(p.tileInfoM[0][i], 0) << "the new icons";
  // Entry 90 was entry 72 and held 73, which is 90 - 17.
  for (std::size_t i = 90; i < 118; ++i) EXPECT_EQ(p.tileInfoM[0][i], i - 17) << "the other masked tiles move";

  // Zero is an empty cell and stays zero. Shifting it would fill the map with tiles.
  auto shifted = [](std::vector<std::uint16_t> fg, int amount) {
    for (auto& v : fg)
      if (v) v = static_cast<std::uint16_t>(v + amount);
    return fg;
  };
  auto after = MapsOnDisk();
  for (int s : {1, 3, 6}) {
    EXPECT_EQ(after[s].planes[1], shifted(before.at(s).planes[1], 18)) << s;
    EXPECT_EQ(after[s].planes[0], before.at(s).planes[0]) << s;
  }
  EXPECT_EQ(p.map.planes[1], shifted(currentBefore, 18)) << "the unsaved edits follow in memory";
  EXPECT_TRUE(p.mapModified);
  {
    MapProject q("VN4");
    q.Open(false);
    EXPECT_EQ(q.header.iconRows, 5);
    EXPECT_EQ(q.maskedTileCount, 118);
    EXPECT_EQ(q.tileInfoM[0], p.tileInfoM[0]);
  }

  // Removing 5 icons removes a row of 18 again.
  Checked<IconRowChange> removed = ChangeIconRows(p, -5);
  ASSERT_TRUE(removed.ok()) << removed.refusal();
  EXPECT_EQ(removed->amount, -18);
  EXPECT_EQ(p.header.iconRows, 4);
  EXPECT_EQ(p.maskedTileCount, 100);
  auto back = MapsOnDisk();
  for (int s : {1, 3, 6}) EXPECT_EQ(back[s].planes, before.at(s).planes) << s;
  EXPECT_EQ(p.map.planes[1], currentBefore);
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(p.tileInfoM[0][i], i + 1) << "the entries as they were: " << i;
}

// -5 takes away 18, and the unsaved 5 of map 1 would drop below 1, while map 4's lowest value 30
// would still be 12. -72 would remove all 4 rows. 999 icons are 56 rows, and 60 is over the limit
// of 50.
TEST_F(MapCommandsTest, RefusedIconRowChangesLeaveTheFilesAsTheyWere) {
  MapProject p("VN4");
  MakeProject(p, {1, 4});
  p.FitTileInfo(40, 100);
  p.LoadMap(4);
  ForegroundFrom(p.map, 30);
  p.mapModified = true;
  p.SaveMap();
  p.LoadMap(1);
  ForegroundFrom(p.map, 30);
  p.map.planes[1][1] = 5;  // an unsaved value that cannot lose 18
  p.mapModified = true;
  const auto files = MapFiles();
  struct Case {
    std::int32_t typed;
    const char* refusal;
  } cases[] = {
      {-5, "Map 1 (Map 1)\nhas foreground tiles that\nwould go below 1!"},
      {-72, "Can't do that: at least one\nrow of icons must stay!"},
      {999, "Can't do that: there can be\nat most 50 rows of icons!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Checked<IconRowChange> r = ChangeIconRows(p, c.typed);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.refusal(), c.refusal);
    EXPECT_EQ(MapFiles(), files);
    EXPECT_EQ(p.header.iconRows, 4);
    EXPECT_EQ(p.maskedTileCount, 100);
    EXPECT_EQ(p.map.planes[1][1], 5);
  }
  EXPECT_TRUE(ChangeIconRows(p, 0).ok());
  EXPECT_EQ(MapFiles(), files) << "0 icons change nothing";
}

TEST_F(MapCommandsTest, AFailedIconRowSaveLeavesTheProjectInMemoryAsOnDisk) {
  {
    MapProject p("VN4");
    MakeProject(p, {1, 4});
    // Saved with 100 masked tiles, so that the projects opened in the rounds below start from that
    // count.
    p.FitTileInfo(40, 100);
    p.mapModified = true;
    p.SaveMap();
  }
  for (int failAt = 1; failAt <= 8; ++failAt) {
    SCOPED_TRACE(failAt);
    const auto files = MapFiles();
    test::FailingFileSystem failing(failAt);
    MapProject p("VN4", {.folder = {}, .xms = nullptr, .hooks = nullptr, .files = &failing});
    p.Open(false);
    p.LoadMap(4);
    // A round may fail or run to its end. Both outcomes are held to the same rule: memory must
    // match what a fresh project reads.
    try {
      ChangeIconRows(p, 18);
    } catch (const test::SimulatedCrash&) {
    }
    MapProject disk("VN4");
    disk.Open(false);
    EXPECT_EQ(p.header.iconRows, disk.header.iconRows);
    EXPECT_EQ(p.maskedTileCount, disk.maskedTileCount);
    EXPECT_EQ(p.tileInfoM, disk.tileInfoM);
    // Back to the files of before for the next round.
    kit::WriteFile("MAPTHEAD.VN4", files.first);
    kit::WriteFile("MAPTEMP.VN4", files.second);
  }
}

TEST_F(MapCommandsTest, ImportWritesAnotherProjectsMapIntoTheSameSlot) {
  fs::create_directory("OTHER");
  {
    MapProject other("VN4", {.folder = "OTHER/", .xms = nullptr, .hooks = nullptr, .files = nullptr});
    MakeProject(other, {2, 4});
    other.LoadMap(4);
    // Makes the other project's map 4 differ from the map 4 here, so that equal planes after the
    // import prove it was copied.
    Paint(other.map, 444);
    other.mapModified = true;
    other.SaveMap();
  }
  MapProject p("VN4");
  MakeProject(p, {0, 4});
  p.LoadMap(0);
  p.map.planes[0][0] = 0x5151;
  p.mapModified = true;
  p.headerChanged = false;

  EXPECT_EQ(OpenImportSource(p, "NOWHERE/"), nullptr);
  auto source = OpenImportSource(p, "OTHER/");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(CheckImportSource(p, *source), std::nullopt);
  // The source slot comes first, then the slot to write, as the import from 2 into 0 further down
  // shows.
  ImportMap(p, *source, 4, 4);
  ImportMap(p, *source, 2, 2);
  EXPECT_TRUE(p.headerChanged);
  EXPECT_EQ(p.mapNames[2], "Map 2");
  EXPECT_EQ(p.map.planes[0][0], 0x5151) << "the map being edited is not touched";
  EXPECT_TRUE(p.mapModified);
  auto here = MapsOnDisk();
  auto there = MapsOnDisk("OTHER/");
  ASSERT_EQ(here.size(), 3u);
  EXPECT_EQ(here[4].planes, there[4].planes);
  EXPECT_EQ(here[2].planes, there[2].planes);
  EXPECT_EQ(here[2].record.width, there[2].record.width);

  // Imported into the current slot, the map becomes the current one.
  ImportMap(p, *source, 2, 0);
  EXPECT_EQ(p.map.planes, there[2].planes);
  EXPECT_FALSE(p.mapModified);

  // A project whose tiles are counted otherwise is refused, and nothing is written.
  {
    MapProject other("VN4", {.folder = "OTHER/", .xms = nullptr, .hooks = nullptr, .files = nullptr});
    other.Open(false);
    other.FitTileInfo(41, 12);
    other.LoadMap(2);
    other.mapModified = true;
    other.SaveMap();
  }
  // Opened again because the other project's files have changed since the first source was opened.
  source = OpenImportSource(p, "OTHER/");
  const auto files = MapFiles();
  EXPECT_NE(CheckImportSource(p, *source), std::nullopt);
  // ImportMap makes the check itself too, so a caller that skips CheckImportSource still can't
  // write a map with foreign tile numbers.
  EXPECT_THROW(ImportMap(p, *source, 2, 2), std::invalid_argument);
  EXPECT_EQ(MapFiles(), files);
}

}  // namespace
}  // namespace qor5
