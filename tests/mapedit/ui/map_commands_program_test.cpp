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

// One Enter answers one question, so this ending suits a run that leaves no unsaved edit. With a
// modified map a second question follows, which needs an Enter of its own, as in the map names
// test, whose script spells out its own quit.
constexpr const char* kQuit = "press ALT+X\nwait 300\npress ENTER\nwait 500\n";

// gtest builds a new fixture object for each test, so dir is a different folder each time and no
// project, script or screen text passes from one test to the next. The usual path is: write a
// project into dir, let Run play a script on it, check the screens the script saved with "text
// NAME", then read the project files back.
class MapCommandsProgram : public ::testing::Test {
 protected:
  // The environment belongs to the whole test process, so it is set again before each test, even
  // if an earlier one ended early. The final 1 makes setenv replace a value from the caller's
  // shell. A test that needs a print command sets QOR5_PRINT itself, after this.
  void SetUp() override {
    setenv("QOR5_XMS", "private", 1);
    unsetenv("QOR5_BACKEND");
    unsetenv("QOR5_PRINT");
  }

  // Plays the script on the fixture's own folder. A caller that passes args replaces the default,
  // so it has to name NOABOUT again if it wants it.
  kit::test::RunResult Run(const std::string& script, std::vector<std::string> args = {"NOABOUT"}) {
    return RunIn(dir.path(), script, std::move(args));
  }
  // Static and given its folder, because the tests that loop over cases make a separate TempDir
  // for each case instead of using dir. A second run in the same folder reuses RUN.TXT and OUT:
  // read a screen before starting another run that saves one under the same name.
  static kit::test::RunResult RunIn(const fs::path& folder, const std::string& script,
                                    std::vector<std::string> args = {"NOABOUT"}) {
    kit::test::WriteText(folder / "RUN.TXT", script);
    // The names are relative because the program is started with folder as its working directory.
    // Rows and Screen depend on "OUT" here; change the three together.
    std::vector<std::string> all = {"--script", "RUN.TXT", "--shots", "OUT"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("qor5", all, folder, "", 300);
  }
  // Gives a saved screen as rows, for checks where the position counts: the first index is the
  // screen row and substr picks the columns. Screen gives the same file as one string, for checks
  // that a text is there at all.
  std::vector<std::string> Rows(const std::string& name) { return Rows(dir.path(), name); }
  static std::vector<std::string> Rows(const fs::path& folder, const std::string& name) {
    return test::ScreenTextRows(kit::test::ReadText(folder / "OUT" / (name + ".txt")));
  }
  // A search in this string works within one screen row, which is why the tests look for a message
  // of several rows line by line.
  std::string Screen(const std::string& name) { return kit::test::ReadText(dir / "OUT" / (name + ".txt")); }
  // The row of the map list showing slot `first` + r: "*" or blank, the number, the name.
  std::string ListText(const std::string& shot, int r) {
    // The list's first entry is on screen row 8, so r = 3 reads row 11. On the first page r is
    // also the slot number, which the callers rely on.
    std::string row = Rows(shot)[static_cast<std::size_t>(8 + r)];
    // Keeps 26 cells from column 5. The size test guards substr, which throws when the start lies
    // past the end of a short row.
    row = row.size() > 5 ? row.substr(5, 26) : "";
    // Cuts the trailing blanks. For a row of blanks find_last_not_of returns npos, npos + 1 wraps
    // to 0, and the result is an empty string.
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  std::pair<kit::Bytes, kit::Bytes> MapFiles() const {
    return {kit::test::ReadBytes(dir / "MAPTHEAD.VN4"), kit::test::ReadBytes(dir / "MAPTEMP.VN4")};
  }

  TempDir dir;
};

// The planes of a generated map, as the map files hold them.
std::array<std::vector<std::uint16_t>, kPlaneCount> GeneratedPlanes(int slot, int width, int height) {
  // Cells are appended row by row, so cell x, y ends up at index y * width + x, the order in which
  // the map files are compared. Whole vectors are compared with these, so a wrong plane size fails
  // as well as a wrong value.
  std::array<std::vector<std::uint16_t>, kPlaneCount> planes;
  for (int p = 0; p < kPlaneCount; ++p)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) planes[static_cast<std::size_t>(p)].push_back(test::Generated(slot, p, x, y));
  return planes;
}

// A cell takes 2 bytes, so 65536 bytes are 32768 cells. The sizes lie on both sides of that: 257 x
// 128 is 65792 bytes and refused, 256 x 128 is exactly 65536 and taken, 182 x 182 is 66248 and
// refused, 181 x 181 is 65522 and taken.
TEST_F(MapCommandsProgram, CreateMapTakesPlanesUpTo65536BytesAndAsksAgainForLarger) {
  test::WriteProject(dir.path(), {{0, "First", 20, 12}}, 0);
  // The second pair of numbers follows without reopening the command, because a refused size
  // brings the size dialog back with the map's name kept. If the dialog closed instead, these keys
  // would go to the map view and no "Wide" map would appear.
  const std::string refusedThenTaken =
      "type 257\npress ENTER\ntype 128\npress ENTER\nwait 200\npress ENTER\nwait 800\n"
      "type 256\npress ENTER\ntype 128\npress ENTER\nwait 200\npress ENTER\nwait 800\n";
  // The height of the last map is typed as $B5, which is 11 * 16 + 5 = 181, so the run also covers
  // hexadecimal entry in a number field.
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

  // The maps are keyed by slot, and operator[] on a missing slot would insert an empty map. The
  // asserted size comes first, so that the checks below read maps that were in the files.
  auto maps = test::ReadMaps(dir.path());
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps[0].planes, GeneratedPlanes(0, 20, 12)) << "the first map is as it was";
  EXPECT_EQ(maps[1].record.width, 256);
  EXPECT_EQ(maps[1].record.height, 128);
  EXPECT_EQ(maps[1].record.Name(), "Wide");
  // A created map starts with zeros. The vector's length, 256 * 128 = 32768, also checks that the
  // plane was stored at full size.
  EXPECT_EQ(maps[1].planes[2], std::vector<std::uint16_t>(256 * 128, 0));
  EXPECT_EQ(maps[2].record.width, 181);
  EXPECT_EQ(maps[2].record.height, 181);
  // Reads the last map back through the program's own dump. The output is cut at "background:", so
  // the name, size and planes are compared but not the cell values; were that word absent, find
  // would give npos and the whole output would fail the comparison.
  auto dump = RunProgram("qor5", {"--dump-map", "VN4", "2"}, dir.path());
  EXPECT_EQ(dump.status, 0) << dump.output;
  EXPECT_EQ(dump.output.substr(0, dump.output.find("background:")), "name: Square\nwidth: 181\nheight: 181\nplanes: 7\n");
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).mapSlot, 2) << "the new map is the current one";
  EXPECT_NE(kit::test::ReadText(dir / "MAPSVN4.H").find("SQUARE_MAP"), std::string::npos)
      << "the header file names the created maps";
}

