// The map management commands through the real program, driven by event scripts in generated
// project folders and reached by their hot keys and menus: maps created at the size limit,
// swapped, amputated, opened, deleted, resized at every edge, their statistics, every
// refusal, and each run's project read back through the map model and `qor5 --dump-map`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "mapedit/ui/import_maps.h"
#include "mapedit/ui/map_commands.h"
#include "tests/mapedit/ui/map_project_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using kit::test::RunProgram;
using kit::test::TempDir;
using test::DialogAt;
using test::ListRow;
using test::MenuItem;

constexpr const char* kQuit = "press ALT+X\nwait 300\npress ENTER\nwait 500\n";

class MapCommandsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QOR5_XMS", "private", 1);
    unsetenv("QOR5_BACKEND");
    unsetenv("QOR5_PRINT");
  }

  kit::test::RunResult Run(const std::string& script, std::vector<std::string> args = {"NOABOUT"}) {
    return RunIn(dir.path(), script, std::move(args));
  }
  static kit::test::RunResult RunIn(const fs::path& folder, const std::string& script,
                                    std::vector<std::string> args = {"NOABOUT"}) {
    kit::test::WriteText(folder / "RUN.TXT", script);
    std::vector<std::string> all = {"--script", "RUN.TXT", "--shots", "OUT"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("qor5", all, folder, "", 300);
  }
  std::vector<std::string> Rows(const std::string& name) { return Rows(dir.path(), name); }
  static std::vector<std::string> Rows(const fs::path& folder, const std::string& name) {
    return test::ScreenTextRows(kit::test::ReadText(folder / "OUT" / (name + ".txt")));
  }
  std::string Screen(const std::string& name) { return kit::test::ReadText(dir / "OUT" / (name + ".txt")); }
  // The row of the map list showing slot `first` + r: "*" or blank, the number, the name.
  std::string ListText(const std::string& shot, int r) {
    std::string row = Rows(shot)[static_cast<std::size_t>(8 + r)];
    row = row.size() > 5 ? row.substr(5, 26) : "";
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  std::pair<kit::Bytes, kit::Bytes> MapFiles() const {
    return {kit::test::ReadBytes(dir / "MAPTHEAD.VN4"), kit::test::ReadBytes(dir / "MAPTEMP.VN4")};
  }

  TempDir dir;
};

// The planes of a generated map, as the map files hold them.
std::array<std::vector<std::uint16_t>, kPlaneCount> GeneratedPlanes(int slot, int width, int height) {
  std::array<std::vector<std::uint16_t>, kPlaneCount> planes;
  for (int p = 0; p < kPlaneCount; ++p)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) planes[static_cast<std::size_t>(p)].push_back(test::Generated(slot, p, x, y));
  return planes;
}

