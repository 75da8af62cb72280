/*
 * Exercises MapProject's file handling on real files in a temporary folder: saving, deleting,
 * swapping, the map cache in extended memory, the game header and damaged input. The recurring
 * method is to save a snapshot of the folder, run a change that is made to fail or is killed at
 * step 1, 2 and so on, and then let a fresh project read what is left. The result must be wholly
 * old or wholly new. Counting the steps of a complete run first tells the loops where to stop.
 */
#include "mapedit/core/mapfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "shared/folder_lock.h"
#include "shared/rlew.h"
#include "tests/mapedit/core/fixtures.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using test::FailingFileSystem;
using test::FakeExtendedMemory;
using test::MakeProject;
using test::Paint;

class MapFilesTest : public ::testing::Test {
 protected:
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};

  // Takes in the whole folder, backups and temporary files included, so comparing two snapshots
  // also reveals a file that was left over or has gone missing.
  std::map<std::string, kit::Bytes> Snapshot() const {
    std::map<std::string, kit::Bytes> files;
    for (const auto& e : fs::directory_iterator(dir.path()))
      files[e.path().filename().string()] = kit::test::ReadBytes(e.path());
    return files;
  }
  // Empties the folder first, so files created since the snapshot disappear as well. Restoring an
  // empty map clears the folder.
  void Restore(const std::map<std::string, kit::Bytes>& files) const {
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    for (const auto& [name, bytes] : files) kit::test::WriteBytes(dir / name, bytes);
  }
  // Every map of the project on disk, read by a fresh project.
  static std::map<int, MapData> MapsOnDisk() {
    MapProject p("VN4");
    p.Open(false);
    std::map<int, MapData> maps;
    for (int s = 0; s < kMapSlots; ++s)
      if (p.header.SlotUsed(s)) maps[s] = p.ReadMap(s);
    return maps;
  }
};

// Compares planes, names and sizes but not file offsets, since a correct save may put an untouched
// map at another place in MAPTEMP.
bool SameMaps(const std::map<int, MapData>& a, const std::map<int, MapData>& b) {
  // With equal counts, finding each slot of `a` in `b` is enough to show that both have the same
  // slots.
  if (a.size() != b.size()) return false;
  for (const auto& [slot, m] : a) {
    auto it = b.find(slot);
    if (it == b.end() || it->second.planes != m.planes || it->second.record.Name() != m.record.Name() ||
        it->second.record.width != m.record.width || it->second.record.height != m.record.height)
      return false;
  }
  return true;
}

TEST_F(MapFilesTest, ProjectRoundTripsThroughSaveAndReload) {
  MapData saved;
  {
    MapProject p("VN4");
    MakeProject(p, {3, 7});
    p.LoadMap(3);
    Paint(p.map, 33);
    p.mapModified = true;
    p.SaveMap();
    EXPECT_FALSE(p.mapModified);
    saved = p.map;
  }
  MapProject q("VN4");
  q.Open(false);
  EXPECT_EQ(q.mapNames[3], "Map 3");
  EXPECT_EQ(q.mapNames[7], "Map 7");
  EXPECT_EQ(q.mapNames[4], "");
  q.LoadMap(3);
  EXPECT_EQ(q.map.planes, saved.planes);
  EXPECT_EQ(q.map.record.width, 13);
  ASSERT_EQ(q.tileInfo.size(), 2u);
  EXPECT_EQ(q.tileInfo[0][4], 1);
  EXPECT_EQ(q.tileInfoM[0][5], 9);
  EXPECT_EQ(FieldText(q.header.tileInfo.name[1]), "Anim");
  EXPECT_EQ(q.tileCount, 40);
  EXPECT_EQ(q.maskedTileCount, 12);
}