// Map 3 is current and slot 7 is empty, so the swap has to move a map, leave a hole behind and
// carry the current slot along. Map 5 takes no part and shows whether a neighbour is disturbed.
TEST_F(MapCommandsProgram, SwappingTheCurrentMapWithAnEmptySlotMovesItThere) {
  test::WriteProject(dir.path(), {{3, "Three", 20, 12}, {5, "Five", 24, 12}}, 3);
  // After the second pick the list is up again, which AGAIN records; Escape is needed to leave it
  // before Alt+S can reach the editor.
  auto r = Run("wait 500\npress ALT+W\nwait 300\ntext FIRST\n" + ListRow(3) + "text SECOND\n" + ListRow(7) +
               "text AGAIN\npress ESC\nwait 300\npress ALT+S\nwait 500\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Rows("FIRST")[4].substr(4, 32), "?           TO SWAP            ?");
  // The second list names the map picked in the first, so this title also proves that the click on
  // row 3 chose "Three".
  EXPECT_EQ(Rows("SECOND")[4].substr(4, 32), "?     TO SWAP WITH 'Three'     ?");
  EXPECT_EQ(ListText("AGAIN", 3), "  3    --not created yet--");
  EXPECT_EQ(ListText("AGAIN", 7), "* 7    Three");
  EXPECT_EQ(ListText("AGAIN", 5), "  5    Five");

  auto maps = test::ReadMaps(dir.path());
  ASSERT_EQ(maps.size(), 2u);
  // Checked before maps[7] is read, since operator[] would otherwise create the entry being looked
  // for.
  ASSERT_EQ(maps.count(7), 1u);
  EXPECT_EQ(maps[7].record.Name(), "Three");
  EXPECT_EQ(maps[7].planes, GeneratedPlanes(3, 20, 12));
  EXPECT_EQ(maps[5].planes, GeneratedPlanes(5, 24, 12));
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).mapSlot, 7) << "the current slot followed its map";
}

// The first range, 10 to 20, holds the current map 15 and is refused as a whole: 10 and 12 must
// survive although they could have been deleted. The second, 20 to 22, runs over the empty slot 21
// and deletes the two maps around it.
TEST_F(MapCommandsProgram, AmputatingARangeWithTheCurrentMapIsRefusedAndOtherRangesGo) {
  test::WriteProject(dir.path(), {{10, "Ten", 20, 12}, {12, "Twelve", 20, 12}, {15, "Fifteen", 20, 12},
                                  {20, "Twenty", 20, 12}, {22, "Twentytwo", 20, 12}},
                     15);
  // Read before the run, so that the surviving maps are compared with what was on disk and not
  // with a fresh computation.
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
  // A deleted map must vanish from the map header itself: the slot no longer counts as used and
  // its record length is 0. Slot 15 below is the counter-check that a kept map still has its
  // length.
  EditorHeader header = test::ReadMapHeader(dir.path());
  for (int s : {20, 22}) {
    EXPECT_FALSE(header.SlotUsed(s)) << s;
    EXPECT_EQ(header.headerLength[static_cast<std::size_t>(s)], 0) << s;
  }
  EXPECT_EQ(header.headerLength[15], 38);
}

// Alt+M swaps the current map with the last one. Opening 1 from 0 makes 0 the last; the first
// Alt+M returns to 0 and the second to 1. From there map 1 is refused for deletion as the current
// one, map 2 is deleted, and map 0 is kept because its question is escaped.
TEST_F(MapCommandsProgram, OpeningDeletingAndGoingBackToTheLastMap) {
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}, {1, "One", 21, 12}, {2, "Two", 22, 12}}, 0);
  auto r = Run("wait 500\npress ALT+O\nwait 300\ntext EDIT\n" + ListRow(1) + "press ALT+M\nwait 500\n"
               "press ALT+O\nwait 300\ntext AT0\npress ESC\nwait 300\npress ALT+M\nwait 500\n"
               "press ALT+D\nwait 300\ntext DELETE\n" + ListRow(1) + "text REFUSED\npress ENTER\nwait 300\n"
               "press ALT+D\nwait 300\n" + ListRow(2) + "text ASK\npress ENTER\nwait 800\n"
               "press ALT+D\nwait 300\n" + ListRow(0) + "press ESC\nwait 300\n"
               "press ALT+O\nwait 300\ntext AT1\npress ESC\nwait 300\n" + MenuItem(0, 8) + "text HELP\n" + ListRow(0) +
               kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Rows("EDIT")[4].substr(4, 32), "?           TO EDIT            ?");
  EXPECT_EQ(ListText("AT0", 0), "* 0    Zero") << "Alt-M went back to map 0";
  EXPECT_EQ(Rows("DELETE")[4].substr(4, 32), "?          TO DELETE           ?");
  const std::string refused = Screen("REFUSED");
  for (const char* line : {"I'm just not gonna stand for", "you deleting the map you're", "currently editing. I'm not",
                           "gonna doit. Nope.", " Gee... "})
    EXPECT_NE(refused.find(line), std::string::npos) << line << "\n" << refused;
  // The question names the map, so the click on row 2 is known to have picked "Two" before Enter
  // deletes it.
  const std::string ask = Screen("ASK");
  EXPECT_NE(ask.find("you want to delete"), std::string::npos) << ask;
  EXPECT_NE(ask.find("Two?"), std::string::npos) << ask;
  EXPECT_EQ(ListText("AT1", 1), "* 1    One") << "the second Alt-M went to map 1";
  EXPECT_EQ(ListText("AT1", 2), "  2    --not created yet--");
  EXPECT_EQ(ListText("AT1", 0), "  0    Zero") << "the escaped question kept map 0";

  // This list is opened from the first menu, and the pick of row 0 in it makes map 0 current once
  // more. That is why slot 0, and not 1, is expected in the project information at the end.
  EXPECT_EQ(Rows("HELP")[4].substr(4, 32), "?           TO EDIT            ?") << "Edit New Map in the \" ? \" menu";

  auto maps = test::ReadMaps(dir.path());
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0].planes, GeneratedPlanes(0, 20, 12));
  EXPECT_EQ(maps[1].planes, GeneratedPlanes(1, 21, 12));
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).mapSlot, 0) << "the last map chosen, from the \" ? \" menu";
  const std::string header = kit::test::ReadText(dir / "MAPSVN4.H");
  EXPECT_NE(header.find("ONE_MAP"), std::string::npos) << header;
  EXPECT_EQ(header.find("TWO_MAP"), std::string::npos) << "the deleted map left the header file:\n" << header;
}

