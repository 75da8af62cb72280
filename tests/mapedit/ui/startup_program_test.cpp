// The editor's start-up through the real program, driven by event scripts in generated
// project folders: a new project through every dialog, an existing project on its last map,
// the project search, the TILEINFO fitting message, every fatal start-up message, the help
// text, the hand-over of a launch, quitting and re-selecting. The screen is read back with
// the script's text command and screenshots; the saved files are read back field by field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>

#include "mapedit/core/command_line.h"
#include "mapedit/platform/png.h"
#include "mapedit/platform/xms_driver.h"
#include "mapedit/ui/xms_layer.h"
#include "tests/mapedit/ui/editor_fixture.h"
#include "tests/mapedit/ui/project_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using kit::test::RunProgram;
using kit::test::TempDir;
using test::DialogAt;
using test::UpToReadout;

// ALT+X opens the quit question and ENTER accepts its preset answer. The tests read settings and
// maps back after the exit, so a script that left this out would have no saved files to check.
constexpr const char* kQuit = "press ALT+X\nwait 300\npress ENTER\nwait 500\n";

// Tests write a project into dir, run the editor there with a script, then read its captures: Rows
// gives a capture as lines, Screen as one text. Captures are looked up by the name the script gave
// them.
class EditorProgram : public test::ProgramTest {
 protected:
  // An existing project VN4 (or `ext`): the archive and one map in slot 0.
  void ExistingProject(const std::string& ext = "VN4", int tiles = 40, int masked = 30) {
    // Archive and map files must agree on extension and tile counts, as the editor compares them
    // when it opens the project. With masked = 0 the project has no foreground tiles.
    test::WriteArchive(dir.path(), static_cast<std::size_t>(tiles), static_cast<std::size_t>(masked), {}, ext);
    test::WriteMapFiles(dir.path(), {{0, "Map of " + ext, 20, 12}}, tiles, masked, tiles, ext);
  }
};