TEST_F(MapFilesTest, SaveWritesOtherMapsInSlotOrderAndTheSavedMapLast) {
  MapProject p("VN4");
  MakeProject(p, {3, 7});
  p.LoadMap(3);
  p.mapModified = true;
  p.SaveMap();
  kit::Bytes temp = kit::ReadFile("MAPTEMP.VN4");
  kit::ByteReader in(temp, "MAPTEMP.VN4");
  EXPECT_EQ(in.stringAt(0, 8), "QOR5v1.0");
  // The first map follows the 8-byte signature. It is slot 7 and not 3, because the map being
  // saved is written after the others.
  EXPECT_EQ(p.header.mapOffset[7], 8);
  EXPECT_GT(p.header.mapOffset[3], p.header.mapOffset[7]);
  EXPECT_EQ(p.header.headerLength[3], 38);
  // Map 3 is 13 x 5 with three planes: each starts with the size word 130, planes back to
  // back after the record, then the marker ends the file.
  auto rec = MapHeaderRecord::Parse(in, static_cast<std::size_t>(p.header.mapOffset[3]));
  EXPECT_EQ(rec.planeStart[0], p.header.mapOffset[3] + 38);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(in.u16At(static_cast<std::size_t>(rec.planeStart[i])), 130);
    EXPECT_GE(rec.planeLength[i], 8);
    if (i) {
      EXPECT_EQ(rec.planeStart[i], rec.planeStart[i - 1] + rec.planeLength[i - 1]);
    }
  }
  // The four marker bytes come straight after the third plane, so offset, length and 4 must add up
  // to the file's size.
  EXPECT_EQ(in.stringAt(temp.size() - 4, 4), "!QZ!");
  EXPECT_EQ(static_cast<std::size_t>(rec.planeStart[2] + rec.planeLength[2] + 4), temp.size());
  EXPECT_FALSE(kit::FileExists("MAPTEMP1.VN4"));
}

TEST_F(MapFilesTest, SaveWithoutChangesOnlyRefreshesTheBackups) {
  MapProject p("VN4");
  MakeProject(p, {1});
  // Removed so that the backups found below can only come from the save under test.
  kit::RemoveFile("MAPTHEAD.BAK");
  kit::RemoveFile("MAPTEMP.BAK");
  auto before = Snapshot();
  p.SaveMap();  // not modified
  EXPECT_EQ(kit::ReadFile("MAPTHEAD.VN4"), before["MAPTHEAD.VN4"]);
  EXPECT_EQ(kit::ReadFile("MAPTEMP.VN4"), before["MAPTEMP.VN4"]);
  EXPECT_EQ(kit::ReadFile("MAPTHEAD.BAK"), before["MAPTHEAD.VN4"]);
  EXPECT_EQ(kit::ReadFile("MAPTEMP.BAK"), before["MAPTEMP.VN4"]);
}

TEST_F(MapFilesTest, DeleteDropsOneMapAndKeepsTheCurrentMapsEditsInMemoryOnly) {
  MapProject p("VN4");
  MakeProject(p, {1, 2, 3});
  auto before = MapsOnDisk();
  p.LoadMap(1);
  Paint(p.map, 77);  // unsaved edit
  p.mapModified = true;
  EXPECT_FALSE(p.DeleteMap(1)) << "the current map cannot be deleted";
  EXPECT_TRUE(p.DeleteMap(2));
  EXPECT_TRUE(p.mapModified);
  EXPECT_EQ(p.currentSlot, 1);
  auto after = MapsOnDisk();
  EXPECT_EQ(after.count(2), 0u);
  // The expected result is the earlier state without slot 2. Map 1 stays in it unpainted, because
  // deleting writes the files without the current map's unsaved edit.
  before.erase(2);
  EXPECT_TRUE(SameMaps(after, before)) << "other maps intact, map 1 as saved before the edit";
  // The deleted map's data is gone from the file.
  EXPECT_LT(kit::ReadFile("MAPTEMP.VN4").size(), Snapshot().at("MAPTEMP.BAK").size());
}

// Swapping with an empty slot moves the map, and the current slot number follows it. The swap
// changes memory and waits for SaveMap, while AmputateMaps writes at once.
TEST_F(MapFilesTest, SwapAndAmputateKeepFlagsAndRefuseTheCurrentMap) {
  MapProject p("VN4");
  MakeProject(p, {3, 10, 15, 20});
  p.LoadMap(3);
  p.headerChanged = false;
  p.SwapMaps(3, 7);
  EXPECT_EQ(p.currentSlot, 7);
  EXPECT_FALSE(p.header.SlotUsed(3));
  EXPECT_TRUE(p.mapModified && p.headerChanged);
  p.SaveMap();
  EXPECT_EQ(MapsOnDisk().count(7), 1u);
  EXPECT_EQ(MapsOnDisk().count(3), 0u);

  p.LoadMap(15);
  // The bounds may come in either order: 20, 10 covers 10 to 20. That includes the current map 15,
  // so the whole call is refused. From slot 7 the same range goes through.
  EXPECT_FALSE(p.AmputateMaps(20, 10));
  p.LoadMap(7);
  EXPECT_TRUE(p.AmputateMaps(20, 10));
  auto maps = MapsOnDisk();
  EXPECT_EQ(maps.size(), 1u);
  EXPECT_EQ(maps.count(7), 1u);
}