// The generated values make the counts easy to derive on a 64 x 64 map. (x + y) % 40 takes the 40
// values 0 to 39; x * y % 7 takes 0 to 6, and 0 is not counted as a foreground tile, leaving 6;
// the icons stand on the diagonal, 64 of them. A plane is 64 * 64 * 2 = 8192 bytes, so three
// planes are 24K of the 25K shown and one plane 8K of the 9K.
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
    // Both cases save a screen named STATS, so they get separate folders and go through RunIn
    // instead of Run.
    TempDir folder;
    test::ProjectSpec spec;
    spec.planeFlags = c.planes;
    // & binds tighter than ?:, so this tests the foreground bit. The project without a foreground
    // plane is written with no TILEINFOM planes either.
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
    // The blank added to the line makes the match end where the value ends: "Planes  : BACK" would
    // otherwise be found in "BACK,FORE,INFO" too, and a width of 64 in 640.
    for (const std::string& line : c.lines) EXPECT_NE(stats.find(line + " "), std::string::npos) << line << "\n" << stats;
  }
}

// The size goes 10 x 10, then 10 x 12 after the top, 7 x 12 after the left, 7 x 11 after the
// bottom and 11 x 11 after the right edge. Growing at the top and shrinking at the left are the
// telling steps, since they shift the cells that stay.
TEST_F(MapCommandsProgram, MapEdgesGrowAndShrinkAtEveryEdge) {
  test::WriteProject(dir.path(), {{0, "Square", 10, 10}}, 0);
  // Clicks the button of one edge at a cell of the 17 x 14 dialog and types the amount. A number
  // without a sign grows the map just as one with "+" does.
  auto edge = [](int col, int row, const std::string& amount) {
    return "click " + DialogAt(17, 14, col, row) + "\nwait 300\ntype " + amount + "\npress ENTER\nwait 300\n";
  };
  // The dialog stays open from one change to the next, so the edges follow each other without the
  // menu. The click at 6, 12 leaves it, and Alt+S is needed because the new size is in memory
  // until then, while the checks read the files.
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
        // Undoes the shifts: cell 0, 2 of the result is cell 3, 0 of the old map. The old columns
        // 3 to 9 fill columns 0 to 6, so those from 7 on are new, and the last row, 10, holds old
        // row 8 because row 9 was cut off.
        const std::uint16_t expected = y < 2 || x >= 7 ? 0 : test::Generated(0, p, x + 3, y - 2);
        EXPECT_EQ(m.planes[static_cast<std::size_t>(p)][static_cast<std::size_t>(y * 11 + x)], expected)
            << p << " " << x << "," << y;
      }
}

// Each case sets up a project that provokes one refusal, plays the keys up to the message, saves
// it as MSG and dismisses it. The project must then be unchanged on disk, and the editor must quit
// without a save question, which shows that the map in memory was not marked as modified.
TEST_F(MapCommandsProgram, EveryRefusalShowsItsMessageAndChangesNothing) {
  using Setup = std::function<void(const fs::path&)>;
  auto plain = [](const fs::path& d) { test::WriteProject(d, {{0, "Zero", 20, 12}}, 0); };
  // Wraps a change to the default project description into a setup function. The returned lambda
  // holds its own copy of change, because it is called from the loop, long after this call has
  // returned.
  auto withSpec = [](std::function<void(test::ProjectSpec&)> change) {
    return [change](const fs::path& d) {
      test::ProjectSpec spec;
      spec.currentSlot = 0;
      change(spec);
      test::WriteProject(d, {{0, "Zero", 20, 12}}, spec, test::Generated);
    };
  };
  // Adds a second project in the subfolder OTHER to the plain one, for the import cases. The
  // captures are copies here too, as the setup runs later.
  auto withOther = [plain](std::function<void(test::ProjectSpec&)> change, bool damaged = false) {
    return [=](const fs::path& d) {
      plain(d);
      fs::create_directory(d / "OTHER");
      test::ProjectSpec spec;
      change(spec);
      test::WriteProject(d / "OTHER", {{4, "Four", 20, 12}}, spec, test::Generated);
      // Cuts the other project's map header to 200 bytes. Its information about tiles and planes
      // is left as written, so the import passes those comparisons and stops at reading the maps.
      if (damaged) {
        kit::Bytes b = kit::test::ReadBytes(d / "OTHER" / "MAPTHEAD.VN4");
        b.resize(200);
        kit::test::WriteBytes(d / "OTHER" / "MAPTHEAD.VN4", b);
      }
    };
  };
  const std::string iconRows = MenuItem(test::kFileMenu, 8);
  const std::string edges = MenuItem(test::kEditMenu, 7);
  // Opens the TILEINFO/M dialog and clicks its Add button; the case then chooses between TILEINFO,
  // with Enter, and TILEINFOM, with a click.
  const std::string planes = MenuItem(test::kEditMenu, 5) + "click " + DialogAt(26, 6, 2, 4) + "\nwait 300\n";
  const std::string copy = MenuItem(test::kMiscMenu, 8);
  const std::string import = MenuItem(test::kFileMenu, 7);
  const std::string newPath = "click " + DialogAt(14, 10, 4, 2) + "\nwait 300\n";
  // The import cases either type a new path first and then click this button, or click it at once
  // to use the folder stored in the project information.
  const std::string importButton = "click " + DialogAt(14, 10, 4, 5) + "\nwait 300\n";
  // Fills one input field. The amounts follow from rows of 18 icons and four rows at the start:
  // -72 would leave no row, 999 needs 56 more rows, and -5 rounds to a whole row of 18, more than
  // 10 masked tiles. For the TILEINFOM copy, 20 + 18 = 38 and 25 + 18 = 43 both pass the 30 masked
  // tiles.
  auto typed = [](const std::string& text) { return "type " + text + "\npress ENTER\nwait 300\n"; };
  // The message lists parts that must be on the screen, not the full text. Two amounts used below
  // for the map edges: 20 - 20 leaves 0 columns, and 2000 more rows make 20 * 2012 * 2 = 80480
  // bytes a plane.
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
         // The TILEINFOM planes go together with the masked tiles they describe, so the refusal
         // comes from adding a plane and not from a project that contradicts itself.
         s.masked = 0;
         s.tileInfoMPlanes = 0;
       }),
       planes + "click " + DialogAt(24, 4, 14, 2) + "\nwait 300\n", {"You crazy shit! You don't", "have any masked tiles!", " Duh! "}},
      {"an import folder without map files", plain, import + newPath + typed("NOWHERE"),
       {"Can't find any QOR5", "map files at that path."}, "press ESC\nwait 300\n"},
      {"an import folder that lost its map files",
       [plain](const fs::path& d) {
         plain(d);
         // The stored folder is changed after the project is written, so the import starts with a
         // path that does not exist. Unlike the NOWHERE case, nothing is typed: the refusal has to
         // come from the Import button.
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
    // Taken after the setup and before the run, as the state the refusal has to leave behind.
    const kit::Bytes head = kit::test::ReadBytes(folder / "MAPTHEAD.VN4"), temp = kit::test::ReadBytes(folder / "MAPTEMP.VN4");
    // Enter dismisses the message. The import cases still have their dialog open then, and their
    // "after" closes it with Escape, so that the Alt+X of the quit reaches the editor.
    auto r = RunIn(folder.path(), "wait 500\n" + c.script + "text MSG\npress ENTER\nwait 300\n" + c.after + kQuit);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Thanks for using QOR5!\n") << "no save question: nothing was modified";
    const std::string msg = kit::test::ReadText(folder / "OUT" / "MSG.txt");
    for (const std::string& line : c.message) EXPECT_NE(msg.find(line), std::string::npos) << line << "\n" << msg;
    EXPECT_EQ(kit::test::ReadBytes(folder / "MAPTHEAD.VN4"), head);
    EXPECT_EQ(kit::test::ReadBytes(folder / "MAPTEMP.VN4"), temp);
    // planes is a copy: the map returned by ReadMaps is destroyed at the end of this statement,
    // and a reference into it would dangle. The comparison stops at plane 1, since one case writes
    // a project without the icon plane; the file bytes above cover the rest.
    const auto planes = test::ReadMaps(folder.path()).at(0).planes;
    EXPECT_EQ(planes[0], GeneratedPlanes(0, 20, 12)[0]);
    EXPECT_EQ(planes[1], GeneratedPlanes(0, 20, 12)[1]);
  }
}


