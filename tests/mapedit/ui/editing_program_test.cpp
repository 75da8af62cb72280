// Map editing through the real program, driven by event scripts on generated projects: strokes
// and undo, copy and paste, fills, tile search, the tile screen, the plane keys, scrolling,
// the video modes, the status bar and the screen blanker. What was done is checked in the map
// saved with Alt-S (read back with qor5 --dump-map), in the screen texts and in the pixels.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mapedit/platform/png.h"
#include "mapedit/ui/editor.h"
#include "mapedit/ui/format.h"
#include "tests/mapedit/ui/project_fixture.h"

namespace qor5 {
namespace {

using test::DumpedMap;
using test::ProjectSpec;

constexpr const char* kSaveAndQuit = "press ALT+S\nwait 500\npress ALT+X\nwait 300\npress ENTER\nwait 500\n";

// The centre pixel of a map cell in the EGA 320 x 200 view of 16x16 cells at scroll 0,0, as
// "X Y" for a script.
std::string Cell(int x, int y, int cellPixels = 16) {
  return std::to_string(x * cellPixels + cellPixels / 2) + " " + std::to_string(8 + y * cellPixels + cellPixels / 2);
}

// The centre pixel of tile `k` of a tab of the tile screen in the 320-pixel modes (the rows of
// 18 16x16 tiles start under the title row).
std::string TileOnScreen(int k, int perRow = 18, int cellPixels = 16) {
  return std::to_string(k % perRow * cellPixels + cellPixels / 2) + " " +
         std::to_string(8 + k / perRow * cellPixels + cellPixels / 2);
}

// A drag with the left button from one cell to another along a row, one cell at a time.
std::string Stroke(int fromX, int toX, int y) {
  std::string s = "move " + Cell(fromX, y) + "\nmousedown\nwait 40\n";
  for (int x = fromX + 1; x <= toX; ++x) s += "move " + Cell(x, y) + "\nwait 40\n";
  return s + "mouseup\nwait 200\n";
}

// Picks tile k from the Tiles tab of the tile screen (16x16 tiles, 320-pixel mode).
std::string PickTile(int k) {
  return "press SPACE\nwait 300\nclick " + TileOnScreen(k) + "\nwait 200\npress ENTER\nwait 300\n";
}

class EditingProgram : public test::ProgramTest {
 protected:
  // The values the generated map holds before any edit.
  static std::uint16_t Original(int plane, int x, int y) { return test::MapValue(0, plane, x, y, 40, 30); }