TEST_F(MapCommandsProgram, CreateMapTakesPlanesUpTo65536BytesAndAsksAgainForLarger) {
  test::WriteProject(dir.path(), {{0, "First", 20, 12}}, 0);
  const std::string refusedThenTaken =
      "type 257\npress ENTER\ntype 128\npress ENTER\nwait 200\npress ENTER\nwait 800\n"
      "type 256\npress ENTER\ntype 128\npress ENTER\nwait 200\npress ENTER\nwait 800\n";
  auto r = Run("wait 500\npress ALT+C\nwait 300\ntext LIST\n" + ListRow(1) + "type Wide\npress ENTER\n" +
               refusedThenTaken + "text WIDE\npress ALT+C\nwait 300\n" + ListRow(2) +
               "type Square\npress ENTER\ntype 182\npress ENTER\ntype 182\npress ENTER\nwait 200\npress ENTER\n"
               "wait 800\ntext REFUSED\ntype 181\npress ENTER\ntype $B5\npress ENTER\nwait 200\npress ENTER\nwait 800\n" +
               kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  EXPECT_EQ(Rows("LIST")[4].substr(4, 32), "?          TO CREATE           ?");
  EXPECT_NE(Screen("REFUSED").find("MAP DIMENSIONS"), std::string::npos) << "182 x 182 is asked again";
  EXPECT_EQ(Screen("WIDE").find("MAP DIMENSIONS"), std::string::npos);

  auto maps = test::ReadMaps(dir.path());
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps[0].planes, GeneratedPlanes(0, 20, 12)) << "the first map is as it was";
  EXPECT_EQ(maps[1].record.width, 256);
  EXPECT_EQ(maps[1].record.height, 128);
  EXPECT_EQ(maps[1].record.Name(), "Wide");
  EXPECT_EQ(maps[1].planes[2], std::vector<std::uint16_t>(256 * 128, 0));
  EXPECT_EQ(maps[2].record.width, 181);
  EXPECT_EQ(maps[2].record.height, 181);
  auto dump = RunProgram("qor5", {"--dump-map", "VN4", "2"}, dir.path());
  EXPECT_EQ(dump.status, 0) << dump.output;
  EXPECT_EQ(dump.output.substr(0, dump.output.find("background:")), "name: Square\nwidth: 181\nheight: 181\nplanes: 7\n");
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).mapSlot, 2) << "the new map is the current one";
  EXPECT_NE(kit::test::ReadText(dir / "MAPSVN4.H").find("SQUARE_MAP"), std::string::npos)
      << "the header file names the created maps";
}

TEST_F(MapCommandsProgram, SwappingTheCurrentMapWithAnEmptySlotMovesItThere) {
  test::WriteProject(dir.path(), {{3, "Three", 20, 12}, {5, "Five", 24, 12}}, 3);
  auto r = Run("wait 500\npress ALT+W\nwait 300\ntext FIRST\n" + ListRow(3) + "text SECOND\n" + ListRow(7) +
               "text AGAIN\npress ESC\nwait 300\npress ALT+S\nwait 500\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Rows("FIRST")[4].substr(4, 32), "?           TO SWAP            ?");
  EXPECT_EQ(Rows("SECOND")[4].substr(4, 32), "?     TO SWAP WITH 'Three'     ?");
  EXPECT_EQ(ListText("AGAIN", 3), "  3    --not created yet--");
  EXPECT_EQ(ListText("AGAIN", 7), "* 7    Three");
  EXPECT_EQ(ListText("AGAIN", 5), "  5    Five");

  auto maps = test::ReadMaps(dir.path());
  ASSERT_EQ(maps.size(), 2u);
  ASSERT_EQ(maps.count(7), 1u);
  EXPECT_EQ(maps[7].record.Name(), "Three");
  EXPECT_EQ(maps[7].planes, GeneratedPlanes(3, 20, 12));
  EXPECT_EQ(maps[5].planes, GeneratedPlanes(5, 24, 12));
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).mapSlot, 7) << "the current slot followed its map";
}