// Values of another project's maps, unlike those of this one.
std::uint16_t OtherValue(int slot, int plane, int x, int y) { return test::Generated(slot + 50, plane, x, y); }

// Slot 2 is empty in this project and slot 4 is taken, so the two imports cover a plain copy and a
// replacement. The other project's values come from OtherValue, so a map that was not really
// copied cannot pass for an imported one.
TEST_F(MapCommandsProgram, ImportMapsCopiesMapsOfAnotherProjectIntoTheSameSlots) {
  test::WriteProject(dir.path(), {{0, "Mine zero", 20, 12}, {4, "Mine four", 20, 12}}, 0);
  fs::create_directory(dir / "OTHER");
  test::WriteProject(dir / "OTHER", {{2, "Other two", 24, 12}, {4, "Other four", 30, 14}}, test::ProjectSpec{},
                     OtherValue);
  // The bytes of the other project before the run, to show at the end that importing from it did
  // not write to it.
  const kit::Bytes otherHead = kit::test::ReadBytes(dir / "OTHER" / "MAPTHEAD.VN4");
  const kit::Bytes otherTemp = kit::test::ReadBytes(dir / "OTHER" / "MAPTEMP.VN4");
  const std::string newPath = "click " + DialogAt(14, 10, 4, 2) + "\nwait 300\n";
  const std::string import = "click " + DialogAt(14, 10, 4, 5) + "\nwait 500\n";
  // The dialog stays open after each import, so the button is clicked again without the menu. New
  // Path is opened a second time just to see the path it now shows, and Escape leaves it
  // unchanged; the click at 4, 8 is the Exit button.
  auto r = Run("wait 500\n" + MenuItem(test::kFileMenu, 7) + "text DIALOG\n" + newPath +
               "text PATH\ntype OTHER\npress ENTER\nwait 500\n" + import + "text LIST\n" + ListRow(2) +
               "text ASK2\npress ENTER\nwait 800\n" + import + ListRow(4) + "text ASK4\npress ENTER\nwait 800\n" +
               newPath + "text PATH2\npress ESC\nwait 300\nclick " + DialogAt(14, 10, 4, 8) + "\nwait 500\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  const std::string dialog = Screen("DIALOG");
  for (const char* text : {"Map Importing", "New Path", " Import ", "  Exit  "})
    EXPECT_NE(dialog.find(text), std::string::npos) << text << "\n" << dialog;
  EXPECT_NE(Screen("PATH").find("- current dir -"), std::string::npos) << Screen("PATH");
  EXPECT_NE(Screen("PATH").find("Current Path:"), std::string::npos);
  EXPECT_EQ(Rows("LIST")[4].substr(4, 32), "?          TO IMPORT           ?");
  EXPECT_EQ(ListText("LIST", 2), "  2    Other two") << "the list shows the other project's maps";
  EXPECT_EQ(ListText("LIST", 4), "  4    Other four");
  // This project does have a map 0, so an empty row here proves that the list was filled from the
  // other project.
  EXPECT_EQ(ListText("LIST", 0), "  0    --not created yet--");
  const std::string ask2 = Screen("ASK2"), ask4 = Screen("ASK4");
  EXPECT_NE(ask2.find("Are you SURE you want to"), std::string::npos) << ask2;
  EXPECT_NE(ask2.find("Import Other two?"), std::string::npos) << ask2;
  // The warning about replacing a map belongs to a taken slot, so it must be absent for slot 2 and
  // present, with the old map's name, for slot 4.
  EXPECT_EQ(ask2.find("replaces"), std::string::npos) << "slot 2 was empty here";
  EXPECT_NE(ask4.find("Import Other four?"), std::string::npos) << ask4;
  EXPECT_NE(ask4.find("It replaces 'Mine four'"), std::string::npos) << ask4;
  EXPECT_NE(ask4.find("in this project!"), std::string::npos) << ask4;
  EXPECT_NE(Screen("PATH2").find("OTHER\\"), std::string::npos) << Screen("PATH2");

  auto maps = test::ReadMaps(dir.path());
  auto other = test::ReadMaps(dir / "OTHER");
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps[0].planes, GeneratedPlanes(0, 20, 12));
  for (int s : {2, 4}) {
    EXPECT_EQ(maps[s].planes, other[s].planes) << s;
    EXPECT_EQ(maps[s].record.Name(), other[s].record.Name()) << s;
    EXPECT_EQ(maps[s].record.width, other[s].record.width) << s;
  }
  // "OTHER" was typed, and the folder is stored with a backslash at its end.
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).ImportFolder(), "OTHER\\");
  EXPECT_EQ(kit::test::ReadBytes(dir / "OTHER" / "MAPTHEAD.VN4"), otherHead) << "the other project is only read";
  EXPECT_EQ(kit::test::ReadBytes(dir / "OTHER" / "MAPTEMP.VN4"), otherTemp);
  const std::string header = kit::test::ReadText(dir / "MAPSVN4.H");
  EXPECT_NE(header.find("OTHER_TWO_MAP"), std::string::npos) << header;
  EXPECT_NE(header.find("OTHER_FOUR_MAP"), std::string::npos) << header;
}