  // Every cell of the dump as the generated map held it, except where `changed` gives a value.
  void ExpectMap(const DumpedMap& m, const std::function<std::optional<std::uint16_t>(int, int, int)>& changed) {
    int wrong = 0;
    for (int plane = 0; plane < 3; ++plane)
      for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
          std::optional<std::uint16_t> want = changed(plane, x, y);
          std::uint16_t expected = want ? *want : Original(plane, x, y);
          if (m.At(plane, x, y) != expected && ++wrong < 10)
            ADD_FAILURE() << "plane " << plane << " cell " << x << "," << y << ": " << m.At(plane, x, y) << " instead of "
                          << expected;
        }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(EditingProgram, AStrokeIsOneUndoStepAndASecondUndoRestoresTheSameCells) {
  struct Case {
    const char* what;
    std::string afterStroke;
    bool strokeKept;
  } cases[] = {
      {"saved as drawn", "", true},
      {"undone", "press U\nwait 300\n", false},
      {"undone twice", "press U\nwait 300\npress U\nwait 300\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFolder();
    const test::TileArchive archive = test::WriteProject(dir.path(), ProjectSpec{});
    // "1" makes the background active too; tile 7 is picked on the tile screen; the stroke
    // runs over ten cells of row 3.
    auto r = Run("wait 500\npress 1\nwait 200\n" + PickTile(7) + Stroke(2, 11, 3) + "shot STROKE nopointer\n" +
                     c.afterStroke + "text AFTER\n" + kSaveAndQuit + "",
                 {"NOABOUT"});
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectMap(Dump(0), [&](int plane, int x, int y) -> std::optional<std::uint16_t> {
      if (!c.strokeKept || y != 3 || x < 2 || x > 11 || plane == 2) return std::nullopt;
      return plane == 0 ? 7 : 0;
    });
    // The stroke was drawn as it was made: tile 7 without foreground in its ten cells.
    RgbImage shot = Shot("STROKE");
    int wrong = 0;
    for (int x = 2; x <= 11; ++x) wrong += test::WrongCellPixels(shot, archive, x * 16, 8 + 3 * 16, 7);
    EXPECT_EQ(wrong, 0);
  }
}


// Three strokes of tiles 7, 8 and 9 over foreground 0, 1 and 2 (+ steps the selected tiles of
// both active planes): Ctrl-Z undoes them one by one, Ctrl-Y does them again, U undoes what
// Ctrl-Z did last; Ctrl-S saves as Alt-S does.
TEST_F(EditingProgram, CtrlZAndCtrlYGoBackAndForthThroughTheStepsAndCtrlSSaves) {
  struct Case {
    const char* what;
    std::string keys;
    std::vector<int> rows;  // the rows 1, 2, 3 whose strokes stay
  } cases[] = {
      {"every stroke", "", {1, 2, 3}},
      {"one undone", "press CTRL+Z\nwait 300\n", {1, 2}},
      {"all three undone, one more changes nothing", "press CTRL+Z\nwait 300\npress CTRL+Z\nwait 300\npress CTRL+Z\nwait 300\npress CTRL+Z\nwait 300\n", {}},
      {"two undone, one redone", "press CTRL+Z\nwait 300\npress CTRL+Z\nwait 300\npress CTRL+Y\nwait 300\n", {1, 2}},
      {"a Ctrl-Z undone by U", "press CTRL+Z\nwait 300\npress U\nwait 300\n", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFolder();
    test::WriteProject(dir.path(), ProjectSpec{});
    auto r = Run("wait 500\npress 1\nwait 200\n" + PickTile(7) + Stroke(2, 5, 1) + "press =\nwait 200\n" +
                     Stroke(2, 5, 2) + "press =\nwait 200\n" + Stroke(2, 5, 3) + c.keys +
                     "press CTRL+S\nwait 500\npress ALT+X\nwait 300\npress ENTER\nwait 500\n",
                 {"NOABOUT"});
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectMap(Dump(0), [&](int plane, int x, int y) -> std::optional<std::uint16_t> {
      if (plane == 2 || x < 2 || x > 5 || std::find(c.rows.begin(), c.rows.end(), y) == c.rows.end())
        return std::nullopt;
      return plane == 0 ? 6 + y : y - 1;
    });
  }
}

// A map's name is in the DOS code page (the game's files may hold any byte there): the title
// shows its characters as the editor's font draws them, not bytes a window takes for broken
// UTF-8 (the window then kept the title "QOR5").
TEST(WindowTitle, AMapNameShowsTheCharactersOfTheDosCodePage) {
  EXPECT_EQ(WindowTitle("VN4", 2, "H\x94hle \x01\x1B", true), "QOR5 - VN4 - map 2: H\u00F6hle \u263A\u2190 *");
  EXPECT_EQ(WindowTitle("VN4", 2, "Lake Side", false), "QOR5 - VN4 - map 2: Lake Side");
}

// --dump-map writes a map's name with its control characters escaped: a name from the game's
// files could otherwise give the terminal commands (clear it, set its title).
TEST_F(EditingProgram, TheDumpEscapesTheControlCharactersOfAMapsName) {
  ProjectSpec spec;
  spec.maps = {{0, "Es\x1B]0;x\x07 \x1B[2J", 20, 12}};
  test::WriteProject(dir.path(), spec);
  EXPECT_EQ(Dump(0).name, "Es\\x1B]0;x\\x07 \\x1B[2J");
}

// The window's title names the project, the map's slot and name, and shows "*" while the map
// has unsaved edits; the status bar's fields are told apart by inverse ones between them.
TEST_F(EditingProgram, TheTitleShowsTheMapAndItsUnsavedEditsAndTheStatusFieldsStandApart) {
  ProjectSpec spec;
  spec.maps = {{0, "First", 20, 12}, {4, "Lake Side", 20, 12}};
  spec.currentSlot = 4;
  test::WriteProject(dir.path(), spec);
  auto r = Run("wait 500\ntitle OPENED\nshot STATUS nopointer\nclick " + Cell(3, 3) + "\nwait 200\ntitle DRAWN\n"
                   "press CTRL+S\nwait 500\ntitle SAVED\npress CTRL+Z\nwait 300\ntitle UNDONE\n" + kSaveAndQuit,
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  auto title = [&](const char* name) { return kit::test::ReadText(dir / "OUT" / (std::string(name) + ".txt")); };
  EXPECT_EQ(title("OPENED"), "QOR5 - VN4 - map 4: Lake Side\n");
  EXPECT_EQ(title("DRAWN"), "QOR5 - VN4 - map 4: Lake Side *\n");
  EXPECT_EQ(title("SAVED"), "QOR5 - VN4 - map 4: Lake Side\n");
  EXPECT_EQ(title("UNDONE"), "QOR5 - VN4 - map 4: Lake Side\n") << "a save starts the history again: nothing to undo";
  // Columns 20 to 29 of the two status rows: the icon's number, "BFI" over "123" in inverse,
  // "bfi" over "456", the snap and grid flags in inverse, then "X=" and "Y=". Paper is most of
  // a character cell: white, black in inverse.
  const RgbImage shot = Shot("STATUS");
  for (int row : {23, 24}) {
    std::string inverse;
    for (int col = 20; col < 30; ++col) {
      int black = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) black += shot.At(col * 8 + x, row * 8 + y) == 0;
      inverse += black > 32 ? '#' : '.';
    }
    EXPECT_EQ(inverse, ".###...#..") << "row " << row;
  }
}

// F1 shows every key and mouse action a page at a time; Escape puts the editor's screen back
// exactly as it was.
TEST_F(EditingProgram, F1ShowsTheKeysAndEscapeGoesBackToTheMap) {
  test::WriteProject(dir.path(), ProjectSpec{});
  auto r = Run("wait 500\nmove 100 60\nwait 200\nshot BEFORE\npress F1\nwait 300\ntext HELP\npress PGDN\nwait 200\n"
                   "text NEXT\npress ESC\nwait 300\nshot AFTER\n" + std::string(kSaveAndQuit),
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> help = Rows("HELP");
  EXPECT_EQ(help[1], "?KEYS AND MOUSE ACTIONS                ?");
  EXPECT_EQ(help[2], "?ON THE MAP                            ?");
  EXPECT_EQ(help[3], "?Ctrl+Alt+Up    to the map's top edge  ?");
  EXPECT_EQ(help[23], "?Arrows, PgUp, PgDn, wheel; ESC: back  ?");
  EXPECT_NE(Rows("NEXT")[2], help[2]) << "PgDn shows the next page";
  const RgbImage before = Shot("BEFORE"), after = Shot("AFTER");
  EXPECT_TRUE(before.pixels == after.pixels);
}

// F1 held down opens the help once: the key's repeats neither close it nor, once a press has
// closed it, open it again.
TEST_F(EditingProgram, F1HeldDownOpensAndClosesTheHelpOnce) {
  test::WriteProject(dir.path(), ProjectSpec{});
  auto r = Run("wait 500\nmove 100 60\nwait 200\nshot BEFORE\ndown F1\nwait 300\ntext HELD1\nwait 700\ntext HELD2\n"
                   "wait 1000\ntext HELD3\nup F1\nwait 300\ntext RELEASED\ndown F1\nwait 300\nshot CLOSED1\nwait 700\n"
                   "shot CLOSED2\nwait 1000\nshot CLOSED3\nup F1\nwait 300\n" + std::string(kSaveAndQuit),
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* held : {"HELD1", "HELD2", "HELD3", "RELEASED"})
    EXPECT_EQ(Rows(held)[1], "?KEYS AND MOUSE ACTIONS                ?") << held;
  const RgbImage before = Shot("BEFORE");
  for (const char* closed : {"CLOSED1", "CLOSED2", "CLOSED3"}) EXPECT_TRUE(Shot(closed).pixels == before.pixels) << closed;
}

TEST_F(EditingProgram, ACornerAboveAndLeftCollapsesTheRectangleAndEnterEndsTheCopyAlone) {
  const test::TileArchive archive = test::WriteProject(dir.path(), ProjectSpec{});
  // Background and foreground active; a copy of the rectangle the corners give is pasted at
  // 10,7. The right button's corner 3,2 lies left of and above the first corner 5,5, so the
  // rectangle collapses onto it.
  auto r = Run("wait 500\npress 1\nwait 200\npress C\nwait 200\ntext COPYMODE\nclick " + Cell(5, 5) +
                   "\nwait 200\nclick right " + Cell(3, 2) + "\nwait 200\nshot CORNER nopointer\npress ENTER\nwait 300\n"
                   "text ENTERED\npress P\nwait 200\nmove " + Cell(10, 7) + "\nwait 200\ntext PASTEMODE\nclick " +
                   Cell(10, 7) + "\nwait 300\npress ESC\nwait 200\ntext ESCAPED\n" + kSaveAndQuit,
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> copy = Rows("COPYMODE");
  EXPECT_EQ(copy[23].substr(0, 9), "Copy Mode");
  EXPECT_EQ(copy[24].substr(0, 11), "ESC to exit");
  // The corner cell is marked with the grid; the cells of the first corner are not.
  RgbImage corner = Shot("CORNER");
  EXPECT_EQ(corner.At(3 * 16 + 5, 8 + 2 * 16), 0xFFFFFFu);
  EXPECT_EQ(corner.At(3 * 16, 8 + 2 * 16 + 9), 0xFFFFFFu);
  EXPECT_EQ(test::WrongCellPixels(corner, archive, 5 * 16, 8 + 5 * 16, Original(0, 5, 5),
                                  Original(1, 5, 5) ? Original(1, 5, 5) : -1),
            0);
  // Enter made the copy and ended copy mode; it did not also ask for an INFOPLANE value.
  const std::string entered = Screen("ENTERED");
  EXPECT_EQ(entered.find("Enter a value"), std::string::npos) << entered;
  EXPECT_EQ(test::UpToReadout(Rows("ENTERED")[23]), "$0000   No  ?? No  BF bfi X=");
  EXPECT_EQ(Rows("PASTEMODE")[23].substr(0, 10), "Paste Mode");
  EXPECT_EQ(test::UpToReadout(Rows("ESCAPED")[23]), "$0000   No  ?? No  BF bfi X=");
  // One cell pasted: the background, and the foreground only where the copy's is not 0.
  ExpectMap(Dump(0), [&](int plane, int x, int y) -> std::optional<std::uint16_t> {
    if (x != 10 || y != 7 || plane == 2) return std::nullopt;
    if (plane == 1 && Original(1, 3, 2) == 0) return std::nullopt;
    return Original(plane, 3, 2);
  });
}

TEST_F(EditingProgram, PasteOverlayDecidesWhetherTheCopysEmptyForegroundOverwrites) {
  // The top half of the map has no foreground, the bottom half foreground 3 everywhere.
  auto value = [](int, int plane, int x, int y) -> std::uint16_t {
    if (plane == 0) return static_cast<std::uint16_t>((x * 7 + y * 3) % 40);
    return plane == 1 && y >= 6 ? 3 : 0;
  };
  for (bool pasteZeros : {false, true}) {
    SCOPED_TRACE(pasteZeros ? "paste zeros on" : "paste zeros off");
    ClearFolder();
    ProjectSpec spec;
    spec.value = value;
    test::WriteProject(dir.path(), spec);
    // A 4 x 2 copy of the top left corner pasted at 5,7.
    auto r = Run("wait 500\npress 1\nwait 200\npress C\nwait 200\nclick " + Cell(0, 0) + "\nwait 200\nclick right " +
                     Cell(3, 1) + "\nwait 200\npress ENTER\nwait 300\npress P\nwait 200\n" +
                     (pasteZeros ? "press F3\nwait 200\n" : "") + "move " + Cell(5, 7) + "\nwait 200\nshot PREVIEW nopointer\n" +
                     "click " + Cell(5, 7) + "\nwait 300\npress ESC\nwait 200\n" + kSaveAndQuit,
                 {"NOABOUT"});
    ASSERT_EQ(r.status, 0) << r.output;
    const DumpedMap m = Dump(0);
    int wrong = 0;
    for (int plane = 0; plane < 3; ++plane)
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
          const bool pasted = x >= 5 && x < 9 && y >= 7 && y < 9;
          std::uint16_t want = value(0, plane, x, y);
          if (pasted && plane == 0) want = value(0, 0, x - 5, y - 7);
          if (pasted && plane == 1 && pasteZeros) want = 0;
          wrong += m.At(plane, x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(EditingProgram, SnapPutsThePasteOnAGridAndCtrlEnterFillsWithTheCopyAsAPattern) {
  test::WriteProject(dir.path(), ProjectSpec{});
  // A 3 x 2 copy of cells 1..3 of rows 1..2. Snap switched on over cell 4,3 makes a grid of
  // 3 x 2 through 1,1: the mouse over 8,6 pastes at 7,7. Then a block fill of 0..5 x 9..10
  // with Ctrl+Enter repeats the copy from the rectangle's corner.
  auto r = Run("wait 500\npress 1\nwait 200\npress C\nwait 200\nclick " + Cell(1, 1) + "\nwait 200\nclick right " +
                   Cell(3, 2) + "\nwait 200\npress ENTER\nwait 300\npress P\nwait 200\nmove " + Cell(4, 3) +
                   "\nwait 200\npress S\nwait 200\ntext SNAP\nmove " + Cell(8, 6) + "\nwait 200\nclick " + Cell(8, 6) +
                   "\nwait 300\npress ESC\nwait 200\ntext ESCAPED\npress B\nwait 200\nclick " + Cell(0, 9) +
                   "\nwait 200\nclick right " + Cell(5, 10) + "\nwait 200\npress CTRL+ENTER\nwait 300\n" + kSaveAndQuit,
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Rows("SNAP")[23].substr(27, 1), "S");
  EXPECT_EQ(Rows("ESCAPED")[23].substr(27, 1), " ") << "Escape switches snap off";
  ExpectMap(Dump(0), [&](int plane, int x, int y) -> std::optional<std::uint16_t> {
    if (plane == 2) return std::nullopt;
    int fromX = -1, fromY = -1;
    if (x >= 7 && x < 10 && y >= 7 && y < 9) fromX = 1 + (x - 7), fromY = 1 + (y - 7);
    if (x <= 5 && y >= 9 && y <= 10) fromX = 1 + x % 3, fromY = 1 + (y - 9) % 2;
    if (fromX < 0) return std::nullopt;
    // A paste leaves the foreground where the copy's is 0; a pattern fill writes zeros too.
    const bool fill = y >= 9;
    if (plane == 1 && !fill && Original(1, fromX, fromY) == 0) return std::nullopt;
    return Original(plane, fromX, fromY);
  });
}

TEST_F(EditingProgram, FloodFillsOnePlaneNeverWrapsAndTheSameTileLeavesNoUndoStep) {
  // Tile 1 everywhere but the first and the last column, which hold tile 2: two regions that
  // touch only if the fill ran on from the end of a row into the next.
  auto value = [](int, int plane, int x, int) -> std::uint16_t {
    if (plane != 0) return 0;
    return x == 0 || x == 19 ? 2 : 1;
  };
  ProjectSpec spec;
  spec.value = value;
  test::WriteProject(dir.path(), spec);
  // With two planes active the fill is refused (the mode stays on until Escape); with the
  // background alone, filling tile 1 with tile 1 (picked up with the right button) does
  // nothing, so there is nothing to undo; then tile 3 fills the last column.
  auto r = Run("wait 500\npress 1\nwait 200\npress F\nwait 200\nclick " + Cell(19, 0) +
                   "\nwait 300\ntext TWOPLANES\npress ENTER\nwait 300\ntext REFUSED\npress 2\nwait 200\npress ESC\n"
                   "wait 200\nclick right " + Cell(5, 5) + "\nwait 200\npress F\nwait 200\nclick " + Cell(6, 6) +
                   "\nwait 300\ntext SAME\npress U\nwait 300\ntext NOUNDO\n"
                   "press ENTER\nwait 300\n" + PickTile(3) + "press F\nwait 200\nclick " + Cell(19, 0) +
                   "\nwait 300\ntext FILLED\n" + kSaveAndQuit,
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(Screen("TWOPLANES").find("I will only allow Flood Filling"), std::string::npos) << Screen("TWOPLANES");
  EXPECT_NE(Screen("TWOPLANES").find("more than one plane selected."), std::string::npos);
  EXPECT_EQ(Rows("REFUSED")[23].substr(0, 15), "Flood Fill Mode");
  EXPECT_EQ(Rows("SAME")[23].substr(0, 7), "??$0001") << "the fill ended flood fill mode";
  EXPECT_NE(Screen("NOUNDO").find("You don't have anything to UNDO!"), std::string::npos) << Screen("NOUNDO");
  EXPECT_NE(Screen("NOUNDO").find(" Oh, yeah. "), std::string::npos);
  const DumpedMap m = Dump(0);
  int wrong = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) wrong += m.At(0, x, y) != (x == 19 ? 3 : value(0, 0, x, y));
  EXPECT_EQ(wrong, 0);
}

TEST_F(EditingProgram, ATilePasteOneCellTooWideIsRefusedAndFitsOneCellFurtherLeft) {
  test::WriteProject(dir.path(), ProjectSpec{});
  // COPY MODE of the tile screen: tiles 0..3 of the first row; pasted at 17,4 they would end
  // one column past the 20-column map, at 16,4 they fit.
  auto r = Run("wait 500\npress SPACE\nwait 300\npress C\nwait 200\ntext COPYMODE\nclick " + TileOnScreen(0) +
                   "\nwait 200\nclick right " + TileOnScreen(3) + "\nwait 200\npress ENTER\nwait 300\npress P\n"
                   "wait 200\nclick " + Cell(17, 4) + "\nwait 300\nclick " + Cell(16, 6) + "\nwait 300\npress ESC\n"
                   "wait 200\n" + kSaveAndQuit,
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Rows("COPYMODE")[0].substr(0, 9), "COPY MODE");
  ExpectMap(Dump(0), [&](int plane, int x, int y) -> std::optional<std::uint16_t> {
    if (plane == 0 && y == 6 && x >= 16) return static_cast<std::uint16_t>(x - 16);
    return std::nullopt;
  });
}

TEST_F(EditingProgram, With32x32TilesAndTwoIconRowsValue14IsAnIconAndValue15APrintedNumber) {
  // The icon limit is N + 2 x 7: info 14 is drawn as masked tile 14, info 15 as its number.
  ProjectSpec spec;
  spec.tileSize = 3;
  spec.iconRows = 2;
  spec.value = [](int, int plane, int x, int y) -> std::uint16_t {
    if (plane == 0) return static_cast<std::uint16_t>(x + 2 * y);
    if (plane == 2 && y == 0 && x < 2) return static_cast<std::uint16_t>(14 + x);
    return 0;
  };
  const test::TileArchive archive = test::WriteProject(dir.path(), spec);
  auto r = Run("wait 500\nmove 300 150\nwait 100\ntext MAP\nshot MAP nopointer\n" + std::string(kSaveAndQuit),
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  RgbImage shot = Shot("MAP");
  EXPECT_EQ(test::WrongCellPixels(shot, archive, 0, 8, 0, -1, 14), 0) << "info 14: the icon";
  std::vector<std::string> rows = Rows("MAP");
  EXPECT_EQ(rows[1].substr(0, 4), "????") << "no number over the icon";
  EXPECT_EQ(rows[1].substr(4, 1), "$");
  EXPECT_EQ(rows[2].substr(4, 4), "000F");
  // The status bar of 32x32 tiles: four rows from row 21, the read-out under the planes.
  EXPECT_EQ(rows[21].substr(27, 6), " F bfi");
  EXPECT_EQ(rows[23].substr(27), "X=  9 $0009");
  EXPECT_EQ(rows[24].substr(27), "Y=  4 $0004");
  // The rest of the cell shows its background tile without the icon.
  int wrong = 0;
  for (int y = 16; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      wrong += shot.At(32 + x, 8 + y) != test::kEgaRgb[test::EgaTilePixel(*archive.tiles[1], x, y, 32)];
  EXPECT_EQ(wrong, 0);
}


TEST_F(EditingProgram, ThePlaneKeysSwitchWhatIsActiveAndWhatIsShown) {
  struct Step {
    const char* key;
    const char* active;   // the letters over "123"
    const char* visible;  // the letters over "456"
  };
  struct Case {
    const char* what;
    int masked;
    std::vector<Step> steps;
  } cases[] = {
      {"without masked tiles",
       0,
       {{"2", " F ", "bfi"},  // the foreground cannot be switched without masked tiles
        {"1", "BF ", "bfi"},
        {"4", " F ", " fi"},  // hiding the background also makes it inactive
        {"4", " F ", "bfi"},  // and showing it again leaves it inactive
        {"3", " FI", "bfi"},
        {"6", " F ", "bf "},
        {"5", " F ", "bf "}}},
      {"with masked tiles",
       30,
       {{"2", "   ", "bfi"}, {"2", " F ", "bfi"}, {"5", "   ", "b i"}, {"2", "   ", "b i"}, {"5", "   ", "bfi"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFolder();
    ProjectSpec spec;
    spec.masked = c.masked;
    test::WriteProject(dir.path(), spec);
    std::string script = "wait 500\n";
    for (std::size_t i = 0; i < c.steps.size(); ++i)
      script += "press " + std::string(c.steps[i].key) + "\nwait 200\ntext STEP" + std::to_string(i) + "\n" +
                (i == 2 ? "shot HIDDEN nopointer\n" : "");
    auto r = Run(script + kSaveAndQuit, {"NOABOUT"});
    ASSERT_EQ(r.status, 0) << r.output;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      std::vector<std::string> rows = Rows("STEP" + std::to_string(i));
      EXPECT_EQ(rows[23].substr(21, 6), std::string(c.steps[i].active) + c.steps[i].visible);
      EXPECT_EQ(rows[24].substr(21, 6), "123456");
    }
    if (c.masked == 0) {
      // The hidden background is drawn in the background colour (0, a new project's).
      RgbImage hidden = Shot("HIDDEN");
      int lit = 0;
      for (int y = 8; y < 8 + 11 * 16; ++y)
        for (int x = 0; x < 320; ++x) lit += hidden.At(x, y) != 0;
      EXPECT_EQ(lit, 0);
    }
  }
  // The plane switches are kept in the settings.
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).planeSwitches, 0x07);
}

// The first column and row the view shows, as the settings saved them at the quit.
struct Scroll {
  int x, y;
  bool operator==(const Scroll&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Scroll& s) { return out << s.x << "," << s.y; }

TEST_F(EditingProgram, TheArrowPageAndEdgeKeysAndTheWheelScrollTheView) {
  struct Case {
    const char* keys;  // script lines
    Scroll expected;
  } cases[] = {
      {"press RIGHT\n", {1, 0}},
      {"press RIGHT\nwait 200\npress RIGHT\nwait 200\npress DOWN\n", {2, 1}},
      {"press CTRL+RIGHT\n", {20, 0}},
      {"press CTRL+ALT+RIGHT\n", {40, 0}},
      {"press CTRL+ALT+RIGHT\nwait 200\npress CTRL+ALT+DOWN\nwait 200\npress LEFT\n", {39, 19}},
      {"press CTRL+ALT+LEFT\nwait 200\npress UP\n", {0, 0}},
      // Held with Ctrl a key acts once; held alone it repeats.
      {"down CTRL\ndown RIGHT\nwait 1500\nup RIGHT\nup CTRL\n", {20, 0}},
      {"down RSHIFT\ndown DOWN\nwait 1500\nup DOWN\nup RSHIFT\n", {0, 1}},
      // In 640 x 480 a step is two cells; the view is 40 x 28 cells there.
      {"press F9\nwait 500\npress RIGHT\n", {2, 0}},
      {"press F9\nwait 500\npress CTRL+ALT+RIGHT\nwait 200\npress CTRL+DOWN\n", {20, 2}},
      // PgUp and PgDn a view (20 x 11 cells), Home and End to the left and right edge, with
      // Ctrl to the corners.
      {"press PGDN\n", {0, 11}},
      {"press PGDN\nwait 200\npress PGDN\nwait 200\npress PGDN\n", {0, 19}},
      {"press CTRL+ALT+DOWN\nwait 200\npress PGUP\n", {0, 8}},
      {"press END\n", {40, 0}},
      {"press CTRL+END\n", {40, 19}},
      {"press CTRL+END\nwait 200\npress HOME\n", {0, 19}},
      {"press CTRL+END\nwait 200\npress CTRL+HOME\n", {0, 0}},
      // The wheel two cells a notch (four in 640 x 480), sideways with Shift or tilted.
      {"wheel down\n", {0, 2}},
      {"wheel down 3\nwait 200\nwheel up\n", {0, 4}},
      {"down LSHIFT\nwait 100\nwheel down 2\nwait 100\nup LSHIFT\n", {4, 0}},
      {"wheel right\nwait 200\nwheel left 5\n", {0, 0}},
      {"press F9\nwait 500\nwheel right\n", {4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ClearFolder();
    ProjectSpec spec;
    spec.maps = {{0, "Wide", 60, 30}};
    test::WriteProject(dir.path(), spec);
    auto r = Run("wait 500\n" + std::string(c.keys) + "wait 300\n" + kSaveAndQuit, {"NOABOUT"});
    ASSERT_EQ(r.status, 0) << r.output;
    const ProjectInfo info = test::ReadProjectInfo(dir.path());
    EXPECT_EQ((Scroll{info.scrollX, info.scrollY}), c.expected);
  }
  // Held without a modifier the key repeats after a moment.
  ClearFolder();
  ProjectSpec spec;
  spec.maps = {{0, "Wide", 60, 30}};
  test::WriteProject(dir.path(), spec);
  auto r = Run("wait 500\ndown RIGHT\nwait 1500\nup RIGHT\nwait 300\n" + std::string(kSaveAndQuit), {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_GT(test::ReadProjectInfo(dir.path()).scrollX, 5);
}

TEST_F(EditingProgram, AScrolledViewShowsTheMapFromItsNewPosition) {
  struct Case {
    const char* keys;
    bool wide;
    Scroll at;
  } cases[] = {
      {"press RIGHT\n", false, {1, 0}},
      {"press RIGHT\nwait 200\npress DOWN\nwait 200\npress LEFT\nwait 200\npress DOWN\n", false, {0, 2}},
      {"press CTRL+ALT+DOWN\nwait 200\npress UP\n", false, {0, 18}},
      {"press F9\nwait 500\npress RIGHT\nwait 200\npress DOWN\n", true, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ClearFolder();
    ProjectSpec spec;
    spec.maps = {{0, "Wide", 60, 30}};
    const test::TileArchive archive = test::WriteProject(dir.path(), spec);
    auto r = Run("wait 500\n" + std::string(c.keys) + "wait 300\nshot VIEW nopointer\n" + kSaveAndQuit, {"NOABOUT"});
    ASSERT_EQ(r.status, 0) << r.output;
    RgbImage shot = Shot("VIEW");
    const int columns = c.wide ? 40 : 20, rows = c.wide ? 28 : 11;
    int wrong = 0;
    for (int vy = 0; vy < rows; ++vy)
      for (int vx = 0; vx < columns; ++vx) {
        const int x = c.at.x + vx, y = c.at.y + vy;
        const int fg = test::MapValue(0, 1, x, y, 40, 30);
        wrong += test::WrongCellPixels(shot, archive, vx * 16, 8 + vy * 16, test::MapValue(0, 0, x, y, 40, 30),
                                       fg ? fg : -1);
      }
    EXPECT_EQ(wrong, 0);
  }
}


TEST_F(EditingProgram, EveryModeShowsItsTextAndEscapeEndsIt) {
  test::WriteProject(dir.path(), ProjectSpec{});
  struct Case {
    const char* keys;  // script lines that enter the mode
    const char* line1;
    const char* line2;
  } cases[] = {
      {"press C\n", "Copy Mode", "ESC to exit"},
      {"press B\n", "Block Fill Mode", "ESC to exit"},
      {"press F\n", "Flood Fill Mode", "ESC to exit"},
      {"press T\n", "Tile Search Mode", "ESC to exit"},
      // Paste mode needs a copy: a cell is copied first.
      {"press C\nwait 200\nclick 40 40\nwait 200\npress ENTER\nwait 200\npress P\n", "Paste Mode", "ESC to exit"},
  };
  std::string script = "wait 500\ntext START\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i);
    script += std::string(cases[i].keys) + "wait 300\ntext MODE" + n + "\npress ESC\nwait 300\ntext END" + n + "\n";
  }
  // Paste mode without a copy, and tile search with two planes active, are refused.
  script += "press P\nwait 300\ntext NOPASTE\n";
  auto r = Run(script + kSaveAndQuit, {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string start = test::UpToReadout(Rows("START")[23]);
  EXPECT_EQ(start, "$0000   No  ?? No   F bfi X=");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].line1);
    std::vector<std::string> mode = Rows("MODE" + std::to_string(i));
    EXPECT_EQ(mode[23].substr(0, std::string(cases[i].line1).size()), cases[i].line1);
    EXPECT_EQ(mode[24].substr(0, 11), cases[i].line2);
    EXPECT_EQ(mode[23].substr(21, 9), " F bfi X=") << "the plane letters stay";
    EXPECT_EQ(test::UpToReadout(Rows("END" + std::to_string(i))[23]), start);
  }
  EXPECT_EQ(Rows("NOPASTE")[23].substr(0, 10), "Paste Mode") << "the copy is still there";
}

TEST_F(EditingProgram, TileSearchMarksTheCellsOfTheSelectionInTheOneActivePlane) {
  test::WriteProject(dir.path(), ProjectSpec{});
  // With the background and foreground active tile search is refused. With the background
  // alone, the right button picks up the tile of 4,2, and every cell holding it is marked with
  // its number in two rows of two hexadecimal digits.
  auto r = Run("wait 500\npress 1\nwait 200\npress T\nwait 300\ntext REFUSED\npress ENTER\nwait 300\npress 2\n"
               "wait 200\nclick right " + Cell(4, 2) + "\nwait 200\npress T\nwait 300\ntext SEARCH\n"
               "press ESC\nwait 300\ntext ENDED\n" + std::string(kSaveAndQuit),
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* line : {"TILE SEARCH will only work", "with ONE active plane! Make", "sure that the tile you're",
                           "searching for is selected!"})
    EXPECT_NE(Screen("REFUSED").find(line), std::string::npos) << line;
  const int tile = Original(0, 4, 2);
  std::vector<std::string> search = Rows("SEARCH"), ended = Rows("ENDED");
  int marks = 0;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool match = Original(0, x, y) == tile;
      const std::string top = search[static_cast<std::size_t>(1 + 2 * y)].substr(static_cast<std::size_t>(2 * x), 2);
      const std::string bottom = search[static_cast<std::size_t>(2 + 2 * y)].substr(static_cast<std::size_t>(2 * x), 2);
      EXPECT_EQ(top == "00" && bottom == Format("%02X", {tile}), match) << x << "," << y;
      marks += match;
      EXPECT_NE(ended[static_cast<std::size_t>(1 + 2 * y)].substr(static_cast<std::size_t>(2 * x), 2), "00")
          << "no marks after the search";
    }
  EXPECT_GT(marks, 1);
}

TEST_F(EditingProgram, TheScreenBlankerStartsAfterTheDelayAndAMouseMoveEndsIt) {
  test::WriteProject(dir.path(), ProjectSpec{});
  // TIME=1: 546 clock ticks, a little under 30 seconds.
  auto r = Run("wait 500\nmove 100 100\nwait 28000\ntext BEFORE\nwait 3000\nshot BLANK\ntext BLANK\nwait 1000\n"
               "shot BLANK2\nmove 120 100\nwait 500\ntext BACK\nshot BACK nopointer\n" + std::string(kSaveAndQuit),
               {"NOABOUT", "TIME=1"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string menu = "  ?   File  Edit  Modes  Misc";
  EXPECT_EQ(Rows("BEFORE")[0], menu);
  std::vector<std::string> blank = Rows("BLANK");
  EXPECT_NE(blank[0], menu);
  EXPECT_EQ(blank[23], "") << "no status bar under the blanker";
  // The trail moves.
  RgbImage one = Shot("BLANK"), two = Shot("BLANK2");
  ASSERT_EQ(one.width, 320);
  EXPECT_NE(one.pixels, two.pixels);
  int lit = 0;
  for (auto p : one.pixels) lit += p != 0;
  EXPECT_GT(lit, 0);
  // The editor's screen is back: the menu bar, the map and the status bar.
  std::vector<std::string> back = Rows("BACK");
  EXPECT_EQ(back[0], menu);
  EXPECT_EQ(test::UpToReadout(back[23]), "$0000   No  ?? No   F bfi X=");
  const test::TileArchive archive = test::MakeTileArchive(2, kEgaFamily, 40, 30);
  EXPECT_EQ(test::WrongCellPixels(Shot("BACK"), archive, 16, 8 + 16, Original(0, 1, 1),
                                  Original(1, 1, 1) ? Original(1, 1, 1) : -1),
            0);
}


TEST_F(EditingProgram, TheVideoModeCommandsToggleBetweenTheTwoEgaModes) {
  const test::TileArchive archive = test::WriteProject(dir.path(), ProjectSpec{});
  auto r = Run("wait 500\npress F9\nwait 500\ntext WIDE\nshot WIDE nopointer\npress F9\nwait 500\ntext NARROW\n"
               "press ALT+Z\nwait 500\ntext LAST\npress ALT+Z\nwait 500\ntext LAST2\npress ALT+Z\nwait 500\n" +
                   std::string(kSaveAndQuit),
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* name : {"WIDE", "LAST", "NARROW", "LAST2"}) {
    SCOPED_TRACE(name);
    const bool wide = std::string(name) == "WIDE" || std::string(name) == "LAST";
    std::vector<std::string> rows = Rows(name);
    ASSERT_EQ(rows.size(), wide ? 60u : 25u);
    EXPECT_EQ(rows[0], "  ?   File  Edit  Modes  Misc");
    const std::size_t status = wide ? 57 : 23;
    EXPECT_EQ(test::UpToReadout(rows[status]).substr(0, 26), "$0000   No  ?? No   F bfi ");
    // In 640 x 480 the map's name is centred on the status bar.
    if (wide) {
      EXPECT_EQ(rows[status].substr((80 - 3) / 2 - 1, 5), " Map ");
    }
  }
  // The whole 40 x 28 view of the 20 x 12 map: the map, then the cells past its edges blank.
  RgbImage shot = Shot("WIDE");
  ASSERT_EQ(shot.width, 640);
  int wrong = 0;
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 40; ++x) {
      if (x < 20 && y < 12) {
        const int fg = Original(1, x, y);
        wrong += test::WrongCellPixels(shot, archive, x * 16, 8 + y * 16, Original(0, x, y), fg ? fg : -1);
      } else {
        wrong += test::WrongCellPixels(shot, archive, x * 16, 8 + y * 16, -1);
      }
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(test::ReadProjectInfo(dir.path()).videoMode, 2);
}

TEST_F(EditingProgram, ACgaProjectSwitchesToTheEgaTilesOrSaysThereAreNone) {
  for (bool egaFiles : {true, false}) {
    SCOPED_TRACE(egaFiles ? "with EGA files" : "without EGA files");
    ClearFolder();
    ProjectSpec spec;
    spec.letters = egaFiles ? "CE" : "C";
    test::WriteProject(dir.path(), spec);
    auto r = Run("wait 500\ntext CGA\npress F9\nwait 800\ntext SWITCH\nshot SWITCH nopointer\npress ENTER\nwait 300\n"
                 "text SWITCH2\npress ENTER\nwait 300\ntext AFTER\n" + std::string(kSaveAndQuit),
                 {"NOABOUT", "GFX=C", "EXT=VN4"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Rows("CGA")[0], "  ?   File  Edit  Modes  Misc");
    if (egaFiles) {
      // The E tiles are installed and drawn in the EGA mode, never the C tiles.
      const test::TileArchive ega = test::MakeTileArchive(2, kEgaFamily, 40, 30);
      RgbImage shot = Shot("SWITCH");
      ASSERT_EQ(shot.width, 320);
      int wrong = 0;
      for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 20; ++x) {
          const int fg = Original(1, x, y);
          wrong += test::WrongCellPixels(shot, ega, x * 16, 8 + y * 16, Original(0, x, y), fg ? fg : -1);
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(test::ReadProjectInfo(dir.path()).videoMode, 1);
    } else {
      EXPECT_NE(Screen("SWITCH").find("Can't find the EGAHEAD.VN4"), std::string::npos) << Screen("SWITCH");
      EXPECT_NE(Screen("SWITCH2").find("There aren't any EGA"), std::string::npos) << Screen("SWITCH2");
      EXPECT_NE(Screen("SWITCH2").find("graphics files available!"), std::string::npos);
      EXPECT_EQ(Rows("AFTER"), Rows("CGA")) << "the CGA screen stays";
      EXPECT_EQ(test::ReadProjectInfo(dir.path()).videoMode, 0);
    }
  }
}

// The centre of a text cell, for a script.
std::string TextCell(int column, int row) { return std::to_string(column * 8 + 4) + " " + std::to_string(row * 8 + 4); }

TEST_F(EditingProgram, TheStatusBarOpensTheTileScreenOnTheTabUnderTheMouse) {
  ProjectSpec spec;
  spec.iconRows = 1;        // 18 icons: the Masked tab shows masked tiles 18..29
  spec.emptyTiles = {5};    // tile 5 has no graphics
  const test::TileArchive archive = test::WriteProject(dir.path(), spec);
  // The tabs stand on text row 18 (16x16 tiles): " Masked " from column 10, " Icons " from 20.
  auto r = Run("wait 500\nclick 60 188\nwait 300\ntext MASKED\nshot MASKED nopointer\nclick " + TileOnScreen(0) +
                   "\nwait 200\nclick " + TextCell(22, 18) + "\nwait 300\nshot ICONS nopointer\nclick " +
                   TileOnScreen(3) + "\nwait 200\nclick " + TextCell(3, 18) + "\nwait 300\nclick " + TileOnScreen(5) +
                   "\nwait 200\ntext TILES\nclick " + TextCell(22, 18) + "\nwait 300\npress ENTER\nwait 300\ntext STATUS\npress SPACE\nwait 300\n"
                   "shot AGAIN nopointer\npress ESC\nwait 300\npress 3\nwait 200\nclick " + Cell(2, 2) + "\nwait 200\n" +
                   kSaveAndQuit,
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Rows("MASKED")[0], "SELECT TILE");
  EXPECT_EQ(Rows("MASKED")[18].substr(0, 36), "? Tiles ?? Masked ?? Icons ?? Exit ?");
  // The Masked tab: the masked tiles after the icons over the background colour; the Icons
  // tab: the icons over their own colour.
  EXPECT_EQ(test::WrongCellPixels(Shot("MASKED"), archive, 0, 8, -1, 18), 0);
  EXPECT_EQ(test::WrongCellPixels(Shot("MASKED"), archive, 16, 8, -1, 19), 0);
  EXPECT_EQ(test::WrongCellPixels(Shot("ICONS"), archive, 3 * 16, 8, -1 - 8, 3), 0);
  // Tile 5 has no graphics: picking it beeps and keeps tile 0.
  std::vector<std::string> tiles = Rows("TILES");
  EXPECT_EQ(tiles[20].substr(2, 5), "$0000");
  EXPECT_EQ(tiles[20].substr(15, 5), "$0012");
  EXPECT_EQ(tiles[20].substr(28, 5), "$0003");
  std::vector<std::string> status = Rows("STATUS");
  EXPECT_EQ(status[23].substr(0, 21), "??$0000??$0012??$0003");
  EXPECT_EQ(status[24].substr(0, 21), "??    0??   18??    3");
  // SPACE opens the tab shown last (Icons).
  EXPECT_EQ(test::WrongCellPixels(Shot("AGAIN"), archive, 0, 8, -1 - 8, 0), 0);
  ExpectMap(Dump(0), [&](int plane, int x, int y) -> std::optional<std::uint16_t> {
    if (x != 2 || y != 2 || plane == 0) return std::nullopt;
    return plane == 1 ? 18 : 3;
  });
}

// The wheel scrolls the tile screen's rows two a notch: with 200 tiles (12 rows, 8 shown) a
// notch down puts row 2 at the top, so the first place shows tile 36.
TEST_F(EditingProgram, TheWheelScrollsTheTileScreensRows) {
  ProjectSpec spec;
  spec.tiles = 200;
  test::WriteProject(dir.path(), spec);
  auto r = Run("wait 500\npress SPACE\nwait 300\nwheel down\nwait 200\nclick " + TileOnScreen(0) +
                   "\nwait 200\nwheel down 5\nwait 200\nclick " + TileOnScreen(19) +
                   "\nwait 200\ntext TILES\npress ENTER\nwait 300\n" + kSaveAndQuit,
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  // Five notches more go as far as the last rows: row 4 at the top, tile 4 x 18 + 19 = 91.
  std::vector<std::string> tiles = Rows("TILES");
  EXPECT_EQ(tiles[20].substr(2, 5), "$005B");
}

// Chooses item `item` (from 1) of the menu whose title starts at `titleColumn`: the button goes
// down on the title and comes up on the item (the pull-downs of Edit and Misc reach column 26).
std::string MenuItem(int titleColumn, int item) {
  return "move " + TextCell(titleColumn + 2, 0) + "\nmousedown\nwait 200\nmove " + TextCell(26, item) +
         "\nwait 200\nmouseup\nwait 600\n";
}
constexpr int kEditMenu = 11, kMiscMenu = 24;

TEST_F(EditingProgram, TheSettingsCommandsKeepWhatIsTypedOrChosen) {
  const test::TileArchive archive = test::WriteProject(dir.path(), ProjectSpec{});
  auto r = Run("wait 500\n" + MenuItem(kEditMenu, 3) + "text LAUNCH\ntype VERYLONGNAME.EXE\npress ENTER\nwait 800\n"
                   "text TOOLONG\ntype GAME.EXE\npress ENTER\nwait 500\n" + MenuItem(kEditMenu, 4) +
                   "type -NOWAIT -X\npress ENTER\nwait 500\n"
                   // A new info value, which "Change LAUNCH icon" takes.
                   "press ENTER\nwait 300\ntext VALUE\ntype 5\npress ENTER\nwait 300\ntext STATUS\n" +
                   MenuItem(kMiscMenu, 7) +
                   "press F10\nwait 300\ntext MEMORY\npress ENTER\nwait 300\n"
                   // The background hidden, then drawn in the colour chosen: one step up from 0.
                   "press 4\nwait 200\n" + MenuItem(kMiscMenu, 8) + "text COLOUR\nclick " +
                   TextCell(test::DialogLeft(22) + 3, test::DialogTop(4) + 2) + "\nwait 300\nshot COLOUR nopointer\n"
                   "press ENTER\nwait 300\npress 4\nwait 200\n"
                   "press F8\nwait 300\ntext NOBAR\nshot NOBAR nopointer\npress F8\nwait 300\ntext BAR\n"
                   "press G\nwait 300\ntext GRID\nshot GRID nopointer\n" + kSaveAndQuit,
               {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string launch = Screen("LAUNCH");
  EXPECT_NE(launch.find("Current LAUNCH name:"), std::string::npos) << launch;
  EXPECT_NE(launch.find("New LAUNCH name:"), std::string::npos);
  EXPECT_NE(Screen("TOOLONG").find("Too long: at most 13 characters!"), std::string::npos) << Screen("TOOLONG");
  EXPECT_NE(Screen("VALUE").find("Enter a value for"), std::string::npos) << Screen("VALUE");
  EXPECT_EQ(Rows("STATUS")[23].substr(14, 7), "??$0005");
  const std::string memory = Screen("MEMORY");
  for (const char* line : {"Extended Memory", "Main Memory", "In Extended Mem", "CGA: No  EGA: Yes", "VGA: No Maps: Yes"})
    EXPECT_NE(memory.find(line), std::string::npos) << line << "\n" << memory;
  EXPECT_NE(Screen("COLOUR").find("Change Backgrnd Color!"), std::string::npos) << Screen("COLOUR");
  // Colour 15 under a cell without foreground; the rest of the map keeps its foreground.
  RgbImage colour = Shot("COLOUR");
  EXPECT_EQ(Original(1, 1, 0), 0);
  EXPECT_EQ(test::WrongCellPixels(colour, archive, 16, 8, -1 - 15), 0);
  // Without the status bar the view has a twelfth row, the map's last.
  EXPECT_EQ(Screen("NOBAR").find("123456"), std::string::npos) << Screen("NOBAR");
  const int fg = Original(1, 3, 11);
  EXPECT_EQ(test::WrongCellPixels(Shot("NOBAR"), archive, 3 * 16, 8 + 11 * 16, Original(0, 3, 11), fg ? fg : -1), 0);
  EXPECT_EQ(Rows("BAR")[24].substr(21, 6), "123456");
  // The grid: "G" on the status bar and white lines over every cell.
  EXPECT_EQ(Rows("GRID")[24].substr(27, 1), "G");
  RgbImage grid = Shot("GRID");
  for (int x = 0; x < 320; x += 7) EXPECT_EQ(grid.At(x, 8 + 16 * 3), 0xFFFFFFu) << x;
  const ProjectInfo info = test::ReadProjectInfo(dir.path());
  EXPECT_EQ(info.LaunchName(), "GAME.EXE");
  EXPECT_EQ(info.Parms(), "-NOWAIT -X");
  EXPECT_EQ(info.launchIcon, 5);
  EXPECT_EQ(info.backgroundColour, 15);
}

// A modder's session: scroll, pick a tile on the tile screen, draw, copy and paste, block and
// flood fills, tile search, undo, the other video mode and the plane keys, and the save.
TEST_F(EditingProgram, ASessionOfEditingIsSavedAsItWasDone) {
  // Background tiles 10..12 (no 7 or 9 anywhere), some foreground, no info.
  auto value = [](int, int plane, int x, int y) -> std::uint16_t {
    if (plane == 0) return static_cast<std::uint16_t>(10 + (x + y) % 3);
    return plane == 1 && x % 4 == 0 && y % 3 == 0 ? 2 : 0;
  };
  ProjectSpec spec;
  spec.maps = {{0, "Session", 40, 20}};
  spec.value = value;
  test::WriteProject(dir.path(), spec);
  // The view is scrolled one column to the right: view cell (x, y) is map cell (x + 1, y).
  auto view = [](int x, int y) { return Cell(x - 1, y); };
  std::string script = "wait 500\npress 1\nwait 200\npress RIGHT\nwait 300\n" + PickTile(7);
  // A stroke over map cells 1..5 of row 1.
  script += "move " + view(1, 1) + "\nmousedown\nwait 40\n";
  for (int x = 2; x <= 5; ++x) script += "move " + view(x, 1) + "\nwait 40\n";
  script += "mouseup\nwait 200\n";
  // Copy map cells 2..4 of rows 1..2, paste them at 11,5.
  script += "press C\nwait 200\nclick " + view(2, 1) + "\nwait 200\nclick right " + view(4, 2) +
            "\nwait 200\npress ENTER\nwait 300\npress P\nwait 200\nmove " + view(11, 5) + "\nwait 200\nclick " +
            view(11, 5) + "\nwait 300\npress ESC\nwait 200\n";
  // Block fill of map cells 13..15 of rows 8..9 with the selection (tile 7, no foreground).
  script += "press B\nwait 200\nclick " + view(13, 8) + "\nwait 200\nclick right " + view(15, 9) +
            "\nwait 200\npress ENTER\nwait 300\n";
  // The background alone; the stroke flooded with tile 9 and found by tile search; undone.
  script += "press 2\nwait 200\n" + PickTile(9) + "press F\nwait 200\nclick " + view(1, 1) +
            "\nwait 300\npress T\nwait 300\ntext SEARCH\npress ESC\nwait 300\npress U\nwait 300\n";
  // The other video mode and back, the background hidden and shown again, and the save.
  script += "press F9\nwait 500\ntext WIDE\npress F9\nwait 500\npress 4\nwait 200\npress 4\nwait 200\ntext END\n";
  auto r = Run(script + kSaveAndQuit, {"NOABOUT"});
  ASSERT_EQ(r.status, 0) << r.output;

  // The flood fill reached exactly the stroke's cells (tile search marks them, "00" over "09").
  std::vector<std::string> search = Rows("SEARCH");
  for (int x = 1; x <= 8; ++x) {
    const bool stroke = x <= 5;
    EXPECT_EQ(search[3].substr(static_cast<std::size_t>(2 * (x - 1)), 2) == "00" &&
                  search[4].substr(static_cast<std::size_t>(2 * (x - 1)), 2) == "09",
              stroke)
        << x;
  }
  EXPECT_EQ(Rows("WIDE")[57].substr((80 - 7) / 2, 7), "Session");
  EXPECT_EQ(Rows("END")[23].substr(21, 6), "   bfi") << "the background inactive after 4 twice";

  const DumpedMap m = Dump(0);
  EXPECT_EQ(m.name, "Session");
  auto expected = [&](int plane, int x, int y) -> std::uint16_t {
    const bool stroke = y == 1 && x >= 1 && x <= 5;
    const bool pasted = x >= 11 && x <= 13 && y >= 5 && y <= 6;
    const bool filled = x >= 13 && x <= 15 && y >= 8 && y <= 9;
    if (plane == 0) {
      if (stroke || filled) return 7;
      if (pasted) return y == 5 ? 7 : value(0, 0, x - 9, y - 4);
    }
    if (plane == 1) {
      if (stroke || filled) return 0;
      if (pasted && value(0, 1, x - 9, y - 4) != 0 && y != 5) return value(0, 1, x - 9, y - 4);
    }
    return value(0, plane, x, y);
  };
  int wrong = 0;
  for (int plane = 0; plane < 3; ++plane)
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x)
        if (m.At(plane, x, y) != expected(plane, x, y) && ++wrong < 10)
          ADD_FAILURE() << plane << ": " << x << "," << y << " holds " << m.At(plane, x, y);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace qor5