TEST_F(MapCommandsProgram, AmputatingARangeWithTheCurrentMapIsRefusedAndOtherRangesGo) {
  test::WriteProject(dir.path(), {{10, "Ten", 20, 12}, {12, "Twelve", 20, 12}, {15, "Fifteen", 20, 12},
                                  {20, "Twenty", 20, 12}, {22, "Twentytwo", 20, 12}},
                     15);
  const auto before = test::ReadMaps(dir.path());
  // The list keeps its page: the second amputation starts where the first one ended.
  auto r = Run("wait 500\n" + MenuItem(test::kFileMenu, 5) + "text START\n" + test::ListPage(0, 10) + ListRow(0) +
               "text END\n" + test::ListPage(10, 20) + ListRow(0) + "text REFUSED\npress ENTER\nwait 300\n" +
               MenuItem(test::kFileMenu, 5) + ListRow(0) + ListRow(2) + "text ASK\npress ENTER\nwait 800\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Rows("START")[4].substr(4, 32), "?      TO START AMPUTATE       ?");
  EXPECT_EQ(Rows("END")[4].substr(4, 32), "?       TO END AMPUTATE        ?");
  const std::string refused = Screen("REFUSED");
  for (const char* line : {"The currently loaded map", "is within that range!", "NON-AMPUTATENESS!!", "Wah!"})
    EXPECT_NE(refused.find(line), std::string::npos) << line << "\n" << refused;
  const std::string ask = Screen("ASK");
  EXPECT_NE(ask.find("Are you sure you"), std::string::npos) << ask;
  EXPECT_NE(ask.find("you want to delete"), std::string::npos);

  auto maps = test::ReadMaps(dir.path());
  ASSERT_EQ(maps.size(), 3u);
  for (int s : {10, 12, 15}) EXPECT_EQ(maps[s].planes, before.at(s).planes) << s;
  EditorHeader header = test::ReadMapHeader(dir.path());
  for (int s : {20, 22}) {
    EXPECT_FALSE(header.SlotUsed(s)) << s;
    EXPECT_EQ(header.headerLength[static_cast<std::size_t>(s)], 0) << s;
  }
  EXPECT_EQ(header.headerLength[15], 38);
}

TEST_F(MapCommandsProgram, OpeningDeletingAndGoingBackToTheLastMap) {
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}, {1, "One", 21, 12}, {2, "Two", 22, 12}}, 0);
  auto r = Run("wait 500\npress ALT+O\nwait 300\ntext EDIT\n" + ListRow(1) + "press ALT+M\nwait 500\n"
               "press ALT+O\nwait 300\ntext AT0\npress ESC\nwait 300\npress ALT+M\nwait 500\n"
               "press ALT+D\nwait 300\ntext DELETE\n" + ListRow(1) + "text REFUSED\npress ENTER\nwait 300\n"
               "press ALT+D\nwait 300\n" + ListRow(2) + "text ASK\npress ENTER\nwait 800\n"
               "press ALT+D\nwait 300\n" + ListRow(0) + "press ESC\nwait 300\n"
               "press ALT+O\nwait 300\ntext AT1\npress ESC\nwait 300\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Rows("EDIT")[4].substr(4, 32), "?           TO EDIT            ?");
  EXPECT_EQ(ListText("AT0", 0), "* 0    Zero") << "Alt-M went back to map 0";
  EXPECT_EQ(Rows("DELETE")[4].substr(4, 32), "?          TO DELETE           ?");
  const std::string refused = Screen("REFUSED");
  for (const char* line : {"I'm just not gonna stand for", "you deleting the map you're", "currently editing. I'm not",
                           "gonna doit. Nope.", " Gee... "})
    EXPECT_NE(refused.find(line), std::string::npos) << line << "\n" << refused;
  const std::string ask = Screen("ASK");
  EXPECT_NE(ask.find("you want to delete"), std::string::npos) << ask;
  EXPECT_NE(ask.find("Two?"), std::string::npos) << ask;
  EXPECT_EQ(ListText("AT1", 1), "* 1    One") << "the second Alt-M went to map 1";
  EXPECT_EQ(ListText("AT1", 2), "  2    --not created yet--");
  EXPECT_EQ(ListText("AT1", 0), "  0    Zero") << "the escaped question kept map 0";

  auto maps = test::ReadMaps(dir.path());
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0].planes, GeneratedPlanes(0, 20, 12));
  EXPECT_EQ(maps[1].planes, GeneratedPlanes(1, 21, 12));
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).mapSlot, 1);
  const std::string header = kit::test::ReadText(dir / "MAPSVN4.H");
  EXPECT_NE(header.find("ONE_MAP"), std::string::npos) << header;
  EXPECT_EQ(header.find("TWO_MAP"), std::string::npos) << "the deleted map left the header file:\n" << header;
}