// Maps whose planes compress slowly: values without runs, so that compressing them takes
// long enough for a key to come in between.
std::uint16_t NoiseValue(int slot, int plane, int x, int y) {
  // Mixes slot, plane and position into one number. The multiplication below may overflow, which
  // is well defined for unsigned values and just wraps, so the same arguments give the same noise
  // on each platform.
  std::uint32_t h = static_cast<std::uint32_t>(slot * 7919 + plane * 104729 + y * 1543 + x * 31);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // Keeps the values within the project's tiles: plane 0 gets h % 40, which is 0 to 39, and the
  // other planes h % 29 + 1, which is 1 to 29 and so has no empty cells.
  return static_cast<std::uint16_t>(h % (plane == 0 ? 40 : 29) + (plane == 0 ? 0 : 1));
}

// Runs the same compression twice on equal projects, once as the batch command in a copy of the
// folder and once from the menu, and expects identical files. The batch run serves as the
// reference, so this test does not know the compressed format itself.
TEST_F(MapCommandsProgram, TorvicizeMapsWritesWhatTheBatchCommandWritesAndTheReport) {
  test::WriteProject(dir.path(), {{1, "Alpha", 40, 30}, {4, "Beta", 64, 40}, {9, "Gamma", 20, 12}}, 4);
  TempDir batch;
  // The copy is made before a run has written to dir, so both start from the same input. At this
  // point the folder holds plain files; copied after Run it would contain the OUT folder, which
  // copy_file does not accept.
  for (const auto& e : fs::directory_iterator(dir.path())) fs::copy_file(e.path(), batch / e.path().filename().string());
  auto b = RunProgram("qor5", {"--torvicize", "VN4"}, batch.path());
  ASSERT_EQ(b.status, 0) << b.output;
  const kit::Bytes head = kit::test::ReadBytes(dir / "MAPTHEAD.VN4"), temp = kit::test::ReadBytes(dir / "MAPTEMP.VN4");

  // The print command gets the report on its standard input and stores it under a relative name,
  // so that the test can find it in the project folder. The message is expected to show 'cp', the
  // first word, and not the full command.
  setenv("QOR5_PRINT", "cp  /dev/stdin PRINTED.TXT", 1);
  auto r = Run("wait 500\n" + MenuItem(test::kFileMenu, 9) + "wait 2000\ntext ASK\npress ENTER\nwait 800\ntext PRINTED\n"
               "press ENTER\nwait 300\n" + kQuit);
  // Removed right after the run, so that later runs in this process start without a print command.
  unsetenv("QOR5_PRINT");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  const std::string ask = Screen("ASK");
  EXPECT_NE(ask.find("Finished with compression."), std::string::npos) << ask;
  EXPECT_NE(ask.find("Print report on lengths?"), std::string::npos) << ask;
  const std::string printed = Screen("PRINTED");
  for (const char* line : {"The report on lengths is", "in MAPLEN.TXT", "and went to 'cp'."})
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;

  for (const char* name : {"GAMEMAPS.VN4", "MTEMP.TMP", "VN4MHEAD.OBJ"})
    EXPECT_EQ(kit::test::ReadBytes(dir / name), kit::test::ReadBytes(batch / name)) << name;
  const std::string report = kit::test::ReadText(dir / "MAPLEN.TXT");
  // The report file is the batch command's output followed by a form feed, the character that ends
  // a printed page.
  EXPECT_EQ(report, b.output + "\f");
  // rfind with position 0 can match at the very start and nowhere else, which makes this a "starts
  // with" check.
  EXPECT_EQ(report.rfind("QOR5 Torvicized Map Lengths for .VN4\n\n#\tMap Name\t\tLength\n", 0), 0u) << report;
  EXPECT_NE(report.find("\n4\tBeta            \t"), std::string::npos) << report;
  EXPECT_EQ(kit::test::ReadText(dir / "PRINTED.TXT"), report) << "the print command got the report";
  EXPECT_EQ(kit::test::ReadBytes(dir / "MAPTHEAD.VN4"), head) << "the working map files are only read";
  EXPECT_EQ(kit::test::ReadBytes(dir / "MAPTEMP.VN4"), temp);
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).mapSlot, 4);
}

// An interrupted compression must not replace finished files with partial ones. The maps are
// therefore compressed once, changed, and compressed again with Escape held, and the three output
// files must still be those of the first run.
TEST_F(MapCommandsProgram, EscapeDuringTheCompressionLeavesTheFilesOfTheLastRun) {
  test::ProjectSpec spec;
  spec.currentSlot = 0;
  test::WriteProject(dir.path(), {{0, "Noise one", 128, 128}, {1, "Noise two", 128, 128}, {2, "Noise three", 128, 128}},
                     spec, NoiseValue);
  ASSERT_EQ(RunProgram("qor5", {"--torvicize", "VN4"}, dir.path()).status, 0);
  // Holds the output of the finished run by file name, read before the maps are written anew.
  std::map<std::string, kit::Bytes> old;
  for (const char* name : {"GAMEMAPS.VN4", "MTEMP.TMP", "VN4MHEAD.OBJ"}) old[name] = kit::test::ReadBytes(dir / name);
  // The maps change after that run: a complete run now would write other files.
  test::WriteProject(dir.path(), {{0, "Noise one", 128, 128}, {1, "Noise two", 128, 128}, {2, "Noise three", 128, 128}},
                     spec, [](int slot, int plane, int x, int y) { return NoiseValue(slot + 1, plane, x, y); });

  // Escape is held down for 300 ms instead of pressed, so that it is still down when the running
  // compression looks at the keyboard. The later Enter answers the question whether to stop.
  auto r = Run("wait 500\n" + MenuItem(test::kFileMenu, 9) + "down ESC\nwait 300\nup ESC\nwait 1000\ntext ESCAPED\n"
               "press ENTER\nwait 500\ntext AFTER\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n") << "the map is back and not modified";
  const std::string escaped = Screen("ESCAPED");
  EXPECT_NE(escaped.find("ESC out of this infernal thing!"), std::string::npos) << escaped;
  EXPECT_NE(escaped.find(" YES! "), std::string::npos) << escaped;
  EXPECT_EQ(Screen("AFTER").find("infernal"), std::string::npos);
  for (const auto& [name, bytes] : old) EXPECT_EQ(kit::test::ReadBytes(dir / name), bytes) << name;
  // The report on lengths belongs to a finished run from the menu. The batch run above prints it
  // and leaves no such file, so finding one would mean that the interrupted run wrote it.
  EXPECT_FALSE(fs::exists(dir / "MAPLEN.TXT"));
}