TEST_F(EditorProgram, ANewProjectGoesThroughEveryDialogToItsFirstMap) {
  // The folder gets an archive but no map files, which is what makes the editor treat the project
  // as new and ask its questions.
  test::TileArchive archive = test::WriteArchive(dir.path(), 40, 30);
  GfxInfo gfx = archive.gfx;
  // Index 0 is the 8x8 size, 1 is 16x16 and 2 is 32x32. With two sizes on offer the tile-size
  // question appears; the masked chunks start at 3 + 12 = 15, right behind the twelve plain ones.
  gfx.tiles[0] = 12;  // 8x8 tiles are offered too; 32x32 tiles are not available
  gfx.firstTile[0] = 3;
  gfx.firstMaskedTile[0] = 15;
  test::WriteGfxInfo(dir.path(), gfx);
  // Each "text NAME" keeps the screen for a check below, and DialogAt turns a cell inside a dialog
  // of the given width and height into a click position. The waits let a dialog appear before the
  // next input; without them a key could reach the one before it.
  std::string script = "wait 500\ntext SIZE\n"
                       // " 32x32 " is not available: the dialog stays.
                       "click " + DialogAt(28, 10, 3, 8) + "\nwait 300\ntext SIZE2\n"
                       "click " + DialogAt(28, 10, 3, 5) + "\nwait 300\ntext PLANES\n"
                       "press ENTER\nwait 300\ntext COUNTS\n"
                       // 11 TILEINFO planes are refused (the count stays 0); a click on the field
                       // asks again.
                       "type 11\npress ENTER\ntype 1\npress ENTER\nwait 300\ntext COUNTS2\n"
                       "click " + DialogAt(28, 11, 13, 2) + "\nwait 200\ntype 2\npress ENTER\nwait 300\n"
                       "press ENTER\nwait 300\ntext NAMES\n"
                       "click " + DialogAt(22, 17, 2, 3) + "\nwait 200\ntype SOLID\npress ENTER\ntype SLOPE\npress ENTER\n"
                       "click " + DialogAt(22, 17, 13, 3) + "\nwait 200\ntype MASK\npress ENTER\nwait 200\ntext NAMED\n"
                       "press ENTER\nwait 300\ntext SLOTS\n"
                       "click " + DialogAt(30, 19, 8, 5 + 3) + "\nwait 800\ntext DIMS\n"
                       "type First map\npress ENTER\ntype 30\npress ENTER\ntype 20\npress ENTER\nwait 200\npress ENTER\n"
                       "wait 500\ntext ICONS\ntype 950\npress ENTER\nwait 800\ntext ICONS2\ntype 40\npress ENTER\nwait 500\ntext ABOUT\npress ENTER\nwait 500\n"
                       "text MAP\nshot MAP\n" + std::string(kQuit);
  auto r = Run(script);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");

  // What each dialog showed.
  std::vector<std::string> size = Rows("SIZE");
  // Frame and icon glyphs have no text form and come out as '?' in a capture, so most question
  // marks in these rows stand for graphics, while the one after "use" is real.
  EXPECT_EQ(size[7], "     ? Which tile size to use?    ?");
  EXPECT_EQ(size[9], "     ??  8x8  ? 12 total tiles    ?");
  EXPECT_EQ(size[12], "     ?? 16x16 ? 40 total tiles    ?");
  EXPECT_EQ(size[15], "     ?? 32x32 ? <-Not available   ?");
  EXPECT_EQ(Rows("SIZE2"), size) << "choosing a size without tiles keeps the dialog open";
  std::vector<std::string> planes = Rows("PLANES");
  EXPECT_EQ(planes[7].substr(10), "?Which other planes ?");
  EXPECT_EQ(planes[10].substr(10, 16), "??X? Foreground ");
  EXPECT_EQ(planes[13].substr(10, 17), "??X? Information ");
  std::vector<std::string> counts = Rows("COUNTS");
  EXPECT_EQ(counts[7], "     ? How many TILEINFO planes?  ?");
  EXPECT_EQ(counts[11], "     ? How many TILEINFOM planes? ?");
  std::vector<std::string> counts2 = Rows("COUNTS2");
  // The refused 11 left the first count at 0, and the 1 typed next went into the second field. The
  // script then clicks the first field to enter 2, which gives the two names asked for later.
  EXPECT_EQ(counts2[9].substr(17, 5), "?0  ?");
  EXPECT_EQ(counts2[13].substr(17, 5), "?1  ?");
  std::vector<std::string> named = Rows("NAMED");
  EXPECT_EQ(named[4], "        ?  Enter plane names:  ?");
  EXPECT_EQ(named[5], "        ? TILEINFO   TILEINFOM ?");
  EXPECT_EQ(named[7], "        ??SOLID   ? ?MASK    ? ?");
  EXPECT_EQ(named[8], "        ??SLOPE   ? ?        ? ?");
  EXPECT_EQ(Rows("NAMES")[7], "        ??        ? ?        ? ?");
  std::vector<std::string> slots = Rows("SLOTS");
  EXPECT_EQ(slots[3], "    ?          SELECT MAP          ?");
  EXPECT_EQ(slots[4], "    ?          TO CREATE           ?");
  EXPECT_EQ(slots[6], "    ? Map   Name                   ?");
  // Slot s is listed in screen row 8 + s. The script clicks the row of slot 3, which is why the
  // settings, the header and the dump below speak of slot 3.
  for (int s = 0; s < 10; ++s)
    EXPECT_EQ(slots[static_cast<std::size_t>(8 + s)].substr(4, 28), "?  " + std::to_string(s) + "    --not created yet-- ") << s;
  std::vector<std::string> dims = Rows("DIMS");
  EXPECT_EQ(dims[4], "         ?   MAP DIMENSIONS   ?");
  EXPECT_EQ(dims[5], "         ? Map Name:          ?");
  EXPECT_EQ(dims[9], "         ? Map Width:         ?");
  EXPECT_EQ(dims[13].substr(9, 22), "? Map Height:        ?");
  std::vector<std::string> icons = Rows("ICONS");
  EXPECT_EQ(icons[11].substr(9), "?Enter maximum amount ???");
  EXPECT_EQ(icons[12].substr(9), "?of icons to reserve: ?.?");
  EXPECT_EQ(Rows("ICONS2"), icons) << "more than 900 icons (50 rows) are refused";
  EXPECT_EQ(Rows("ABOUT")[10].substr(16, 9), "QOR5 v1.0");
  // The first map: the menu bar, the map, and the status bar with the fresh selection
  // (background tile 0, no foreground, no icon) and the planes of a new project.
  std::vector<std::string> map = Rows("MAP");
  EXPECT_EQ(map[0], "  ?   File  Edit  Modes  Misc");
  // The read-out shows the cell under the pointer, where the last click in a dialog left it.
  EXPECT_EQ(map[23], "??$0000   No  ?? No   F bfi X=  6 $0006");
  EXPECT_EQ(map[24], "??    0  Tile ??Icon 123456 Y=  5 $0005");

  // The files: QORINFO, MAPTHEAD, and the map itself.
  ProjectInfo info = test::ReadProjectInfo(dir.path());
  // The settings must repeat the choices made in the dialogs: slot 3, and tile size 2 for 16x16.
  EXPECT_EQ(info.mapSlot, 3);
  EXPECT_EQ(info.videoMode, 1);
  EXPECT_EQ(info.tileSize, 2);
  EXPECT_EQ(info.planeSwitches, 0x27);
  EXPECT_EQ(info.scrollX, 0);
  EXPECT_EQ(info.scrollY, 0);
  // Handles and sizes of loaded graphics are recorded for a launch; an ordinary quit must leave
  // all three at zero.
  EXPECT_EQ(info.graphicsHandle, (std::array<std::uint16_t, 3>{}));
  EXPECT_EQ(info.graphicsBytes, (std::array<std::int32_t, 3>{}));
  EXPECT_EQ(info.LaunchName(), "");
  EXPECT_EQ(info.backgroundColour, 0);
  EditorHeader header = test::ReadMapHeader(dir.path());
  EXPECT_EQ(header.planeFlags, kBackgroundPlane | kForegroundPlane | kInfoPlane);
  EXPECT_EQ(header.tileSize, 2);
  EXPECT_EQ(header.rlewTag, 0xABCD);
  EXPECT_EQ(header.iconRows, 3) << "40 icons take three rows of 18";
  EXPECT_EQ(header.tileInfo.planes, 2);
  EXPECT_EQ(header.tileInfo.tiles, 40);
  EXPECT_EQ(FieldText(header.tileInfo.name[0]), "SOLID");
  EXPECT_EQ(FieldText(header.tileInfo.name[1]), "SLOPE");
  EXPECT_EQ(header.tileInfoM.planes, 1);
  EXPECT_EQ(header.tileInfoM.tiles, 30);
  EXPECT_EQ(FieldText(header.tileInfoM.name[0]), "MASK");
  // Creating one map must not mark another slot as used.
  for (int s = 0; s < kMapSlots; ++s) EXPECT_EQ(header.SlotUsed(s), s == 3) << s;
  EXPECT_TRUE(std::filesystem::exists(dir / "MAPHEAD.VN4"));
  auto dump = RunProgram("qor5", {"--dump-map", "VN4", "3"}, dir.path());
  EXPECT_EQ(dump.status, 0) << dump.output;
  std::string zeros;
  // One row of an empty map: thirty values of four digits with a space between them and none in
  // front of the first.
  for (int x = 0; x < 30; ++x) zeros += x ? " 0000" : "0000";
  std::string expected = "name: First map\nwidth: 30\nheight: 20\nplanes: 7\n";
  // The dump lists three planes of 20 rows each, so a plane that was missing, misplaced or not
  // cleared would change the text.
  for (const char* plane : {"background", "foreground", "info"}) {
    expected += std::string(plane) + ":\n";
    for (int y = 0; y < 20; ++y) expected += zeros + "\n";
  }
  EXPECT_EQ(dump.output, expected);
}

