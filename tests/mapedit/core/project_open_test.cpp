/*
 * Exercises the path from a chosen project to an open one: GFXINFO, QORINFO, the command line and
 * a launch hand-over are merged into ProjectSettings, and OpenExistingProject uses these to fit
 * the tile info planes, pick a map and put a launch icon back. Fixture tests run on real files in
 * a temporary working folder, so a project and QORINFO.VN4 have to be written before the settings
 * are loaded. The plain tests call the rules behind these steps directly: slot choice, icon move,
 * scroll limits and the checks on grabbed tiles.
 */
#include "mapedit/core/project_open.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

// Index 0 counts the 8x8 tiles, 1 the 16x16 and 2 the 32x32 ones; a tile size setting n therefore
// reads index n - 1.
GfxInfo Counts(std::array<std::uint16_t, 3> tiles, std::array<std::uint16_t, 3> masked) {
  GfxInfo g;
  g.tiles = tiles;
  g.maskedTiles = masked;
  return g;
}

void WriteGfxInfo(const std::string& name, const GfxInfo& g) {
  kit::Bytes b;
  g.WriteInto(b);
  kit::WriteFile(name, b);
}

class ProjectOpenTest : public ::testing::Test {
 protected:
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};

  // A project of 16x16 tiles with all planes, `tiles` / `masked` tiles, two TILEINFO planes
  // and one TILEINFOM plane with known contents, and maps in `slots`.
  static void MakeProject(std::uint16_t tiles, std::uint16_t masked, const std::vector<int>& slots) {
    MapProject p("VN4");
    p.CreateNew(kBackgroundPlane | kForegroundPlane | kInfoPlane, 2, tiles, masked, 2, 1);
    // The pattern never yields 0, so a kept value can be told from the zeros an expansion appends.
    // Plane 1 is the one filled, so a resize that treats the first plane alone is noticed.
    for (std::size_t i = 0; i < tiles; ++i) p.tileInfo[1][i] = static_cast<std::uint8_t>(i % 7 + 1);
    for (std::size_t i = 0; i < masked; ++i) p.tileInfoM[0][i] = static_cast<std::uint8_t>(i % 5 + 1);
    for (int s : slots) p.CreateMap(s, "Map " + std::to_string(s), 20, 12);
  }
  static ProjectSettings Settings(const GfxInfo& gfx, const std::vector<std::string>& args = {},
                                  const std::optional<HandOver>& launch = std::nullopt) {
    // The letter E in the choice leads to this file name, so the counts must be on disk before the
    // load. A QORINFO.VN4 already in the folder is picked up as well.
    WriteGfxInfo("GFXINFOE.VN4", gfx);
    return LoadProjectInfo("", ProjectChoice{"VN4", 'E'}, ParseCommandLine(args), launch);
  }
};

TEST_F(ProjectOpenTest, SettingsCombineTheFilesWithTheCommandLineAndTheLaunch) {
  const GfxInfo gfx = Counts({10, 420, 30}, {2, 50, 3});
  {
    ProjectSettings s = Settings(gfx, {"new.exe", "/parms=cl"});
    EXPECT_EQ(s.info, [] {
      ProjectInfo p;
      p.SetLaunchName("NEW.EXE");
      return p;
    }()) << "a new project's settings with the launch name given";
    EXPECT_EQ(s.parms, "CL");
    // With no QORINFO.VN4 the tile size is 0, so no count can be chosen although 420 tiles were
    // grabbed.
    EXPECT_EQ(s.tileCount, 0);
    EXPECT_EQ(s.StartupVideoMode(), 1);
  }
  ProjectInfo stored;
  stored.tileSize = 2;
  // Mode 0 disagrees with the letter E, so the start-up mode 1 expected below can't have come from
  // the stored settings.
  stored.videoMode = 0;
  stored.SetLaunchName("OLD.EXE");
  stored.SetParms("STORED");
  kit::WriteFile("QORINFO.VN4", stored.Serialize());
  {
    ProjectSettings s = Settings(gfx, {"/parms=cl"});
    EXPECT_EQ(s.info.LaunchName(), "OLD.EXE");
    EXPECT_EQ(s.parms, "CL");
    EXPECT_EQ(s.tileCount, 420);
    EXPECT_EQ(s.maskedTileCount, 50);
    EXPECT_EQ(s.StartupVideoMode(), 1) << "at start-up the letter chooses the mode";
  }
  {
    ProjectSettings s = Settings(gfx, {"new.exe", "/launch"}, HandOver{3, "VN4"});
    EXPECT_EQ(s.info.LaunchName(), "NEW.EXE");
    EXPECT_EQ(s.parms, "STORED") << "after a launch the stored PARMS string is used";
    EXPECT_EQ(s.info.videoMode, 3);
    EXPECT_EQ(s.StartupVideoMode(), 3);
  }
  {
    ProjectSettings s = Settings(gfx);
    MapFileSystem files;
    // Saving turns the former QORINFO.VN4 into QORINFO.BAK; its bytes still equal `stored`, since
    // the loads above left the file alone.
    SaveProjectInfo(s, 17, 4, files);
    ProjectInfo back = LoadProjectInfoFile("QORINFO.VN4");
    EXPECT_EQ(back.scrollX, 17);
    EXPECT_EQ(back.scrollY, 4);
    EXPECT_EQ(kit::ReadFile("QORINFO.BAK"), stored.Serialize());
  }
}