// Values are generated as tile % 7 + 1 for TILEINFO and tile % 5 + 1 for TILEINFOM, from which the
// expected numbers below follow. The window shows eight tiles and four planes at a time, so six
// planes and 40 tiles make it scroll both ways.
TEST_F(MapCommandsProgram, TileInfoValuesAreSetPickedAndTypedPlaneAfterPlane) {
  test::ProjectSpec spec;
  spec.currentSlot = 0;
  spec.tileInfoPlanes = 6;
  spec.tileInfoMPlanes = 2;
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}}, spec, test::Generated);
  // 16x16 tiles: two text rows a tile from screen row 6, plane columns of 7 cells from
  // column 11 (the value's hexadecimal form one cell in).
  auto value = [](int column, int tile) { return test::CellCentre(12 + 7 * column, 6 + 2 * tile); };
  // A right click picks a value up and a left click puts it down. Space starts typing at the cell
  // under the mouse, plane 2 of tile 0, and Enter moves on to the next plane: 200, then 300,
  // refused because a value is one byte, then 7 and $10, which is 16. Escape ends the entry at
  // plane 5 and leaves that value alone.
  auto r = Run("wait 500\npress ALT+T\nwait 500\ntext OPEN\n"
               "click right " + value(0, 2) + "\nwait 200\ntext PICKED\n"
               "click " + value(1, 5) + "\nwait 200\n"
               "move " + value(2, 0) + "\nwait 100\npress SPACE\nwait 300\ntype 200\npress ENTER\nwait 200\n"
               "type 300\npress ENTER\nwait 500\ntype 7\npress ENTER\nwait 300\ntext SCROLLED\ntype $10\npress ENTER\n"
               "wait 200\npress ESC\nwait 300\ntext ENTERED\n"
               "press END\nwait 300\ntext END\npress HOME\nwait 300\npress PGDN\nwait 300\npress LEFT\nwait 300\n"
               "text PAGE\ndown DOWN\nwait 1000\nup DOWN\nwait 300\ntext HELD\npress HOME\nwait 300\n"
               "click " + DialogAt(38, 23, 14, 2) + "\nwait 300\ntext MASKED\n"
               "click " + value(1, 1) + "\nwait 200\npress ESC\nwait 300\ntext CLOSED\npress ALT+S\nwait 500\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n") << "saved before the quit";
  std::vector<std::string> open = Rows("OPEN");
  EXPECT_EQ(open[1], "?       Edit TILEINFO/M values         ?");
  EXPECT_EQ(open[3], "?? Tileinfo ?? TileinfoM ?? Exit ?     ?");
  EXPECT_EQ(open[5], "?          SOLID  SLOPE  ANIM   DEPTH  ?") << "four of the six planes fit";
  // A tile takes two rows, with the hexadecimal values in the first and the decimal ones in the
  // second, so tile 0 is on rows 6 and 7 and tile 7 starts on row 6 + 2 * 7 = 20.
  EXPECT_EQ(open[6].substr(0, 30), "?$0000 ??   $01    $01    $01 ");
  EXPECT_EQ(open[7].substr(0, 30), "?    0 ??     1      1      1 ");
  EXPECT_EQ(open[20].substr(0, 14), "?$0007 ??   $0");
  EXPECT_EQ(open[23], "?Value: $00   0                        ?");
  EXPECT_EQ(Rows("PICKED")[23], "?Value: $03   3                        ?") << "tile 2 holds 2 % 7 + 1";
  std::vector<std::string> scrolled = Rows("SCROLLED");
  EXPECT_EQ(scrolled[5], "?          ANIM   DEPTH  WATER  SOUND  ?") << "the entry went on into plane 4";
  std::vector<std::string> entered = Rows("ENTERED");
  EXPECT_EQ(entered[6].substr(0, 39), "?$0000 ??   $C8    $07    $10    $01   ");
  EXPECT_EQ(entered[7].substr(0, 39), "?    0 ??   200      7     16      1   ");
  // 40 tiles less the eight in the window put tile 32 at the top, and the last one, 39, has its
  // decimal row at 21.
  std::vector<std::string> end = Rows("END");
  EXPECT_EQ(end[6].substr(0, 6), "?$0020") << "End shows the last eight tiles, from 32";
  EXPECT_EQ(end[21].substr(0, 6), "?   39");
  std::vector<std::string> page = Rows("PAGE");
  EXPECT_EQ(page[6].substr(0, 6), "?$0008") << "Page Down: eight tiles on";
  EXPECT_EQ(page[5], "?          SLOPE  ANIM   DEPTH  WATER  ?") << "Left: one plane back";
  // Cuts out "$" and four digits; the "$" is dropped before stoi reads the rest as hexadecimal.
  // The page started at tile 8, so a value above 9 needs at least two steps and tells a repeating
  // key from a single press.
  const std::string held = Rows("HELD")[6].substr(1, 5);
  EXPECT_GT(std::stoi(held.substr(1), nullptr, 16), 9) << "a held Down key goes on: " << held;
  std::vector<std::string> masked = Rows("MASKED");
  EXPECT_EQ(masked[5], "?          MASK   HURT                 ?");
  // Tile 1 holds 1 % 5 + 1 = 2 in both planes. The click after this screen writes the value 3,
  // still picked from the TILEINFO side, into the second plane.
  EXPECT_EQ(masked[8].substr(0, 23), "?$0001 ??   $02    $02 ");
  EXPECT_EQ(Screen("CLOSED").find("TILEINFO/M"), std::string::npos);

  // Opens the project from the files, so these checks cover the Alt+S at the script's end as well
  // as the editing.
  auto p = test::OpenProject(dir.path());
  ASSERT_EQ(p->tileInfo.size(), 6u);
  EXPECT_EQ(p->tileInfo[1][5], 3) << "the left click set the picked value";
  EXPECT_EQ(p->tileInfo[2][0], 200);
  EXPECT_EQ(p->tileInfo[3][0], 7) << "300 was refused and 7 taken";
  EXPECT_EQ(p->tileInfo[4][0], 16);
  EXPECT_EQ(p->tileInfo[5][0], 1) << "the escaped entry left plane 5";
  EXPECT_EQ(p->tileInfo[0][2], 3);
  EXPECT_EQ(p->tileInfoM[1][1], 3);
  EXPECT_EQ(p->tileInfoM[0][1], 2);
}