TEST_F(EditorProgram, ANewProjectWithOneTileSizeAndTheBackgroundPlaneOnly) {
  test::WriteArchive(dir.path(), 40, 30);  // GFXINFOE lists 16x16 tiles only
  // Both extra planes start switched on. The first click turns Foreground off and the second
  // Information, so ENTER accepts a project with the background alone.
  std::string script = "wait 500\ntext PLANES\nclick " + DialogAt(19, 11, 1, 3) + "\nwait 300\nclick " +
                       DialogAt(19, 11, 1, 6) + "\nwait 300\ntext OFF\npress ENTER\nwait 300\ntext COUNTS\n"
                       "press ENTER\nwait 200\npress ENTER\nwait 300\ntext SLOTS\nclick " + DialogAt(30, 19, 8, 5) +
                       "\nwait 800\ntype Bare\npress ENTER\ntype 10\npress ENTER\ntype 8\npress ENTER\nwait 200\n"
                       "press ENTER\nwait 500\ntext ABOUT\npress ENTER\nwait 300\n" + kQuit;
  auto r = Run(script);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(Screen("PLANES").find("Which other planes"), std::string::npos) << "no tile-size question";
  std::vector<std::string> off = Rows("OFF");
  EXPECT_EQ(off[10].substr(10, 16), "?? ? Foreground ");
  EXPECT_EQ(off[13].substr(10, 17), "?? ? Information ");
  // Each question depends on earlier answers: without a foreground there are no TILEINFOM planes
  // to count, without counted planes there are no names to enter, and without an info plane there
  // are no icons to reserve.
  EXPECT_EQ(Screen("COUNTS").find("TILEINFOM"), std::string::npos) << "no TILEINFOM planes without a foreground";
  EXPECT_NE(Screen("SLOTS").find("SELECT MAP"), std::string::npos) << "no names without planes";
  EXPECT_NE(Screen("ABOUT").find("QOR5 v1.0"), std::string::npos) << "no icon question without an info plane";
  EditorHeader header = test::ReadMapHeader(dir.path());
  EXPECT_EQ(header.planeFlags, kBackgroundPlane);
  // The icon question was not asked, so the header holds the preset of 4 rows, not a typed value.
  EXPECT_EQ(header.iconRows, 4);
  EXPECT_EQ(header.tileInfo.planes, 0);
  EXPECT_EQ(header.tileInfoM.planes, 0);
  auto dump = RunProgram("qor5", {"--dump-map", "VN4", "0"}, dir.path());
  // Only the part before the first plane is compared; planes: 1 means the background alone.
  EXPECT_EQ(dump.output.substr(0, dump.output.find("background:")), "name: Bare\nwidth: 10\nheight: 8\nplanes: 1\n");
  EXPECT_EQ(dump.output.find("foreground"), std::string::npos);
}

// Counts the pixels of a drawn 16x16 cell whose colour differs from what the tiles give: the
// background tile with the masked foreground tile (value k = masked tile k) drawn over it,
// decoded from the archive's own tile bytes.
int WrongPixels(const RgbImage& shot, const test::TileArchive& a, int screenX, int screenY, int background,
                int foreground) {
  // In the foreground plane 0 means no tile, which the helper takes as -1. In the background 0 is
  // a real tile and is passed on as it is.
  return test::WrongCellPixels(shot, a, screenX, screenY, background, foreground != 0 ? foreground : -1);
}