// Runs `change` on a freshly opened project once to completion, then again with the
// writes failing at step 1, 2, ... and checks after every interruption that the files on
// disk hold every map either as before the change or as after it.
template <class Change>
void CheckInterruptedAtEveryWrite(const std::function<std::map<std::string, kit::Bytes>()>& snapshot,
                                  const std::function<void(const std::map<std::string, kit::Bytes>&)>& restore,
                                  const std::function<std::map<int, MapData>()>& onDisk, bool cache, Change change) {
  auto files = snapshot();
  auto before = onDisk();
  // Runs the change once from the same starting files and returns the number of file steps taken.
  // With failAt 0 nothing fails, which gives the total for the loop below.
  auto run = [&](int failAt) {
    restore(files);
    FakeExtendedMemory xms(4096);
    FailingFileSystem failing(failAt);
    // The project keeps pointers to xms and failing, so both are declared before it and outlive
    // it.
    MapProject p("VN4", {.folder = {}, .xms = &xms, .hooks = nullptr, .files = &failing});
    p.Open(cache);
    EXPECT_EQ(p.HasMapCache(), cache);
    try {
      change(p);
    } catch (const test::SimulatedCrash&) {
    }
    return failing.steps;
  };
  const int total = run(0);
  const auto after = onDisk();
  ASSERT_GE(total, 5);
  // If the change made no difference, the check in the loop would accept the old maps every time
  // and prove nothing.
  ASSERT_FALSE(SameMaps(before, after));
  for (int failAt = 1; failAt <= total; ++failAt) {
    run(failAt);
    auto now = onDisk();
    EXPECT_TRUE(SameMaps(now, before) || SameMaps(now, after)) << "interrupted at write " << failAt;
  }
  restore(files);
}

TEST_F(MapFilesTest, InterruptedSaveLeavesTheMapsFromBeforeOrAfter) {
  {
    MapProject p("VN4");
    MakeProject(p, {2, 5, 9});
  }
  auto snapshot = [this] { return Snapshot(); };
  auto restore = [this](const std::map<std::string, kit::Bytes>& f) { Restore(f); };
  // Both routes are tried because a save can take the other maps from extended memory or from the
  // old MAPTEMP.
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "map cache" : "file route");
    CheckInterruptedAtEveryWrite(snapshot, restore, &MapsOnDisk, cache, [](MapProject& p) {
      p.LoadMap(5);
      p.map.planes[0][3] = 0x4444;
      // Changes a second map in the same save, so a file that holds one change without the other
      // matches neither state.
      p.mapNames[2] = "Renamed";
      p.mapModified = true;
      p.SaveMap();
    });
    CheckInterruptedAtEveryWrite(snapshot, restore, &MapsOnDisk, cache, [](MapProject& p) {
      p.LoadMap(9);
      p.DeleteMap(2);
    });
    CheckInterruptedAtEveryWrite(snapshot, restore, &MapsOnDisk, cache, [](MapProject& p) {
      std::vector<SlotMap> maps;
      for (int s : {2, 5, 9}) {
        maps.push_back({s, p.ReadMap(s)});
        Paint(maps.back().data, static_cast<std::uint16_t>(100 + s));
      }
      p.SaveMaps(maps, "Saving all");
    });
  }
}