TEST_F(MapCommandsProgram, MapStatsCountTheTilesIconsAndTheSizeInTheFiles) {
  struct Case {
    std::uint16_t planes;
    std::vector<std::string> lines;
  } cases[] = {
      {kBackgroundPlane | kForegroundPlane | kInfoPlane,
       {"Width   : 64", "Height  : 64", "Name    : Stats", "Planes  : BACK,FORE,INFO", "Unique Bkgnd Tiles: 40",
        "Unique Frgnd Tiles: 6", "Amount of Icons: 64", "Size of map: 25K"}},
      {kBackgroundPlane, {"Planes  : BACK", "Unique Frgnd Tiles: 0", "Amount of Icons: 0", "Size of map: 9K"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planes);
    TempDir folder;
    test::ProjectSpec spec;
    spec.planeFlags = c.planes;
    spec.tileInfoMPlanes = c.planes & kForegroundPlane ? 1 : 0;
    test::WriteProject(folder.path(), {{0, "Stats", 64, 64}}, spec, [](int, int plane, int x, int y) {
      switch (plane) {
        case 0: return static_cast<std::uint16_t>((x + y) % 40);
        case 1: return static_cast<std::uint16_t>((x * y) % 7);
        default: return static_cast<std::uint16_t>(x == y ? 3 : 0);
      }
    });
    auto r = RunIn(folder.path(), "wait 500\npress I\nwait 300\ntext STATS\npress ENTER\nwait 300\n" + std::string(kQuit));
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string stats = kit::test::ReadText(folder / "OUT" / "STATS.txt");
    EXPECT_NE(stats.find("MAP STATS"), std::string::npos) << stats;
    for (const std::string& line : c.lines) EXPECT_NE(stats.find(line + " "), std::string::npos) << line << "\n" << stats;
  }
}

TEST_F(MapCommandsProgram, MapEdgesGrowAndShrinkAtEveryEdge) {
  test::WriteProject(dir.path(), {{0, "Square", 10, 10}}, 0);
  auto edge = [](int col, int row, const std::string& amount) {
    return "click " + DialogAt(17, 14, col, row) + "\nwait 300\ntype " + amount + "\npress ENTER\nwait 300\n";
  };
  auto r = Run("wait 500\n" + MenuItem(test::kEditMenu, 7) + "text EDGES\n" + edge(7, 4, "2") + "text TOP\n" +
               edge(3, 6, "-3") + edge(7, 8, "-1") + edge(11, 6, "+4") + "text DONE\nclick " + DialogAt(17, 14, 6, 12) +
               "\nwait 500\npress ALT+S\nwait 500\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string edges = Screen("EDGES");
  EXPECT_NE(edges.find("  PICK MAP EDGE"), std::string::npos) << edges;
  EXPECT_NE(edges.find("    TO CHANGE"), std::string::npos);
  EXPECT_NE(edges.find("W:10, H:10"), std::string::npos);
  EXPECT_NE(Screen("TOP").find("W:10, H:12"), std::string::npos) << Screen("TOP");
  EXPECT_NE(Screen("DONE").find("W:11, H:11"), std::string::npos) << Screen("DONE");

  // Two rows at the top, three columns off the left, a row off the bottom, four columns at
  // the right; new cells hold the selection of a fresh start (all 0).
  auto maps = test::ReadMaps(dir.path());
  const MapData& m = maps.at(0);
  ASSERT_EQ(m.record.width, 11);
  ASSERT_EQ(m.record.height, 11);
  for (int p = 0; p < kPlaneCount; ++p)
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 11; ++x) {
        const std::uint16_t expected = y < 2 || x >= 7 ? 0 : test::Generated(0, p, x + 3, y - 2);
        EXPECT_EQ(m.planes[static_cast<std::size_t>(p)][static_cast<std::size_t>(y * 11 + x)], expected)
            << p << " " << x << "," << y;
      }
}

TEST_F(MapCommandsProgram, EveryRefusalShowsItsMessageAndChangesNothing) {
  using Setup = std::function<void(const fs::path&)>;
  auto plain = [](const fs::path& d) { test::WriteProject(d, {{0, "Zero", 20, 12}}, 0); };
  auto withSpec = [](std::function<void(test::ProjectSpec&)> change) {
    return [change](const fs::path& d) {
      test::ProjectSpec spec;
      spec.currentSlot = 0;
      change(spec);
      test::WriteProject(d, {{0, "Zero", 20, 12}}, spec, test::Generated);
    };
  };
  auto withOther = [plain](std::function<void(test::ProjectSpec&)> change, bool damaged = false) {
    return [=](const fs::path& d) {
      plain(d);
      fs::create_directory(d / "OTHER");
      test::ProjectSpec spec;
      change(spec);
      test::WriteProject(d / "OTHER", {{4, "Four", 20, 12}}, spec, test::Generated);
      if (damaged) {
        kit::Bytes b = kit::test::ReadBytes(d / "OTHER" / "MAPTHEAD.VN4");
        b.resize(200);
        kit::test::WriteBytes(d / "OTHER" / "MAPTHEAD.VN4", b);
      }
    };
  };
  const std::string iconRows = MenuItem(test::kFileMenu, 8);
  const std::string edges = MenuItem(test::kEditMenu, 7);
  const std::string planes = MenuItem(test::kEditMenu, 5) + "click " + DialogAt(26, 6, 2, 4) + "\nwait 300\n";
  const std::string copy = MenuItem(test::kMiscMenu, 8);
  const std::string import = MenuItem(test::kFileMenu, 7);
  const std::string newPath = "click " + DialogAt(14, 10, 4, 2) + "\nwait 300\n";
  const std::string importButton = "click " + DialogAt(14, 10, 4, 5) + "\nwait 300\n";
  auto typed = [](const std::string& text) { return "type " + text + "\npress ENTER\nwait 300\n"; };
  struct Case {
    const char* what;
    Setup setup;
    std::string script;          // up to the message
    std::vector<std::string> message;
    std::string after = "";      // what leaves the command after the message is dismissed
  } cases[] = {
      {"the current map deleted", plain, "press ALT+D\nwait 300\n" + ListRow(0),
       {"I'm just not gonna stand for", "gonna doit. Nope."}},
      {"the current map amputated", plain, MenuItem(test::kFileMenu, 5) + ListRow(0) + ListRow(0),
       {"The currently loaded map", "NON-AMPUTATENESS!!"}},
      {"no columns left", plain, edges + "click " + DialogAt(17, 14, 3, 6) + "\nwait 300\n" + typed("-20"),
       {"Invalid Map width!"}},
      {"more than 65536 bytes a plane", plain, edges + "click " + DialogAt(17, 14, 7, 8) + "\nwait 300\n" + typed("2000"),
       {"Invalid Map height!"}},
      {"no icon plane", withSpec([](test::ProjectSpec& s) { s.planeFlags = kBackgroundPlane | kForegroundPlane; }),
       iconRows, {"You don't have an icon plane!"}},
      {"no icon row left", plain, iconRows + typed("-72"), {"Can't do that: at least one", "row of icons must stay!"}},
      {"more than 50 icon rows", plain, iconRows + typed("999"), {"Can't do that: there can be", "at most 50 rows of icons!"}},
      {"fewer masked tiles than icons to remove", withSpec([](test::ProjectSpec& s) { s.masked = 10; }),
       iconRows + typed("-5"), {"There aren't that many", "masked tiles to delete!"}},
      {"foreground tiles below 1", plain, iconRows + typed("-5"),
       {"Map 0 (Zero)", "has foreground tiles that", "would go below 1!"}},
      {"TILEINFOM rows copied from past the masked tiles", plain, copy + typed("20") + typed("0") + typed("1"),
       {"The From rows don't fit", "in the 30 masked tiles!"}},
      {"TILEINFOM rows copied to past the masked tiles", plain, copy + typed("0") + typed("25") + typed("1"),
       {"The To rows don't fit", "in the 30 masked tiles!"}},
      {"no TILEINFOM rows", plain, copy + typed("0") + typed("0") + typed("0"), {"Rows must be at least 1!"}},
      {"an eleventh TILEINFO plane", withSpec([](test::ProjectSpec& s) { s.tileInfoPlanes = 10; }),
       planes + "press ENTER\nwait 300\n", {"You already have 10 TILEINFO", "planes defined!"}},
      {"an eleventh TILEINFOM plane", withSpec([](test::ProjectSpec& s) { s.tileInfoMPlanes = 10; }),
       planes + "click " + DialogAt(24, 4, 14, 2) + "\nwait 300\n", {"You already have 10 TILEINFOM", "planes defined!"}},
      {"a TILEINFOM plane without masked tiles",
       withSpec([](test::ProjectSpec& s) {
         s.masked = 0;
         s.tileInfoMPlanes = 0;
       }),
       planes + "click " + DialogAt(24, 4, 14, 2) + "\nwait 300\n", {"You crazy shit! You don't", "have any masked tiles!", " Duh! "}},
      {"an import folder without map files", plain, import + newPath + typed("NOWHERE"),
       {"Can't find any QOR5", "map files at that path."}, "press ESC\nwait 300\n"},
      {"an import folder that lost its map files",
       [plain](const fs::path& d) {
         plain(d);
         ProjectInfo info = test::ReadProjectInfo(d);
         info.SetImportFolder("GONE\\");
         test::WriteProjectInfo(d, info);
       },
       import + importButton, {"Having problems with your path!"}, "press ESC\nwait 300\n"},
      {"an import of other tile counts", withOther([](test::ProjectSpec& s) { s.tiles = 41; }),
       import + newPath + typed("OTHER") + importButton, {"That project has 41 tiles", "and 30 masked tiles, this", "one 40 and 30!"},
       "press ESC\nwait 300\n"},
      {"an import of other planes", withOther([](test::ProjectSpec& s) { s.planeFlags = kBackgroundPlane | kInfoPlane; }),
       import + newPath + typed("OTHER") + importButton, {"That project's maps have", "BACK,INFO planes, this one's", "BACK,FORE,INFO!"},
       "press ESC\nwait 300\n"},
      {"an import of damaged files", withOther([](test::ProjectSpec&) {}, true),
       import + newPath + typed("OTHER") + importButton, {"That project's map files", "can't be read!"},
       "press ESC\nwait 300\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    c.setup(folder.path());
    const kit::Bytes head = kit::test::ReadBytes(folder / "MAPTHEAD.VN4"), temp = kit::test::ReadBytes(folder / "MAPTEMP.VN4");
    auto r = RunIn(folder.path(), "wait 500\n" + c.script + "text MSG\npress ENTER\nwait 300\n" + c.after + kQuit);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Thanks for using QOR5!\n") << "no save question: nothing was modified";
    const std::string msg = kit::test::ReadText(folder / "OUT" / "MSG.txt");
    for (const std::string& line : c.message) EXPECT_NE(msg.find(line), std::string::npos) << line << "\n" << msg;
    EXPECT_EQ(kit::test::ReadBytes(folder / "MAPTHEAD.VN4"), head);
    EXPECT_EQ(kit::test::ReadBytes(folder / "MAPTEMP.VN4"), temp);
    const auto planes = test::ReadMaps(folder.path()).at(0).planes;
    EXPECT_EQ(planes[0], GeneratedPlanes(0, 20, 12)[0]);
    EXPECT_EQ(planes[1], GeneratedPlanes(0, 20, 12)[1]);
  }
}

}  // namespace
}  // namespace qor5