// The project starts with the TILEINFO planes SOLID and SLOPE and the TILEINFOM plane MASK. ANIM
// and HURT are added, SOLID is deleted, SLOPE is renamed to WALL, and a row of TILEINFOM values is
// copied. What should remain is ANIM and WALL, MASK and HURT.
TEST_F(MapCommandsProgram, TileInfoPlanesAreAddedDeletedNamedAndCopiedAndTheHeaderFileFollows) {
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}}, 0);
  const std::string addDel = MenuItem(test::kEditMenu, 5);
  const std::string add = "click " + DialogAt(26, 6, 2, 4) + "\nwait 300\n";
  // Both adds use the same button: Enter in the next dialog takes TILEINFO, and the click at 14, 2
  // takes TILEINFOM. In the plane list, row 3 of the left column is SOLID at the deletion, and row
  // 4 is still SLOPE at the renaming, because the deletion moved ANIM and not SLOPE.
  auto r = Run("wait 500\n" + addDel + "text MENU\n" + add + "text WHICH\npress ENTER\nwait 300\ntext NAME\n"
               "type ANIM\npress ENTER\nwait 300\n" + add + "click " + DialogAt(24, 4, 14, 2) +
               "\nwait 300\ntype HURT\npress ENTER\nwait 300\nclick " + DialogAt(26, 6, 11, 4) +
               "\nwait 300\ntext DELETE\nclick " + DialogAt(22, 17, 2, 3) + "\nwait 300\ntext SURE\npress ENTER\n"
               "wait 300\ntext DELETED\npress ENTER\nwait 300\nclick " + DialogAt(26, 6, 20, 4) + "\nwait 300\n" +
               MenuItem(test::kEditMenu, 4) + "click " + DialogAt(22, 17, 2, 4) +
               "\nwait 300\ntype WALL\npress ENTER\nwait 300\ntext NAMED\npress ENTER\nwait 300\n" +
               MenuItem(test::kMiscMenu, 8) + "text COPY\ntype 0\npress ENTER\ntype 12\npress ENTER\ntype 1\n"
               "press ENTER\nwait 300\npress ALT+S\nwait 500\n" + kQuit);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  const std::string menu = Screen("MENU");
  for (const char* text : {"       TILEINFO/M", "     Pick a function", " Add ", " Delete ", " Exit "})
    EXPECT_NE(menu.find(text), std::string::npos) << text << "\n" << menu;
  EXPECT_NE(Screen("WHICH").find("Add to what?"), std::string::npos);
  EXPECT_NE(Screen("NAME").find("Gimme a name!"), std::string::npos);
  std::vector<std::string> del = Rows("DELETE");
  EXPECT_EQ(del[4].substr(8, 24), "?   Which to delete?   ?");
  EXPECT_EQ(del[7].substr(8, 24), "??SOLID   ? ?MASK    ? ?");
  EXPECT_EQ(del[9].substr(8, 24), "??ANIM    ? ?        ? ?");
  EXPECT_NE(Screen("SURE").find("Are you sure?"), std::string::npos);
  std::vector<std::string> deleted = Rows("DELETED");
  EXPECT_EQ(deleted[7].substr(8, 24), "??ANIM    ? ?MASK    ? ?") << "the last plane took the deleted one's place";
  EXPECT_EQ(deleted[8].substr(8, 24), "??SLOPE   ? ?HURT    ? ?");
  EXPECT_EQ(deleted[9].substr(8, 24), "??        ? ?        ? ?");
  EXPECT_EQ(Rows("NAMED")[8].substr(8, 24), "??WALL    ? ?HURT    ? ?");
  const std::string copy = Screen("COPY");
  for (const char* text : {"TILEINFOM Copy Kludge", "From:", "  To:", "Rows:"})
    EXPECT_NE(copy.find(text), std::string::npos) << text << "\n" << copy;

  auto p = test::OpenProject(dir.path());
  ASSERT_EQ(p->tileInfo.size(), 2u);
  EXPECT_EQ(FieldText(p->header.tileInfo.name[0]), "ANIM");
  EXPECT_EQ(FieldText(p->header.tileInfo.name[1]), "WALL");
  // ANIM was added as the third plane with zeros and moved to the front by the deletion. Zeros
  // here show that its values moved with its name, as SOLID's were i % 7 + 1.
  EXPECT_EQ(p->tileInfo[0], kit::Bytes(40, 0)) << "the new plane";
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(p->tileInfo[1][i], i % 7 + 1) << "SLOPE's values under its new name";
  ASSERT_EQ(p->tileInfoM.size(), 2u);
  EXPECT_EQ(FieldText(p->header.tileInfoM.name[1]), "HURT");
  for (std::size_t i = 0; i < 30; ++i) {
    // One row is 18 tiles, so 0 to 17 go to 12 to 29 and the two ranges overlap. The expected
    // values are the old ones: tile 24 gets tile 12's 12 % 5 + 1 = 3. A plain copy from the front
    // would have overwritten tile 12 already and give tile 24 the value 1.
    const std::size_t from = i >= 12 ? i - 12 : i;
    EXPECT_EQ(p->tileInfoM[0][i], from % 5 + 1) << "masked tiles 0..17 copied to 12..29: " << i;
  }
  EXPECT_EQ(p->tileInfoM[1], kit::Bytes(30, 0)) << "zeros copied over zeros";
  // The defines form a chain: each plane after the first is placed behind the one before it, by
  // the number of tiles in that earlier plane. MASK therefore adds NUMTILE16 to WALL, and HURT
  // adds NUMTILE16M to MASK, so a deleted or renamed plane changes its successor's line too.
  const std::string header = kit::test::ReadText(dir / "MAPSVN4.H");
  for (const char* line : {"#define ANIM\t\t402\r\n", "#define WALL\t\t(ANIM+NUMTILE16)\r\n",
                           "#define MASK\t\t(WALL+NUMTILE16)\r\n", "#define HURT\t\t(MASK+NUMTILE16M)\r\n"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  EXPECT_EQ(header.find("SOLID"), std::string::npos);
}

// Renaming writes to the map files while an edit of the current map is still in memory. Both must
// come through: the new names are on disk at once, and the added row stays unsaved until the
// question at the quit, where saving must not bring map 0's old name back.
TEST_F(MapCommandsProgram, MapNamesChangeInTheFilesAtOnceAndAnUnsavedEditSurvives) {
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}, {3, "Three", 20, 12}}, 0);
  const std::string names = MenuItem(test::kEditMenu, 6);
  // An edit: a row more at the top, not saved.
  const std::string edit = MenuItem(test::kEditMenu, 7) + "click " + DialogAt(17, 14, 7, 4) +
                           "\nwait 300\ntype 1\npress ENTER\nwait 300\npress ESC\nwait 300\n";
  // The save question comes up twice. Escape cancels the command, and the second time the click at
  // 17, 3 goes on without saving. The quit is written out instead of using kQuit, because the
  // unsaved row brings one more question, answered with the last Enter.
  auto r = Run("wait 500\n" + edit + names + "text SAVE\npress ESC\nwait 300\ntext CANCELLED\n" + names + "click " +
               DialogAt(27, 5, 17, 3) + "\nwait 300\n" + ListRow(3) + "text RENAME\ntype Boss Level\npress ENTER\n"
               "wait 800\ntext RENAMED\nclick " + DialogAt(20, 13, 3, 4) + "\nwait 300\n" + ListRow(0) +
               "type Start\npress ENTER\nwait 800\npress ESC\nwait 300\n"
               "press ALT+X\nwait 300\npress ENTER\nwait 300\ntext QUIT\npress ENTER\nwait 800\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  EXPECT_NE(Screen("SAVE").find("The map has been modified!"), std::string::npos) << Screen("SAVE");
  EXPECT_EQ(Screen("CANCELLED").find("SELECT MAP"), std::string::npos) << "Escape cancelled the command";
  std::vector<std::string> rename = Rows("RENAME");
  // The dialog's text area: 20 cells from column 10, rows from 6.
  EXPECT_EQ(rename[6].substr(10, 20), "     MAP RENAME     ");
  EXPECT_EQ(rename[8].substr(10, 20), "Change...           ");
  EXPECT_EQ(rename[10].substr(10, 20), "?Three           ?  ");
  EXPECT_EQ(rename[12].substr(10, 20), "To...               ");
  EXPECT_EQ(Rows("RENAMED")[10].substr(10, 20), "?Boss Level      ?  ");
  EXPECT_NE(Screen("QUIT").find("before exiting QOR5?"), std::string::npos) << "the edit was still unsaved";

  auto maps = test::ReadMaps(dir.path());
  EXPECT_EQ(maps[3].record.Name(), "Boss Level");
  EXPECT_EQ(maps[3].planes, GeneratedPlanes(3, 20, 12));
  // The name and the height of map 0 changed by different ways, the rename in the files and the
  // edit in memory. Finding both shows that the save at the quit knew the new name.
  EXPECT_EQ(maps[0].record.Name(), "Start");
  EXPECT_EQ(maps[0].record.height, 13) << "the edit, saved at the quit";
  const std::string header = kit::test::ReadText(dir / "MAPSVN4.H");
  // A map's constant is its name in capitals with the blank as an underscore and _MAP behind it;
  // the comment gives the slot, 3.
  EXPECT_NE(header.find("\t\tBOSS_LEVEL_MAP,          // 3\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("\t\tSTART_MAP,"), std::string::npos) << header;
}

// Icons sit among the masked tiles in rows of 18, so a new row moves the masked tiles behind it.
// TILEINFOM and the foreground planes of the three maps have to follow, the loaded map and the
// others alike. Adding a row and removing it again must lead back to the start.
TEST_F(MapCommandsProgram, IconRowsChangeByWholeRowsOverEveryMap) {
  test::ProjectSpec spec;
  spec.currentSlot = 1;
  spec.masked = 100;
  auto value = [](int slot, int plane, int x, int y) {
    // Foreground cells are empty on every third diagonal and hold 19 to 78 elsewhere. With 18
    // added they end at 96, still within the 118 masked tiles, and the empty cells show whether 0
    // is left alone.
    if (plane == 1) return static_cast<std::uint16_t>((x + y) % 3 == 0 ? 0 : 19 + (x * 3 + y + slot) % 60);
    return test::Generated(slot, plane, x, y);
  };
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}, {1, "One", 24, 12}, {5, "Five", 16, 12}}, spec, value);
  const auto before = test::ReadMaps(dir.path());
  const auto project = test::OpenProject(dir.path());
  // Copied before the first run, as the reference for both the shifted values and the restored
  // ones.
  const kit::Bytes tileInfoM = project->tileInfoM[0];
  // Both runs go through this and save a screen named ASK, so the first run's ASK is checked
  // before the second run starts.
  const std::string change = MenuItem(test::kFileMenu, 8) + "text ASK\n";

  auto added = Run("wait 500\n" + change + "type 5\npress ENTER\nwait 800\ntext MSG\npress ENTER\nwait 300\n" + kQuit);
  EXPECT_EQ(added.status, 0) << added.output;
  EXPECT_EQ(added.output, "Thanks for using QOR5!\n") << "the map in memory follows the files";
  const std::string ask = Screen("ASK");
  for (const char* line : {"Enter amount of icons", "to add/delete.", "Use + or -."})
    EXPECT_NE(ask.find(line), std::string::npos) << line << "\n" << ask;
  const std::string msg = Screen("MSG");
  for (const char* line : {"If your map looks messed up,", "you need to change the amount", "of icons in your ZORGA script",
                           "and re-grab your tiles!"})
    EXPECT_NE(msg.find(line), std::string::npos) << line << "\n" << msg;
  {
    auto p = test::OpenProject(dir.path());
    EXPECT_EQ(p->header.iconRows, 5);
    EXPECT_EQ(p->maskedTileCount, 118);
    ASSERT_EQ(p->tileInfoM[0].size(), 118u);
    for (std::size_t i = 0; i < 118; ++i) {
      // The four old rows end at tile 4 * 18 = 72. Tiles 0 to 71 keep their values, the new row
      // from 72 to 89 is zero, and from 90 on the old values appear 18 places later, so tile 90
      // holds what tile 72 held.
      const int expected = i < 72 ? tileInfoM[i] : i < 90 ? 0 : tileInfoM[i - 18];
      EXPECT_EQ(p->tileInfoM[0][i], expected) << i;
    }
    auto maps = test::ReadMaps(dir.path());
    for (const auto& [slot, m] : before) {
      std::vector<std::uint16_t> fg = m.planes[1];
      // Repeats on the old plane what the command should have done: 18 is added to the cells that
      // hold a tile, and 0 stays 0, as it means no foreground tile.
      for (auto& v : fg)
        if (v) v = static_cast<std::uint16_t>(v + 18);
      EXPECT_EQ(maps[slot].planes[1], fg) << slot;
      EXPECT_EQ(maps[slot].planes[0], m.planes[0]) << slot;
    }
  }

  // The tiles grabbed again with the new icons: 118 masked tiles.
  test::WriteArchive(dir.path(), test::kProjectTiles, 118);
  // Typing -5 removes a full row of 18, just as 5 added one. The second Enter dismisses the same
  // reminder about grabbing the tiles again.
  auto removed = Run("wait 500\n" + change + "type -5\npress ENTER\nwait 800\npress ENTER\nwait 300\n" + kQuit);
  EXPECT_EQ(removed.status, 0) << removed.output;
  auto p = test::OpenProject(dir.path());
  EXPECT_EQ(p->header.iconRows, 4);
  EXPECT_EQ(p->maskedTileCount, 100);
  EXPECT_EQ(p->tileInfoM[0], tileInfoM);
  auto maps = test::ReadMaps(dir.path());
  // Compares the three planes of each map with those read before the first run, so a cell that was
  // moved wrongly in one direction and not moved back would show up here.
  for (const auto& [slot, m] : before) EXPECT_EQ(maps[slot].planes, m.planes) << slot;
}

}  // namespace
}  // namespace qor5