#ifndef _WIN32
// A save, a delete and a header save killed (as kill -9 would) at any step of their commits
// leave every file of the project, backups included, as before or as after the change, once
// the next run has recovered the folder.
TEST_F(MapFilesTest, AKilledChangeLeavesEveryFileOldOrNewForTheNextRun) {
  {
    MapProject p("VN4");
    MakeProject(p, {2, 5, 9});
    // Writes the game header files in advance, so that the header save among the changes has
    // existing files to replace.
    p.SaveGameHeader();
  }
  const std::function<void(MapProject&)> changes[] = {
      [](MapProject& p) {
        p.LoadMap(5);
        p.map.planes[0][3] = 0x4444;
        p.mapNames[2] = "Renamed";
        p.mapModified = true;
        p.SaveMap();
      },
      [](MapProject& p) {
        p.LoadMap(9);
        p.DeleteMap(2);
      },
      [](MapProject& p) {
        p.mapNames[5] = "New name";
        p.headerChanged = true;
        p.SaveGameHeader();
      },
      [](MapProject& p) {
        std::vector<SlotMap> maps;
        for (int s : {2, 9}) {
          maps.push_back({s, p.ReadMap(s)});
          Paint(maps.back().data, static_cast<std::uint16_t>(200 + s));
        }
        p.SaveMaps(maps, "Saving all");
      },
  };
  const auto files = Snapshot();
  for (bool cache : {false, true}) {
    for (std::size_t c = 0; c < std::size(changes); ++c) {
      // Opens its own project on each call, because the change runs both in this process, to count
      // the steps, and in a child process that gets killed.
      auto change = [&] {
        FakeExtendedMemory xms(4096);
        MapProject p("VN4", {.folder = {}, .xms = &xms, .hooks = nullptr, .files = nullptr});
        p.Open(cache);
        changes[c](p);
      };
      Restore(files);
      // Counting runs the change to its end, so the folder now holds the finished state and the
      // next snapshot can serve as `after`.
      const int steps = kit::test::JournalStepsOf(change);
      const auto after = Snapshot();
      ASSERT_NE(after, files);
      for (int step = 1; step <= steps; ++step) {
        Restore(files);
        ASSERT_TRUE(kit::test::RunInChildKilledAtStep(step, change));
        { kit::FolderClaim next({""}, "TEST"); }
        const auto now = Snapshot();
        // Compares the bytes of all files in the folder, so a new MAPTEMP beside an old backup or
        // header counts as a failure.
        EXPECT_TRUE(now == files || now == after) << "change " << c << " killed at step " << step;
      }
    }
  }
  Restore(files);
}
#endif

// SaveMaps writes the maps it is handed, even for the current slot, and takes their names from the
// project's name table. The map in memory and its modified flag are left alone, so a later SaveMap
// would write the edit over the listed version.
TEST_F(MapFilesTest, SaveMapsWritesTheListedMapsAndLeavesTheCurrentMapInMemoryAlone) {
  MapProject p("VN4");
  MakeProject(p, {2, 5, 9});
  p.LoadMap(5);
  p.map.planes[0][0] = 0x7777;  // an unsaved edit of the current map
  p.mapModified = true;
  MapData nine = p.ReadMap(9);
  Paint(nine, 90);
  MapData five = p.ReadMap(5);
  Paint(five, 50);
  MapData fresh;  // into the empty slot 40
  fresh.record.width = 4;
  fresh.record.height = 3;
  for (auto& plane : fresh.planes) plane.assign(12, 0x0101);
  // Set before the save, since the name goes into the map's record from this table.
  p.mapNames[40] = "New";
  p.mapNames[9] = "Nine";
  const std::vector<SlotMap> maps{{9, nine}, {5, five}, {40, fresh}};
  p.SaveMaps(maps, "Saving");
  EXPECT_TRUE(p.mapModified) << "the current map's edit is still unsaved";
  EXPECT_EQ(p.map.planes[0][0], 0x7777);

  auto disk = MapsOnDisk();
  ASSERT_EQ(disk.size(), 4u);
  EXPECT_EQ(disk[9].planes, nine.planes);
  EXPECT_EQ(disk[9].record.Name(), "Nine") << "a listed map goes under its name in the name table";
  EXPECT_EQ(disk[5].planes, five.planes) << "the listed map, not the one in memory";
  EXPECT_EQ(disk[40].planes, fresh.planes);
  EXPECT_EQ(disk[40].record.Name(), "New");
  EXPECT_EQ(disk[2].record.Name(), "Map 2");
  EXPECT_EQ(p.header.headerLength[40], 38);
  // The unlisted map first, then the listed ones in the order given.
  EXPECT_EQ(p.header.mapOffset[2], 8);
  EXPECT_LT(p.header.mapOffset[9], p.header.mapOffset[5]);
  EXPECT_LT(p.header.mapOffset[5], p.header.mapOffset[40]);
  EXPECT_TRUE(kit::FileExists("MAPTEMP.BAK"));
  // A slot listed twice is refused, as it couldn't be told which of the two maps should count.
  EXPECT_THROW(p.SaveMaps(std::vector<SlotMap>{{2, nine}, {2, nine}}, "Twice"), std::invalid_argument);
}