TEST_F(EditorProgram, AnExistingProjectOpensOnItsLastMapAtItsScrollPosition) {
  const int kTiles = 40, kMasked = 30;
  test::TileArchive archive = test::WriteArchive(dir.path(), kTiles, kMasked);
  // With two maps in the project, opening slot 2 shows that the stored slot is followed and not
  // simply the first map found.
  test::WriteMapFiles(dir.path(), {{1, "Start", 30, 20}, {2, "Second", 40, 25}}, kTiles, kMasked, kTiles);
  // The view shows 20 x 11 cells of 16 pixels, so the furthest start in a 40 x 25 map is (20, 14).
  // A stored (100, 100) must be pulled back to that, while (5, 3) stays.
  struct Case {
    std::uint16_t scrollX, scrollY;  // stored
    int shownX, shownY;              // the first cell shown: kept inside the 40 x 25 map
  } cases[] = {{5, 3, 5, 3}, {100, 100, 40 - 20, 25 - 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scrollX);
    ProjectInfo info;
    info.mapSlot = 2;
    info.videoMode = 1;
    info.tileSize = 2;
    info.scrollX = c.scrollX;
    info.scrollY = c.scrollY;
    // Each pass writes new settings over those the last run saved, so the second case does not
    // start from the first one's position.
    test::WriteProjectInfo(dir.path(), info);
    // The pointer is left out of the screenshot, since its pixels would count as wrong ones in the
    // cell beneath it.
    auto r = Run("wait 500\ntext OPEN\nshot OPEN nopointer\n" + std::string(kQuit), {"NOABOUT"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
    std::vector<std::string> rows = Rows("OPEN");
    EXPECT_EQ(rows[0], "  ?   File  Edit  Modes  Misc") << "no about box with NOABOUT";
    EXPECT_EQ(UpToReadout(rows[23]), "$0000   No  ?? No   F bfi X=");
    RgbImage shot = DecodePng(kit::test::ReadBytes(dir / "OUT" / "OPEN.png"));
    // Every cell of the view shows map 2's tiles from the scroll position on.
    int wrong = 0;
    for (int vy = 0; vy < 11; ++vy)
      for (int vx = 0; vx < 20; ++vx) {
        const int x = c.shownX + vx, y = c.shownY + vy;
        // The map starts 8 pixels down, below the menu bar: view cell (1, 2) lies at pixel (16,
        // 40). Values are looked up at the map position, which is the view cell plus the scroll
        // start.
        wrong += WrongPixels(shot, archive, vx * 16, 8 + vy * 16, test::MapValue(2, 0, x, y, kTiles, kMasked),
                             test::MapValue(2, 1, x, y, kTiles, kMasked));
      }
    EXPECT_EQ(wrong, 0);
    ProjectInfo saved = test::ReadProjectInfo(dir.path());
    EXPECT_EQ(saved.mapSlot, 2);
    // The corrected position is what gets saved, not the stored one that lay outside the map.
    EXPECT_EQ(saved.scrollX, c.shownX);
    EXPECT_EQ(saved.scrollY, c.shownY);
    EXPECT_EQ(saved.tileSize, 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "QORINFO.BAK")) << "the old settings are kept as a backup";
  }
}

// The status bar's first row of a project with masked tiles (background, foreground and icon
// areas) and of one without (the background area only).
constexpr const char* kStatusWithMasked = "$0000   No  ?? No   F bfi X=";
// Both rows stop before the coordinates, which change with the pointer; UpToReadout cuts the
// captured row in the same place.
constexpr const char* kStatusWithoutMasked = "$0000               F bfi X=";

// The project list on the EGA screen: a 30-cell wide box (the title's width) of 14 rows.
std::string ListRow(int row) { return DialogAt(30, 14, 2, 3 + row); }

TEST_F(EditorProgram, TheExtensionSwitchInEitherFormAndTheProjectList) {
  ExistingProject("VN4", 40, 30);
  // The second project has no masked tiles, so the status bar alone tells which of the two was
  // opened.
  ExistingProject("AB1", 30, 0);
  struct Case {
    std::vector<std::string> args;
    int listRow;  // the row to pick from the list, -1 when no list is shown
    const char* opened;
  } cases[] = {
      {{"/ext=vn4"}, -1, "VN4"},
      {{"-EXT=VN4"}, -1, "VN4"},
      {{"EXT=AB1"}, -1, "AB1"},
      {{"GFX=E"}, 1, "VN4"},  // GFX= alone does not settle which extension
      {{}, 0, "AB1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened + std::string(" ") + std::to_string(c.listRow));
    // Settings left by the last pass would make the check at the end true for the wrong project;
    // with both files gone, the one found after the run belongs to the project just opened.
    std::filesystem::remove(dir / "QORINFO.VN4");
    std::filesystem::remove(dir / "QORINFO.AB1");
    std::string script = "wait 500\ntext LIST\n";
    // Without a list the project is already open at this point, and a click meant for the list
    // would land on its map.
    if (c.listRow >= 0) script += "click " + ListRow(c.listRow) + "\nwait 800\n";
    std::vector<std::string> args = c.args;
    args.push_back("NOABOUT");
    auto r = Run(script + "text MAP\n" + kQuit, args);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> list = Rows("LIST");
    // The LIST capture is taken in each case: it holds the list when there is a choice to make,
    // and otherwise the editor already showing its map.
    if (c.listRow >= 0) {
      EXPECT_EQ(list[5].substr(5, 30), "Select the project to work on:");
      // Names are listed in alphabetical order, not in the order the archives were written, so AB1
      // is row 0 and VN4 row 1.
      EXPECT_EQ(list[8].substr(6, 12), "EGAGRAPH.AB1");
      EXPECT_EQ(list[9].substr(6, 12), "EGAGRAPH.VN4");
    } else {
      EXPECT_EQ(list[0], "  ?   File  Edit  Modes  Misc") << "no list";
    }
    const bool vorn = std::string(c.opened) == "VN4";
    EXPECT_EQ(UpToReadout(Rows("MAP")[23]), vorn ? kStatusWithMasked : kStatusWithoutMasked);
    EXPECT_EQ(std::filesystem::exists(dir / "QORINFO.VN4"), vorn);
    EXPECT_EQ(std::filesystem::exists(dir / "QORINFO.AB1"), !vorn);
  }
}

TEST_F(EditorProgram, ElevenArchivesOfferTheFirstTenInAListThatCannotBeDismissed) {
  // Eleven names, A00 to A10, are needed to pass the ten rows of the list. Their content is plain
  // text, so opening any of them would fail.
  for (int i = 0; i <= 10; ++i) kit::test::WriteText(dir / Format("EGAGRAPH.A%02d", {i}), "not opened");
  // This has to follow the loop, which would otherwise overwrite the one real archive.
  ExistingProject("A03");
  // Escape and Cancel are tried first, each followed by a capture, and only then is row 3 picked.
  // That row is A03, as the numbering starts at A00.
  auto r = Run(std::string("wait 500\ntext LIST\npress ESC\nwait 500\ntext LIST2\n") +
                   "click " + DialogAt(30, 14, 16, 3) + "\nwait 800\ntext LIST3\n" + "click " + ListRow(3) +
                   "\nwait 800\ntext MAP\n" + kQuit,
               {"NOABOUT"});
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> list = Rows("LIST");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list[static_cast<std::size_t>(8 + i)].substr(6, 12), Format("EGAGRAPH.A%02d", {i}));
  // The eleventh name must not appear anywhere on the screen, not even cut short.
  EXPECT_EQ(kit::test::ReadText(dir / "OUT" / "LIST.txt").find("A10"), std::string::npos);
  EXPECT_EQ(Rows("LIST2"), list) << "Escape leaves the list on the screen";
  EXPECT_EQ(Rows("LIST3"), list) << "so does Cancel";
  EXPECT_EQ(UpToReadout(Rows("MAP")[23]), kStatusWithMasked);
  EXPECT_TRUE(std::filesystem::exists(dir / "QORINFO.A03"));
}

TEST_F(EditorProgram, TileInfoSavedForFewerTilesIsExpandedOnceWithOneMessage) {
  test::WriteArchive(dir.path(), 420, 30);
  // The archive has 420 tiles, while the tile information written here covers 400, so 20 entries
  // are lacking when the map opens.
  test::WriteMapFiles(dir.path(), {{0, "Big", 20, 12}}, 420, 30, 400);
  // The first ENTER closes the message. After ALT+X the next one confirms quitting, and because
  // fitting the data counts as a change a further question follows, whose ENTER saves.
  auto r = Run("wait 500\ntext MSG\npress ENTER\nwait 500\ntext MAP\npress ALT+X\nwait 300\npress ENTER\nwait 300\n"
               "text SAVE\npress ENTER\nwait 800\n",
               {"NOABOUT"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  const std::string msg = Screen("MSG");
  EXPECT_NE(msg.find("The new TILEINFO data has"), std::string::npos) << msg;
  EXPECT_NE(msg.find("been expanded to accomodate"), std::string::npos);
  EXPECT_NE(msg.find("the newly grabbed tiles."), std::string::npos);
  EXPECT_EQ(msg.find("TILEINFOM"), std::string::npos) << "the masked count did not change";
  const std::string map = Screen("MAP");
  EXPECT_EQ(map.find("TILEINFO"), std::string::npos) << "one message only:\n" << map;
  EXPECT_NE(Screen("SAVE").find("The map has been modified."), std::string::npos) << "the fitting modified the map";
  // Saved on quit: 420 entries, the first 400 as they were, the new ones 0.
  MapProject::Options options;
  options.folder = test::FolderOf(dir.path());
  // The saved project is opened again through the program's own reader, so header and planes are
  // checked together.
  MapProject p("VN4", options);
  p.Open(false);
  EXPECT_EQ(p.header.tileInfo.tiles, 420);
  ASSERT_EQ(p.tileInfo.size(), 2u);
  for (const kit::Bytes& plane : p.tileInfo) {
    ASSERT_EQ(plane.size(), 420u);
    // Stored entries run from 1 to 7 and are never 0, so an added entry cannot be mistaken for an
    // old one: entry 399 is 399 % 7 + 1 = 1, entry 400 must be 0.
    for (std::size_t i = 0; i < 420; ++i) EXPECT_EQ(plane[i], i < 400 ? i % 7 + 1 : 0) << i;
  }
}

TEST_F(EditorProgram, EveryFatalStartUpFailureEndsWithItsMessage) {
  using Setup = std::function<void(const std::filesystem::path&)>;
  // A complete project that would start normally; the helpers below each spoil one thing in a copy
  // of it, so the message seen has a single cause.
  auto project = [](const std::filesystem::path& d) {
    test::WriteArchive(d, 40, 30);
    test::WriteMapFiles(d, {{0, "Map", 20, 12}}, 40, 30, 40);
  };
  auto archiveWith = [](const GfxInfo& gfx) {
    // The graphics information is captured by copy because the returned function runs later, in
    // the loop over the cases, after the argument is gone.
    return [gfx](const std::filesystem::path& d) {
      test::WriteArchive(d, 40, 30);
      // Writing this last replaces the information that came with the archive.
      test::WriteGfxInfo(d, gfx);
    };
  };
  auto cut = [project](const char* name, std::size_t bytes) {
    return [project, name, bytes](const std::filesystem::path& d) {
      project(d);
      kit::Bytes b = kit::test::ReadBytes(d / name);
      // The files named in the table are longer than the size given, so this shortens them; for a
      // shorter file resize would add zeros instead.
      b.resize(bytes);
      kit::test::WriteBytes(d / name, b);
    };
  };
  auto without = [project](const char* name) {
    return [project, name](const std::filesystem::path& d) {
      project(d);
      std::filesystem::remove(d / name);
    };
  };
  GfxInfo none;
  GfxInfo maskedOnly;
  maskedOnly.maskedTiles[1] = 30;
  GfxInfo twoSizes;
  twoSizes.tiles = {12, 40, 0};
  GfxInfo eightInOneChunk;
  // Forty plain tiles start at chunk 3 and the masked ones already at chunk 4, which leaves a
  // single chunk for all forty. With a chunk per tile the masked ones would start at 43.
  eightInOneChunk.tiles[0] = 40;
  eightInOneChunk.maskedTiles[0] = 30;
  eightInOneChunk.firstTile[0] = 3;
  eightInOneChunk.firstMaskedTile[0] = 4;
  // The last two members have defaults, so most cases run with private extended memory of the
  // normal size, and a case names them only when memory is what it tests.
  struct Case {
    const char* what;
    Setup setup;
    std::string script;
    std::string box;     // a text of the message box shown first ("" for none)
    int status;
    std::string output;  // the whole output, or its start when it ends in ": "
    const char* xms = "private";
    const char* xmsKB = nullptr;
  } cases[] = {
      {"no mouse", project, "nomouse\nwait 300\ntext BOX\npress ENTER\n", "Sorry, but QOR5 will NOT", 1,
       "QOR5 ERROR: Only REAL developers have a mouse!\n"},
      {"no extended memory", project, "wait 300\ntext BOX\npress ENTER\n", "You poor bastard! I refuse", 1,
       "QOR5 ERROR: No Extended Memory Driver found!\n", "none"},
      {"no archive", [](const std::filesystem::path&) {}, "wait 300\ntext BOX\npress ENTER\n",
       "I can't find a graphics", 1, "QOR5 ERROR: Can't work without graphics ya know!\n"},
      {"no GFXINFO", without("GFXINFOE.VN4"), "wait 300\n", "", 1, "QOR5 ERROR: Error loading file GFXINFOE.VN4\n"},
      {"short GFXINFO", cut("GFXINFOE.VN4", 10), "wait 300\n", "", 1, "QOR5 ERROR: GFXINFOE.VN4: "},
      {"short QORINFO",
       [project](const std::filesystem::path& d) {
         project(d);
         kit::test::WriteBytes(d / "QORINFO.VN4", kit::Bytes(50, 0));
       },
       "wait 300\n", "", 1, "QOR5 ERROR: QORINFO.VN4: "},
      {"short MAPTHEAD", cut("MAPTHEAD.VN4", 100), "wait 300\n", "", 1, "QOR5 ERROR: MAPTHEAD.VN4: "},
      {"damaged archive", cut("EGAGRAPH.VN4", 100), "wait 300\n", "", 1, "QOR5 ERROR: EGAGRAPH.VN4: "},
      {"no tiles", archiveWith(none), "wait 300\ntext BOX\npress ENTER\n", "Uhh...you 'neglected' to", 1,
       "QOR5 ERROR: Get some tiles ... quick! Me hungry!\n"},
      {"masked tiles only", archiveWith(maskedOnly), "wait 300\ntext BOX\npress ENTER\n",
       "You may have grabbed some", 1, "QOR5 ERROR: Please grab some normal tiles!\n"},
      {"no header", without("EGAHEAD.VN4"), "wait 300\ntext BOX\npress ENTER\n", "Can't find the EGAHEAD.VN4", 1,
       "QOR5 ERROR: You're stupid! Copy the damn file!\n"},
      {"no dictionary", without("EGADICT.VN4"), "wait 300\ntext BOX\npress ENTER\n", "I can't find the", 1,
       "QOR5 ERROR: Look in the graphics grab directory!\n"},
      {"8x8 tiles in one chunk",
       [eightInOneChunk](const std::filesystem::path& d) {
         test::WriteArchive(d, 40, 30);
         test::WriteMapFiles(d, {{0, "Map", 20, 12}}, 40, 30, 40, "VN4", 1);
         test::WriteGfxInfo(d, eightInOneChunk);
       },
       "wait 300\ntext BOX\npress ENTER\n", "I'm sorry, but you need to", 1,
       "QOR5 ERROR: Regrab-time, bag o' shit!\n"},
      {"not enough extended memory",
       [](const std::filesystem::path& d) {
         // A 16x16 tile takes 4 planes of 32 bytes, 128 in all, so 400 tiles need 51200 bytes or
         // 50 KB. The 40 KB given to this case cannot hold them.
         test::WriteArchive(d, 400, 30);
         test::WriteMapFiles(d, {{0, "Map", 20, 12}}, 400, 30, 400);
       },
       "wait 300\ntext BOX\npress ENTER\n", "Not enough memory to load", 1, "QOR5 ERROR: Get more Extended memory!\n",
       "private", "40"},
      {"escape during the installation", project, "down ESC\nwait 1000\nup ESC\n", "", 1,
       "QOR5 ERROR: XMS LOADING ABORTED!\n"},
      // Not a failure: dismissing the tile-size question is how a user leaves.
      {"tile size question dismissed", archiveWith(twoSizes), "wait 300\ntext BOX\npress ESC\n",
       "Which tile size to use?", 0, "Thanks for using QOR5!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps files written by one failed start out of the next.
    TempDir folder;
    c.setup(folder.path());
    // The editor runs as a child process and inherits these variables, so they must be set before
    // RunIn. A size left from an earlier case has to be removed, not just ignored.
    setenv("QOR5_XMS", c.xms, 1);
    if (c.xmsKB)
      setenv("QOR5_XMS_KB", c.xmsKB, 1);
    else
      unsetenv("QOR5_XMS_KB");
    auto r = RunIn(folder.path(), c.script, {"NOABOUT"});
    EXPECT_EQ(r.status, c.status) << r.output;
    // An expected text ending in ": " is followed by details from the file's reader. There the
    // start is compared, and the count of line ends makes sure that one message was printed and
    // nothing after it.
    if (c.output.size() > 2 && c.output.substr(c.output.size() - 2) == ": ") {
      EXPECT_EQ(r.output.rfind(c.output, 0), 0u) << r.output;
      EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    } else {
      EXPECT_EQ(r.output, c.output);
    }
    // Cases without a box take no BOX capture, so there is no file to read for them.
    if (!c.box.empty()) {
      const std::string screen = kit::test::ReadText(folder / "OUT" / "BOX.txt");
      EXPECT_NE(screen.find(c.box), std::string::npos) << screen;
    }
  }
  // The environment belongs to the whole test process; without these two calls later tests would
  // run with the last case's memory setting.
  setenv("QOR5_XMS", "private", 1);
  unsetenv("QOR5_XMS_KB");
}

TEST_F(EditorProgram, QuitAsksAndSavesTheSettings) {
  // The question is turned down twice, by Escape and by a click on No, before kQuit accepts it.
  // Each refusal has its own capture.
  ExistingProject();
  // The question box "Quit - Are you sure?": 20 x 4 cells, " No " at column 13 of its row 2.
  auto r = Run("wait 500\npress ALT+X\nwait 300\ntext ASK\npress ESC\nwait 300\ntext STILL\npress ALT+X\nwait 300\n"
               "click " + DialogAt(20, 4, 14, 2) + "\nwait 300\ntext STILL2\n" + kQuit,
               {"NOABOUT"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  std::vector<std::string> ask = Rows("ASK");
  EXPECT_EQ(ask[10].substr(10, 20), "Quit - Are you sure?");
  EXPECT_EQ(ask[12].substr(12, 16), "? Yes ?   ? No ?");
  // After a refusal the box must be gone and the status bar back, which shows that the editor went
  // on running and redrew what the box had covered.
  for (const char* name : {"STILL", "STILL2"}) {
    EXPECT_EQ(Screen(name).find("Quit"), std::string::npos) << name;
    EXPECT_EQ(UpToReadout(Rows(name)[23]), kStatusWithMasked) << name;
  }
  ProjectInfo info = test::ReadProjectInfo(dir.path());
  EXPECT_EQ(info.mapSlot, 0);
  EXPECT_EQ(info.videoMode, 1);
  EXPECT_EQ(info.tileSize, 2);
  EXPECT_EQ(info.planeSwitches, 0x27);
}

TEST_F(EditorProgram, ReSelectSavesThisProjectAndOpensTheNextOne) {
  ExistingProject("VN4", 40, 30);
  ExistingProject("AB1", 30, 0);
  // The list is sorted, so row 0 is AB1. The menu entry is chosen by holding the button down on
  // the menu bar, dragging to y = 60 and letting go; ENTER then accepts the question and the list
  // comes back.
  auto r = Run("wait 500\nclick " + ListRow(0) + "\nwait 800\ntext FIRST\nmove 12 3\nmousedown\nwait 300\n"
               "move 12 60\nwait 200\nmouseup\nwait 800\ntext ASK\npress ENTER\nwait 500\ntext LIST\n"
               "click " + ListRow(1) + "\nwait 800\ntext SECOND\n" + kQuit,
               {"NOABOUT"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  EXPECT_EQ(UpToReadout(Rows("FIRST")[23]), kStatusWithoutMasked);
  const std::string ask = Screen("ASK");
  // The lines are searched for one by one, so the check does not depend on where the box stands.
  for (const char* line : {"Are you sure you want to", "switch projects? Abort now", "or forever hold your peace!",
                           " Do It! ", " No! Help! "})
    EXPECT_NE(ask.find(line), std::string::npos) << line << "\n" << ask;
  EXPECT_EQ(Rows("LIST")[9].substr(6, 12), "EGAGRAPH.VN4");
  // The two projects differ in their masked tiles, so this status row proves that the second one
  // replaced the first and its graphics were loaded anew.
  EXPECT_EQ(UpToReadout(Rows("SECOND")[23]), kStatusWithMasked);
  EXPECT_TRUE(std::filesystem::exists(dir / "QORINFO.AB1")) << "saved when the project was left";
  EXPECT_TRUE(std::filesystem::exists(dir / "QORINFO.VN4"));
}

TEST_F(EditorProgram, TheCommandLineAndAHandOverThatCannotBeUsed) {
  ExistingProject();
  auto help = Run("", {"/?"});
  EXPECT_EQ(help.status, 0);
  std::string lines;
  for (const std::string& l : HelpLines()) lines += l + "\n";
  EXPECT_EQ(help.output, lines);
  // Searching backwards from position 0 finds a match at the very start or nowhere, so this fixes
  // how the help text begins even if HelpLines itself changes.
  EXPECT_EQ(help.output.rfind("QOR5 v1.0\n\nCommand Line parameters:\n/?              : gets this stuff\n", 0), 0u);

  // Texts too long for their settings fields are cut, with a warning.
  auto longName = Run(kQuit, {"NOABOUT", "averylonggamename.exe"});
  EXPECT_EQ(longName.status, 0) << longName.output;
  EXPECT_EQ(longName.output,
            "QOR5: The launch name \"AVERYLONGGAMENAME.EXE\" is longer than 13 characters; using "
            "\"AVERYLONGGAME\".\nThanks for using QOR5!\n");
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).LaunchName(), "AVERYLONGGAME");

  // LAUNCH without a usable hand-over starts as without it, after one line; there is no
  // about box after a launch.
  struct Case {
    std::optional<kit::Bytes> handOver;
    std::string line;
  } cases[] = {
      {std::nullopt, "No QORINFO.TMP was left by a launch; starting normally."},
      {kit::Bytes{1, 0, 'V'}, "QORINFO.TMP is too short (3 of 6 bytes); starting normally."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.handOver) kit::test::WriteBytes(dir / "QORINFO.TMP", *c.handOver);
    auto r = Run("wait 500\ntext MAP\n" + std::string(kQuit), {"LAUNCH"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, c.line + "\nThanks for using QOR5!\n");
    EXPECT_EQ(UpToReadout(Rows("MAP")[23]), kStatusWithMasked);
    // A file that could not be used is removed too, so the following start does not meet it again.
    EXPECT_FALSE(std::filesystem::exists(dir / "QORINFO.TMP"));
  }
}

TEST_F(EditorProgram, GraphicsKeptInASharedExtendedMemoryFileServeTheStartAfterALaunch) {
  test::TileArchive archive = test::WriteArchive(dir.path(), 40, 30);
  test::WriteMapFiles(dir.path(), {{0, "Level", 20, 12}}, 40, 30, 40);
  const std::filesystem::path memory = dir / "XMS";
  {
    // An earlier run of the editor, up to its launch of the game.
    auto driver = MappedXmsDriver::Attach(memory, {4096, 64});
    Xms xms(driver.get());
    xms.XmsInit();
    test::PrepareLaunch(dir.path(), xms, archive);
  }
  // Without the dictionary only the kept tiles can be shown.
  std::filesystem::remove(dir / "EGADICT.VN4");
  // A path in this variable, in place of "private", makes the editor attach the shared file
  // prepared above.
  setenv("QOR5_XMS", memory.c_str(), 1);
  // The launch icon went home and the map was saved so at once: quitting asks nothing more.
  auto r = Run("wait 500\nshot MAP nopointer\npress ALT+X\nwait 300\npress ENTER\nwait 500\n", {"LAUNCH"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "QORINFO.TMP"));
  RgbImage shot = DecodePng(kit::test::ReadBytes(dir / "OUT" / "MAP.png"));
  // One cell is enough here: map cell (1, 1) is drawn at pixel (16, 24), 16 across and 16 below
  // the menu bar.
  EXPECT_EQ(WrongPixels(shot, archive, 16, 8 + 16, test::MapValue(0, 0, 1, 1, 40, 30), test::MapValue(0, 1, 1, 1, 40, 30)), 0);
  // The icon at its home cell, saved; no graphics recorded; nothing left in extended memory.
  auto dump = RunProgram("qor5", {"--dump-map", "VN4", "0"}, dir.path());
  std::istringstream lines(dump.output);
  std::string line;
  std::vector<std::string> info;
  bool inInfo = false;
  while (std::getline(lines, line)) {
    // A line is stored before the heading is looked for, so "info:" itself is not collected.
    // Everything after it counts as the plane, which holds because info is the last plane dumped.
    if (inInfo) info.push_back(line);
    if (line == "info:") inInfo = true;
  }
  // The map is 12 rows high; the rows are indexed below, so a shorter dump has to stop the test
  // here.
  ASSERT_EQ(info.size(), 12u) << dump.output;
  // A value and its space take five characters, so this reads column 7 of row 5, the icon's home
  // cell.
  EXPECT_EQ(info[5].substr(7 * 5, 4), "0003");
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).graphicsHandle, (std::array<std::uint16_t, 3>{}));
  auto driver = MappedXmsDriver::Attach(memory, {4096, 64});
  std::uint32_t largest = 0, total = 0;
  driver->QueryFree(largest, total);
  // All memory being free again means that the editor released the kept graphics as well as
  // whatever it allocated itself.
  EXPECT_EQ(total, driver->totalKB());
  // The shared file goes away with the folder, so tests that follow must not be left pointing at
  // it.
  setenv("QOR5_XMS", "private", 1);
}

}  // namespace
}  // namespace qor5