TEST_F(ProjectOpenTest, MoreTilesExpandTheTileInfoPlanesWithOneMessage) {
  MakeProject(400, 50, {2});
  ProjectSettings s = Settings(Counts({0, 420, 0}, {0, 40, 0}));
  // No QORINFO.VN4 exists here, so the size is set by hand; size 2 picks the middle counts, 420
  // and 40, against the 400 and 50 on disk.
  s.SetTileSize(2);
  MapProject p("VN4");
  OpenedProject o = OpenExistingProject(p, s, false);
  ASSERT_EQ(o.messages.size(), 2u);
  EXPECT_EQ(o.messages[0].text, "The new TILEINFO data has\nbeen expanded to accomodate\nthe newly grabbed tiles.");
  EXPECT_EQ(o.messages[0].button, " OK ");
  EXPECT_EQ(o.messages[0].quitText, "");
  EXPECT_EQ(o.messages[1].text, "The new TILEINFOM data has\nbeen shrunk due to a reduced\namount of tiles.");
  ASSERT_EQ(p.tileInfo.size(), 2u);
  for (const auto& plane : p.tileInfo) ASSERT_EQ(plane.size(), 420u);
  for (std::size_t i = 0; i < 420; ++i)
    EXPECT_EQ(p.tileInfo[1][i], i < 400 ? i % 7 + 1 : 0) << i;
  ASSERT_EQ(p.tileInfoM[0].size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(p.tileInfoM[0][i], i % 5 + 1);
  EXPECT_TRUE(p.mapModified);

  // Each case starts again from the 400 and 50 entries on disk, because opening resizes the planes
  // in memory without saving them; the first case would otherwise report a change. In the last one
  // no masked tiles were grabbed, and the 50 stored TILEINFOM entries bring no message.
  struct Case {
    std::uint16_t tiles, masked;
    std::vector<std::string> texts;
  } cases[] = {
      {400, 50, {}},
      {390, 60,
       {"The new TILEINFO data has\nbeen shrunk due to a reduced\namount of tiles.",
        "The new TILEINFOM data has\nbeen expanded to accomodate\nthe newly grabbed masked tiles."}},
      {420, 0, {"The new TILEINFO data has\nbeen expanded to accomodate\nthe newly grabbed tiles."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tiles) + "/" + std::to_string(c.masked));
    ProjectSettings t = Settings(Counts({0, c.tiles, 0}, {0, c.masked, 0}));
    t.SetTileSize(2);
    MapProject q("VN4");
    OpenedProject opened = OpenExistingProject(q, t, false);
    std::vector<std::string> texts;
    for (const auto& m : opened.messages) texts.push_back(m.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(q.mapModified, !c.texts.empty());
  }
}

TEST_F(ProjectOpenTest, TheTileSizeComesFromTheMapHeaderWhenTheSettingsHaveNone) {
  MakeProject(30, 5, {0});
  ProjectSettings s = Settings(Counts({0, 30, 0}, {0, 5, 0}));
  ASSERT_EQ(s.info.tileSize, 0);
  MapProject p("VN4");
  OpenedProject o = OpenExistingProject(p, s, false);
  EXPECT_EQ(s.info.tileSize, 2);
  EXPECT_EQ(s.tileCount, 30);
  EXPECT_EQ(o.slot, 0);
  EXPECT_TRUE(o.messages.empty());

  EditorHeader h = p.header;
  h.tileSize = 0;
  kit::Bytes file = kit::ReadFile("MAPTHEAD.VN4");
  kit::Bytes serialized = h.Serialize();
  // The header lies at the start of MAPTHEAD, so overwriting that many bytes leaves what comes
  // after it unchanged.
  std::copy(serialized.begin(), serialized.end(), file.begin());
  kit::WriteFile("MAPTHEAD.VN4", file);
  ProjectSettings t = Settings(Counts({0, 30, 0}, {0, 5, 0}));
  MapProject q("VN4");
  try {
    OpenExistingProject(q, t, false);
    FAIL() << "no error";
  } catch (const kit::FormatError& e) {
    EXPECT_EQ(e.fileName(), "MAPTHEAD.VN4");
  }
}

TEST(ProjectOpen, TheCurrentMapIsTheStoredOneOrTheLowestUsed) {
  EditorHeader h = EditorHeader::Empty();
  // With offsets in slots 3 and 7 alone, a stored slot is honoured if it is one of these; an
  // unused or far too large number such as 65535 falls back to 3, the lowest used.
  h.mapOffset[3] = 8;
  h.mapOffset[7] = 200;
  struct Case {
    std::uint16_t stored;
    int slot;
  } cases[] = {{0, 3}, {7, 7}, {3, 3}, {5, 3}, {99, 3}, {100, 3}, {65535, 3}};
  for (const auto& c : cases) {
    ProjectInfo info;
    info.mapSlot = c.stored;
    EXPECT_EQ(CurrentMapSlot(info, h), c.slot) << c.stored;
  }
  EXPECT_EQ(CurrentMapSlot(ProjectInfo{}, EditorHeader::Empty()), -1);
}

TEST(ProjectOpen, TheLaunchIconGoesBackToItsHomeCell) {
  EditorHeader h = EditorHeader::Empty();
  h.planeFlags = kBackgroundPlane | kInfoPlane;
  // Cells are numbered row * width + column: the icon sits at 1 * 8 + 2 = 10 and its twin at 4 * 8
  // + 7 = 39, the last cell. The search must take the first match in row order and leave the twin
  // alone.
  auto makeMap = [] {
    MapData m;
    m.record.width = 8;
    m.record.height = 5;
    m.planes[0].assign(40, 1);
    m.planes[2].assign(40, 0);
    m.planes[2][1 * 8 + 2] = 9;  // where the launch put the icon
    m.planes[2][4 * 8 + 7] = 9;  // another cell with the same value, later in row order
    return m;
  };
  struct Home {
    const char* what;
    // A non-zero pair counts as a home cell even without the mark. The pair 0,0 needs it, since
    // unmarked zeros mean that no home is recorded.
    std::uint16_t storedX, storedY;  // offsets 4 and 6 as stored
    int column, row;                 // the home cell they name
  } homes[] = {
      {"a column and row without the mark", 5, 3, 5, 3},
      {"marked", 5 | kLaunchHomeRecorded, 3, 5, 3},
      {"the cell 0,0, marked", kLaunchHomeRecorded, 0, 0, 0},
      {"a marked cell in column 0", kLaunchHomeRecorded, 4, 0, 4},
  };
  for (const Home& c : homes) {
    MapData m = makeMap();
    ProjectInfo info;
    info.launchIcon = 9;
    info.launchHomeX = c.storedX;
    info.launchHomeY = c.storedY;
    EXPECT_TRUE(MoveLaunchIconHome(m, h, info)) << c.what;
    EXPECT_EQ(m.planes[2][1 * 8 + 2], c.column == 2 && c.row == 1 ? 9 : 0) << c.what;
    EXPECT_EQ(m.planes[2][static_cast<std::size_t>(c.row * 8 + c.column)], 9) << c.what;
    EXPECT_EQ(m.planes[2][4 * 8 + 7], 9) << c.what;
    EXPECT_EQ(std::count(m.planes[2].begin(), m.planes[2].end(), 9), 2) << c.what;
    // Clearing the home makes the move happen once; a second call would find 0,0 and do nothing.
    EXPECT_EQ(info.launchHomeX, 0) << c.what;
    EXPECT_EQ(info.launchHomeY, 0) << c.what;
  }
  {
    ProjectInfo info;
    info.SetLaunchHome(0, 0);
    EXPECT_TRUE(info.HasLaunchHome()) << "the cell 0,0 is a home cell";
    EXPECT_EQ(info.LaunchHomeColumn(), 0);
    EXPECT_EQ(info.LaunchHomeRow(), 0);
    // 32767 is the largest column the field can hold: 0x7FFF with the mark in the top bit gives
    // 0xFFFF.
    info.SetLaunchHome(32767, 2);
    EXPECT_EQ(info.LaunchHomeColumn(), 32767);
    EXPECT_EQ(info.launchHomeX, 0xFFFF);
  }
  struct Case {
    const char* what;
    // The map has columns 0 to 7 and rows 0 to 4. Home 8,3 must be refused by its column, because
    // its cell number 3 * 8 + 8 = 32 would still fall inside the plane, on column 0 of row 4.
    std::uint16_t x, y;
    std::uint8_t icon;
    bool infoPlane;
  } untouched[] = {
      {"home outside the map", 8, 3, 9, true},
      {"marked home outside the map", 8 | kLaunchHomeRecorded, 3, 9, true},
      {"home below the map", 2, 5, 9, true},
      {"no home recorded", 0, 0, 9, true},
      {"no launch icon", 5, 3, 0, true},
      {"no info plane", 5, 3, 9, false},
  };
  for (const auto& c : untouched) {
    MapData m = makeMap();
    const MapData before = m;
    ProjectInfo info;
    info.launchIcon = c.icon;
    info.launchHomeX = c.x;
    info.launchHomeY = c.y;
    EditorHeader hh = h;
    if (!c.infoPlane) hh.planeFlags = kBackgroundPlane;
    EXPECT_FALSE(MoveLaunchIconHome(m, hh, info)) << c.what;
    EXPECT_EQ(m.planes, before.planes) << c.what;
    // A home that can't be used is dropped too, so the next start doesn't try it again.
    EXPECT_EQ(info.launchHomeX, 0) << c.what;
    EXPECT_EQ(info.launchHomeY, 0) << c.what;
  }
}

TEST_F(ProjectOpenTest, TheNextStartPutsTheLaunchIconHomeAndSavesMapAndSettings) {
  // With LAUNCH, and without it (the game ended without starting the editor again).
  for (bool launch : {true, false}) {
    SCOPED_TRACE(launch ? "LAUNCH" : "no LAUNCH");
    MakeProject(30, 5, {4, 9});
    {
      MapProject p("VN4");
      p.Open(false);
      // Slot 9 isn't the lowest used one, which is 4, so reopening it shows that the stored slot
      // is followed.
      p.LoadMap(9);
      p.map.planes[2][3] = 12;  // the icon where the launch put it
      p.mapModified = true;
      p.SaveMap();
    }
    ProjectInfo stored;
    stored.mapSlot = 9;
    stored.tileSize = 2;
    stored.launchIcon = 12;
    stored.SetLaunchHome(0, 0);
    stored.SetParms("KEPT");
    kit::WriteFile("QORINFO.VN4", stored.Serialize());
    ProjectSettings s = launch ? Settings(Counts({0, 30, 0}, {0, 5, 0}), {"/launch"}, HandOver{1, "VN4"})
                               : Settings(Counts({0, 30, 0}, {0, 5, 0}));
    MapProject p("VN4");
    OpenedProject o = OpenExistingProject(p, s, false);
    EXPECT_EQ(o.slot, 9);
    EXPECT_EQ(p.currentSlot, 9);
    EXPECT_TRUE(o.launchIconMoved);
    EXPECT_FALSE(p.mapModified) << "saved at once";
    EXPECT_EQ(p.map.planes[2][3], 0);
    EXPECT_EQ(p.map.planes[2][0], 12);
    EXPECT_FALSE(s.info.HasLaunchHome());
    // On disk: the map with the icon home, the settings without the home cell.
    MapProject again("VN4");
    again.Open(false);
    again.LoadMap(9);
    EXPECT_EQ(again.map.planes[2][0], 12);
    EXPECT_EQ(again.map.planes[2][3], 0);
    kit::Bytes info = kit::ReadFile("QORINFO.VN4");
    const ProjectInfo saved = ProjectInfo::Parse(kit::ByteReader(info, "QORINFO.VN4"));
    EXPECT_FALSE(saved.HasLaunchHome());
    EXPECT_EQ(saved.Parms(), "KEPT");
    EXPECT_EQ(saved.mapSlot, 9);
  }
}

TEST(ProjectOpen, ScrollStaysInsideTheMap) {
  MapHeaderRecord map;
  map.width = 64;
  map.height = 40;
  struct Case {
    // The limit is map size minus view size: 64 - 20 = 44 columns and 40 - 11 = 29 rows. A view
    // larger than the map would give a negative limit, and the position is then 0. 65535 counts as
    // a large unsigned value and lands on the limit.
    std::uint16_t x, y;
    int columns, rows;
    std::uint16_t cx, cy;
  } cases[] = {
      {0, 0, 20, 11, 0, 0},     {10, 5, 20, 11, 10, 5},   {50, 35, 20, 11, 44, 29},
      {44, 29, 20, 11, 44, 29}, {9, 9, 80, 50, 0, 0},     {65535, 65535, 20, 11, 44, 29},
  };
  for (const auto& c : cases) {
    ScrollPosition p = ClampScroll(c.x, c.y, map, c.columns, c.rows);
    EXPECT_EQ(p.x, c.cx) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.cy) << c.x << "," << c.y;
  }
}

TEST(NewProject, TheGrabbedTilesDecideTheQuestions) {
  EXPECT_EQ(CheckGrabbedTiles(Counts({0, 0, 0}, {0, 0, 0}))->quitText, "Get some tiles ... quick! Me hungry!");
  auto maskedOnly = CheckGrabbedTiles(Counts({0, 0, 0}, {0, 7, 0}));
  ASSERT_TRUE(maskedOnly);
  EXPECT_EQ(maskedOnly->text,
            "You may have grabbed some\nMASKED tiles, but I require\nNON-MASKED tiles as a\nminimum requirement!");
  EXPECT_EQ(maskedOnly->button, "Geez...");
  EXPECT_EQ(maskedOnly->quitText, "Please grab some normal tiles!");
  EXPECT_FALSE(CheckGrabbedTiles(Counts({0, 0, 3}, {0, 0, 0})));

  EXPECT_EQ(OnlyTileSize(Counts({0, 12, 0}, {5, 0, 9})), 2);
  EXPECT_FALSE(OnlyTileSize(Counts({4, 12, 0}, {0, 0, 0})));
  const GfxInfo two = Counts({4, 0, 300}, {0, 0, 0});
  EXPECT_EQ(TileSizeChoices(two),
            (std::array<std::string, 3>{"  8x8  4 total tiles", " 16x16 <-Not available", " 32x32 300 total tiles"}));
  EXPECT_TRUE(TileSizeAvailable(two, 1));
  EXPECT_FALSE(TileSizeAvailable(two, 2));
  EXPECT_FALSE(TileSizeAvailable(two, 0));

  // A row holds 18 icons and a partly filled one counts: 100 icons need 5 full rows and a sixth.
  // With false as second argument, 0 icons still give 4 rows.
  EXPECT_EQ(IconRowsFor(1, true), 1);
  EXPECT_EQ(IconRowsFor(18, true), 1);
  EXPECT_EQ(IconRowsFor(19, true), 2);
  EXPECT_EQ(IconRowsFor(100, true), 6);
  EXPECT_EQ(IconRowsFor(0, false), 4);
  for (int n : {1, 10}) EXPECT_TRUE(AcceptTileInfoCount(n));
  for (int n : {0, 11, -1}) EXPECT_FALSE(AcceptTileInfoCount(n));
}

}  // namespace
}  // namespace qor5