TEST_F(MapFilesTest, FailedSaveLeavesTheProjectUsable) {
  {
    MapProject p("VN4");
    MakeProject(p, {2, 5, 9});
  }
  // The files aren't restored between rounds, so each round opens what the failed save before it
  // left behind.
  for (int failAt = 3; failAt <= 7; ++failAt) {
    FailingFileSystem failing(failAt);
    MapProject p("VN4", {.folder = {}, .xms = nullptr, .hooks = nullptr, .files = &failing});
    p.Open(false);
    p.LoadMap(9);
    p.mapModified = true;
    EXPECT_THROW(p.SaveMap(), test::SimulatedCrash);
    for (int s : {2, 5, 9}) EXPECT_NO_THROW(p.ReadMap(s)) << failAt;
  }
}

// A save of a map before others that fails at any step: the project goes on reading what the
// files hold once the save's files are settled, as a project opened afresh reads them.
TEST_F(MapFilesTest, AFailedSaveLeavesTheProjectReadingWhatTheFilesHold) {
  {
    MapProject p("VN4");
    MakeProject(p, {2, 5, 9});
  }
  const auto files = Snapshot();
  auto change = [](MapProject& p) {
    p.Open(false);
    p.LoadMap(2);
    p.map.planes[0].assign(p.map.planes[0].size(), 0x1234);
    p.mapModified = true;
  };
  int steps = 0;
  {
    // Fails nowhere and just counts the steps, so the loop below reaches each of them.
    FailingFileSystem counting(0);
    MapProject p("VN4", {.folder = {}, .xms = nullptr, .hooks = nullptr, .files = &counting});
    change(p);
    p.SaveMap();
    steps = counting.steps;
  }
  ASSERT_GT(steps, 4);
  // The save puts map 2 behind maps 5 and 9. A project that kept offsets from one side of the
  // failure while the files were on the other would read the wrong bytes, which the comparison of
  // planes reveals.
  for (int failAt = 1; failAt <= steps; ++failAt) {
    Restore(files);
    FailingFileSystem failing(failAt);
    MapProject p("VN4", {.folder = {}, .xms = nullptr, .hooks = nullptr, .files = &failing});
    change(p);
    EXPECT_THROW(p.SaveMap(), test::SimulatedCrash) << failAt;
    MapProject fresh("VN4");
    fresh.Open(false);
    for (int s : {2, 5, 9})
      EXPECT_EQ(p.ReadMap(s).planes, fresh.ReadMap(s).planes) << "failed at step " << failAt << ", map " << s;
  }
  Restore(files);
}

// A save refused before its commit (a read-only MAPTEMP) changes nothing in memory: a swap and
// an amputation waiting for it wait on, and the next save that goes through writes them.
TEST_F(MapFilesTest, ARefusedSaveKeepsWhatWaitsForIt) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "with the map cache" : "without it");
    // Clears the folder of the first round's files, which already have their maps swapped.
    Restore({});
    {
      MapProject p("VN4");
      MakeProject(p, {2, 5, 7, 9});
    }
    const auto before = MapsOnDisk();
    FakeExtendedMemory xms(1024);
    MapProject p("VN4", {.folder = {}, .xms = cached ? &xms : nullptr, .hooks = nullptr, .files = nullptr});
    p.Open(cached);
    p.LoadMap(9);
    Paint(p.map, 99);
    // Changes memory alone: slot 2 now points at map 5's data in the file, and the swap waits for
    // the next save.
    p.SwapMaps(2, 5);
    const EditorHeader swapped = p.header;
    fs::permissions(dir / "MAPTEMP.VN4", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto files = Snapshot();
    EXPECT_THROW(p.SaveMap(), kit::FileError);
    // Amputating slots 7 to 7 tries to write at once and is refused as well. The slot and its name
    // must come back, or the next successful save would quietly drop map 7.
    EXPECT_THROW(p.AmputateMaps(7, 7), kit::FileError);
    EXPECT_EQ(p.header.mapOffset, swapped.mapOffset);
    EXPECT_EQ(p.mapNames[2], "Map 5");
    EXPECT_EQ(p.mapNames[7], "Map 7") << "the amputation is undone in memory";
    EXPECT_TRUE(p.header.SlotUsed(7));
    EXPECT_TRUE(p.mapModified);
    EXPECT_EQ(Snapshot(), files);
    EXPECT_EQ(p.ReadMap(2).planes, before.at(5).planes) << "reads follow the swap";

    fs::permissions(dir / "MAPTEMP.VN4", fs::perms::owner_write, fs::perm_options::add);
    const MapData current = p.map;
    p.SaveMap();
    const auto after = MapsOnDisk();
    // The swap made before the refused save has now reached the files: slot 2 holds what was map
    // 5, name included, and slot 5 what was map 2.
    EXPECT_EQ(after.at(2).planes, before.at(5).planes);
    EXPECT_EQ(after.at(2).record.Name(), "Map 5");
    EXPECT_EQ(after.at(5).planes, before.at(2).planes);
    EXPECT_EQ(after.at(5).record.Name(), "Map 2");
    EXPECT_EQ(after.at(9).planes, current.planes);
    EXPECT_EQ(after.at(7).planes, before.at(7).planes);
  }
}

TEST_F(MapFilesTest, MapCacheServesReadsAndFollowsEverySave) {
  {
    MapProject p("VN4");
    MakeProject(p, {2, 5});
  }
  FakeExtendedMemory xms(1024);
  MapProject p("VN4", {.folder = {}, .xms = &xms, .hooks = nullptr, .files = nullptr});
  p.Open(true);
  ASSERT_TRUE(p.HasMapCache());
  EXPECT_EQ(xms.liveBlocks(), 1u);
  // Reads come from extended memory: the file on disk no longer matters.
  kit::Bytes real = kit::ReadFile("MAPTEMP.VN4");
  kit::WriteFile("MAPTEMP.VN4", kit::Bytes(real.size(), 0xEE));
  p.LoadMap(5);
  EXPECT_EQ(p.map.record.Name(), "Map 5");
  kit::WriteFile("MAPTEMP.VN4", real);

  Paint(p.map, 55);
  p.mapModified = true;
  p.SaveMap();
  EXPECT_EQ(xms.liveBlocks(), 1u) << "the old block is freed, the new one kept";
  // One block when the project was opened and one for the save. The new block is filled before the
  // old one is given up, which is why the cache needs room for two.
  EXPECT_EQ(xms.allocations, 2);
  kit::Bytes onDisk = kit::ReadFile("MAPTEMP.VN4");
  p.LoadMap(5);
  EXPECT_EQ(p.map.planes[0][0], 55);
  EXPECT_FALSE(kit::FileExists("MAPTEMP1.VN4"));

  // Not enough memory for a new block: the cache goes, this and later saves use the files.
  xms.setFreeKB(0);
  p.mapModified = true;
  p.SaveMap();
  // When no new block can be had, the old one is freed too. Keeping it would serve maps from
  // before the save.
  EXPECT_FALSE(p.HasMapCache());
  EXPECT_EQ(xms.liveBlocks(), 0u);
  EXPECT_EQ(MapsOnDisk().at(5).planes[0][0], 55);
}

// The cache is built when twice MAPTEMP's size is less than the free extended memory: MAPTEMP
// is made 512 x n bytes long, so that twice its size is exactly some kilobytes.
TEST_F(MapFilesTest, MapCacheIsBuiltOnlyWhenTwiceTheFileFits) {
  {
    MapProject p("VN4");
    MakeProject(p, {2});
  }
  kit::Bytes temp = kit::ReadFile("MAPTEMP.VN4");
  // Adds 1 to 512 bytes to reach a multiple of 512. A file of 700 bytes becomes 1024, twice that
  // is exactly 2 KB, and the cache is then built with 3 KB free but not with 2.
  temp.resize((temp.size() / 512 + 1) * 512, 0);  // bytes after the last map are never read
  kit::WriteFile("MAPTEMP.VN4", temp);
  const std::uint32_t twiceKB = static_cast<std::uint32_t>(2 * temp.size() / 1024);
  for (std::uint32_t freeKB : {twiceKB - 1, twiceKB, twiceKB + 1}) {
    SCOPED_TRACE(std::to_string(freeKB) + " KB free for a file of " + std::to_string(temp.size()) + " bytes");
    // Needed in each round, since the previous one ended by overwriting the file with 0xEE.
    kit::WriteFile("MAPTEMP.VN4", temp);
    FakeExtendedMemory xms(freeKB);
    MapProject p("VN4", {.folder = {}, .xms = &xms, .hooks = nullptr, .files = nullptr});
    p.Open(true);
    const bool built = freeKB > twiceKB;
    EXPECT_EQ(p.HasMapCache(), built);
    EXPECT_EQ(xms.liveBlocks(), built ? 1u : 0u);
    // With the cache the map is read from extended memory: the file's bytes no longer matter.
    kit::WriteFile("MAPTEMP.VN4", kit::Bytes(temp.size(), 0xEE));
    if (built) {
      p.LoadMap(2);
      EXPECT_EQ(p.map.record.Name(), "Map 2");
    } else {
      // Without the cache the read goes to the overwritten file, and the error shows which route
      // was taken.
      EXPECT_THROW(p.LoadMap(2), kit::FormatError);
    }
  }
}

TEST_F(MapFilesTest, GameHeaderHoldsOffsetsAndRawTileInfoAndWritesTheHeaderFileWhenChanged) {
  MapProject p("VN4");
  MakeProject(p, {1, 4});
  EXPECT_TRUE(p.headerChanged);
  p.SaveGameHeader();
  EXPECT_FALSE(p.headerChanged);
  kit::Bytes head = kit::ReadFile("MAPHEAD.VN4");
  // A 2-byte word and 4 bytes for each of 100 slots make 402. Then come two TILEINFO planes of 40
  // bytes and one TILEINFOM plane of 12, 494 bytes in total.
  ASSERT_EQ(head.size(), 402u + 2 * 40 + 12);
  kit::ByteReader in(head, "MAPHEAD.VN4");
  EXPECT_EQ(in.u16At(0), 0xABCD);
  // Slot 0 is empty, and an empty slot's offset is -1.
  EXPECT_EQ(in.s32At(2 + 4 * 0), -1);
  EXPECT_EQ(in.s32At(2 + 4 * 1), p.header.mapOffset[1]);
  EXPECT_EQ(in.s32At(2 + 4 * 4), p.header.mapOffset[4]);
  EXPECT_EQ(in.u8At(402 + 4), 1);             // first TILEINFO plane
  EXPECT_EQ(in.u8At(402 + 80 + 5), 9);        // the TILEINFOM plane
  EXPECT_TRUE(kit::FileExists("MAPSVN4.H"));

  // Deleted so that its absence after the second save proves that the save left it out.
  kit::RemoveFile("MAPSVN4.H");
  p.SaveGameHeader();
  EXPECT_FALSE(kit::FileExists("MAPSVN4.H")) << "no header file unless something it shows changed";
  EXPECT_TRUE(kit::FileExists("MAPHEAD.BAK"));
}

// Tiles grow from 400 to 420 and masked tiles shrink from 20 to 10. Old entries keep their values,
// added ones are 0, and the project is marked modified so that the next save writes the new sizes.
TEST_F(MapFilesTest, TileInfoPlanesFitNewTileCounts) {
  MapProject p("VN4");
  p.CreateNew(kBackgroundPlane | kForegroundPlane, 2, 400, 20, 1, 1);
  p.tileInfo[0][399] = 7;
  auto fit = p.FitTileInfo(420, 10);
  EXPECT_TRUE(fit.expanded);
  EXPECT_TRUE(fit.maskedShrunk);
  EXPECT_FALSE(fit.shrunk);
  EXPECT_TRUE(p.mapModified);
  ASSERT_EQ(p.tileInfo[0].size(), 420u);
  EXPECT_EQ(p.tileInfo[0][399], 7);
  EXPECT_EQ(p.tileInfo[0][419], 0);
  EXPECT_EQ(p.tileInfoM[0].size(), 10u);
}

TEST_F(MapFilesTest, DamagedFilesGetAnErrorNamingTheFile) {
  {
    MapProject p("VN4");
    MakeProject(p, {2});
  }
  const auto files = Snapshot();
  const kit::Bytes head = files.at("MAPTHEAD.VN4"), temp = files.at("MAPTEMP.VN4");
  // Opened to learn where map 2's record starts, so that the cases can patch single fields in it.
  MapProject probe("VN4");
  probe.Open(false);
  const std::size_t rec = static_cast<std::size_t>(probe.header.mapOffset[2]);
  // Takes the bytes by value and returns the changed copy, so calls can be nested and the good
  // files stay as they were. The low byte goes first.
  auto put16 = [](kit::Bytes b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    return b;
  };
  auto put32 = [&](kit::Bytes b, std::size_t at, std::uint32_t v) {
    return put16(put16(b, at, static_cast<std::uint16_t>(v)), at + 2, static_cast<std::uint16_t>(v >> 16));
  };
  // In MAPTHEAD, 294 + 8 is slot 2's offset, at four bytes a slot. In the record, rec + 12 is the
  // first plane's length, rec + 18 the width and rec + 20 the height. A map of 300 x 200 cells
  // needs 120000 bytes at two bytes a cell, well over 65536.
  struct Case {
    const char* what;
    kit::Bytes head, temp;
    const char* file;
  } cases[] = {
      {"MAPTHEAD truncated", kit::Bytes(head.begin(), head.begin() + 600), temp, "MAPTHEAD.VN4"},
      {"TILEINFO count above 10", put16(head, 4, 11), temp, "MAPTHEAD.VN4"},
      {"TILEINFO plane past the end", put32(head, 8, 5000), temp, "MAPTHEAD.VN4"},
      {"map offset past the end", put32(head, 294 + 8, 900000), temp, "MAPTEMP.VN4"},
      {"MAPTEMP truncated", head, kit::Bytes(temp.begin(), temp.begin() + static_cast<std::ptrdiff_t>(rec) + 40), "MAPTEMP.VN4"},
      {"plane length past the end", head, put16(temp, rec + 12, 60000), "MAPTEMP.VN4"},
      {"width x height over 65536 bytes", head, put16(put16(temp, rec + 18, 300), rec + 20, 200), "MAPTEMP.VN4"},
      {"plane expands past its size", head, put16(temp, rec + 18, 2), "MAPTEMP.VN4"},
  };
  for (const auto& c : cases) {
    Restore(files);
    kit::WriteFile("MAPTHEAD.VN4", c.head);
    kit::WriteFile("MAPTEMP.VN4", c.temp);
    try {
      MapProject p("VN4");
      p.Open(false);
      p.LoadMap(2);
      // Reached when nothing was thrown. An exception of another type isn't caught here and fails
      // the test as well.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const kit::FormatError& e) {
      EXPECT_EQ(e.fileName(), c.file) << c.what << ": " << e.what();
    }
  }
}

TEST(MakeBackupTest, CopiesPresentFilesUnderTheBakName) {
  // The extension alone is replaced. The folder part stays, including one written with
  // backslashes.
  EXPECT_EQ(BackupName("MAPTHEAD.VN4"), "MAPTHEAD.BAK");
  EXPECT_EQ(BackupName("..\\OTHER\\MAPTEMP.VN4"), "..\\OTHER\\MAPTEMP.BAK");
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  // AddBackup adds the copy to the set, and the .BAK file appears with Commit.
  auto backUp = [] {
    kit::FileSet set;
    AddBackup("QORINFO.VN4", set);
    set.Commit();
  };
  backUp();
  kit::WriteFile("QORINFO.VN4", kit::Bytes{});
  backUp();
  EXPECT_FALSE(kit::FileExists("QORINFO.BAK")) << "missing or empty files are not copied";
  kit::WriteFile("QORINFO.VN4", kit::Bytes{1, 2, 3});
  backUp();
  EXPECT_EQ(kit::ReadFile("QORINFO.BAK"), (kit::Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace qor5
