// The map management commands in-process on the headless rig, where the editor's state can be
// set and looked at: every way of cancelling a command keeps an unsaved edit and the files,
// a rename under "No" keeps the edit out of the files, new edge cells take the selection,
// the compression's box, sound and escape, and the TILEINFO editor's Ctrl start and beeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "mapedit/ui/import_maps.h"
#include "mapedit/ui/map_commands.h"
#include "mapedit/ui/map_dialogs.h"
#include "mapedit/ui/tileinfo_editor.h"
#include "mapedit/ui/torvicize_ui.h"
#include "tests/mapedit/ui/map_project_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using kit::test::TempDir;
using test::DialogAt;
using test::ListRow;

// Returning both files as one pair lets a single EXPECT_EQ compare the header and the map data
// with an earlier reading, byte for byte.
std::pair<kit::Bytes, kit::Bytes> MapFiles(const fs::path& dir) {
  return {kit::test::ReadBytes(dir / "MAPTHEAD.VN4"), kit::test::ReadBytes(dir / "MAPTEMP.VN4")};
}

// The script text for one click on cell (col, row) of a box of the given size. The size has to
// match the box on screen, since it goes into working out where that cell lies. The wait gives the
// command 300 ms to react before the next step.
std::string Click(int width, int height, int col, int row) {
  return "click " + DialogAt(width, height, col, row) + "\nwait 300\n";
}

// Counts the recorded tones of exactly this frequency, so two beeps of the same pitch count as 2.
int TonesOf(const test::Rig& rig, std::uint32_t hz) {
  const auto& tones = rig.backend.tones();
  return static_cast<int>(std::count_if(tones.begin(), tones.end(), [hz](const auto& t) { return t.hz == hz; }));
}

// Each case is a command with the script that backs out of it at one particular question. The edit
// is made in memory before the command runs, so a command that reloads, saves or resizes the map
// on its way out shows up in the checks after it.
TEST(MapCommands, EveryCancelledCommandKeepsTheUnsavedEditAndTheFiles) {
  // The save questions and their " No " buttons.
  const std::string noToSave = Click(27, 5, 17, 3);           // "The map has been modified!\nSave it?"
  // A box one column wider than its longest line: "Your map has changed!" has 21 characters, hence
  // 22, where the 26 characters of the question above give 27. The button's column moves with the
  // width, from 17 to 14.
  const std::string noToDiscard = Click(22, 5, 14, 3);        // "Your map has changed!\n       Save it?"
  // One more line of text makes this box 6 rows high and moves its buttons from row 3 to row 4.
  const std::string noBeforeCreate = Click(27, 6, 17, 4);     // "...before CREATING a new one?"
  const std::string esc = "press ESC\nwait 300\n";
  struct Case {
    const char* what;
    std::function<void(Editor&)> command;
    std::string script;
  } cases[] = {
      {"Edit MAP Names, the save question escaped", EditMapNames, esc},
      {"Edit MAP Names, not saved, no map chosen", EditMapNames, noToSave + esc},
      {"Edit MAP Names, a map chosen, no name entered", EditMapNames, noToSave + ListRow(3) + esc + esc},
      {"Change ICON Rows, the save question escaped", ChangeIconRowsCommand, esc},
      {"Change ICON Rows, the amount escaped", ChangeIconRowsCommand, noToSave + esc},
      {"Change ICON Rows, an amount refused", ChangeIconRowsCommand,
       noToSave + "type 999\npress ENTER\nwait 300\npress ENTER\nwait 300\n"},
      {"Edit New Map, the question escaped", EditNewMap, esc},
      {"Edit New Map, discarded, then no map chosen", EditNewMap, noToDiscard + esc},
      {"Create Map, the question escaped", CreateMapCommand, esc},
      {"Create Map, no slot chosen", CreateMapCommand, noBeforeCreate + esc},
      {"Create Map, no dimensions", CreateMapCommand, noBeforeCreate + ListRow(1) + esc + esc + esc + esc},
      {"Switch to Last Map, the question escaped", SwitchToLastMap, esc},
      {"Switch to Last Map, no map chosen", SwitchToLastMap, noToSave + esc},
      {"Import Maps, the question escaped", ImportMaps, esc},
      {"Import Maps, left at once", ImportMaps, noToSave + Click(14, 10, 4, 8)},
      {"Delete Map, no map chosen", DeleteMapCommand, esc},
      {"Delete Map, not confirmed", DeleteMapCommand, ListRow(3) + Click(19, 6, 11, 4)},
      {"Switch Map, no map chosen", SwitchMaps, esc},
      {"Switch Map, no second slot", SwitchMaps, ListRow(3) + esc},
      {"Amputate Maps, no end", AmputateMapsCommand, ListRow(3) + esc},
      {"Amputate Maps, not confirmed", AmputateMapsCommand, ListRow(3) + ListRow(5) + esc},
      {"Change MAP Edges, no amount", ChangeMapEdges, Click(17, 14, 7, 4) + esc + Click(17, 14, 6, 12)},
      {"TILEINFOM Copy, escaped", TileInfoMCopy, "type 3\npress ENTER\n" + esc},
      {"Add/Del TILEINFO/M Planes, no name", AddDelTileInfoPlanes, Click(26, 6, 2, 4) + "press ENTER\nwait 300\n" + esc + esc},
      {"Edit TILEINFO/M Values, left at once", EditTileInfoValues, esc},
  };
  // A fresh folder, project and rig for each case, so that nothing one command leaves behind can
  // help or spoil the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The scripts rely on these slots: 3 and 5 hold maps to pick, slot 1 is free for Create Map,
    // and slot 0 is the current map that carries the edit.
    test::WriteProject(dir.path(), {{0, "Zero", 20, 12}, {3, "Three", 20, 12}, {5, "Five", 20, 12}}, 0);
    // Read before the editor starts, so a write during the start-up would be noticed too.
    const auto files = MapFiles(dir.path());
    test::MapEditorRig r(dir.path(), c.script + "wait 300\n");
    // r.started is in microseconds and kStarted in milliseconds, hence the factor of 1000. A
    // slower start-up would swallow the script's first keys, and the command would then be
    // answered by the wrong ones.
    ASSERT_LT(r.started, std::uint64_t{test::MapEditorRig::kStarted} * 1000) << "the start-up ran into the script";
    Editor& e = r.editor;
    MapProject& p = e.project();
    // Written straight into the plane, past the editor's own drawing, so the modified flag has to
    // be set by hand on the next line. Without the flag there would be no unsaved edit to ask
    // about.
    p.map.planes[0][0] = 0x0033;  // the unsaved edit
    p.mapModified = true;
    // Returns when its last box is closed; the script supplies the input meanwhile.
    c.command(e);
    EXPECT_EQ(p.currentSlot, 0);
    EXPECT_TRUE(p.mapModified);
    EXPECT_EQ(p.map.planes[0][0], 0x0033);
    // Still the height the project was written with, so no resize was carried out.
    EXPECT_EQ(p.map.record.height, 12);
    EXPECT_EQ(MapFiles(dir.path()), files);
    EXPECT_EQ(r.rig.ui.screen.savedBackgrounds(), 0) << "every box closed";
    // Input left over would mean that the command returned before reaching the question this case
    // is about, and the checks above would have passed for the wrong reason.
    EXPECT_TRUE(r.rig.backend.InputExhausted()) << "the script was used up";
  }
}

// Two maps are renamed in one run: slot 3, which is not loaded, and slot 0, whose planes in memory
// hold the edit. The second is the delicate one, as its new name has to reach the file while its
// changed planes stay out of it.
TEST(MapCommands, ARenameAfterNotSavingWritesTheNameButNotTheEdit) {
  TempDir dir;
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}, {3, "Three", 20, 12}}, 0);
  // "No" to saving, then "Boss" for slot 3, a click that leads back to the list, "Start" for slot
  // 0, and Escape to leave.
  test::MapEditorRig r(dir.path(), Click(27, 5, 17, 3) + ListRow(3) + "type Boss\npress ENTER\nwait 800\n" +
                                       Click(20, 13, 3, 4) + ListRow(0) + "type Start\npress ENTER\nwait 800\n"
                                       "press ESC\nwait 300\n");
  MapProject& p = r.editor.project();
  p.map.planes[0][0] = 0x0033;
  p.mapModified = true;
  EditMapNames(r.editor);
  // Writing the names must not clear the flag, or the edit could later be dropped without a
  // question.
  EXPECT_TRUE(p.mapModified);
  EXPECT_EQ(p.map.planes[0][0], 0x0033);
  EXPECT_EQ(p.map.record.Name(), "Start");
  EXPECT_EQ(p.mapNames[3], "Boss");
  EXPECT_TRUE(p.headerChanged);
  auto maps = test::ReadMaps(dir.path());
  EXPECT_EQ(maps[3].record.Name(), "Boss");
  EXPECT_EQ(maps[0].record.Name(), "Start");
  EXPECT_EQ(maps[0].planes[0][0], test::Generated(0, 0, 0, 0)) << "the edit is not written with the name";
  // The edit was held back, not lost: an ordinary save now writes it.
  p.SaveMap();
  EXPECT_EQ(test::ReadMaps(dir.path())[0].planes[0][0], 0x0033);
}

TEST(MapCommands, TopEdgePlusTwoFillsTheNewRowsWithTheSelection) {
  TempDir dir;
  test::WriteProject(dir.path(), {{0, "Ten", 10, 10}}, 0);
  // The first click opens the amount for the top edge, the second leaves the box.
  test::MapEditorRig r(dir.path(), Click(17, 14, 7, 4) + "type 2\npress ENTER\nwait 300\n" + Click(17, 14, 6, 12));
  Editor& e = r.editor;
  MapEditor& edit = e.edit();
  const int n = test::kProjectTiles;
  // The selection numbers foreground and info tiles after the n ordinary ones, while the map's
  // planes count them from 0. So n + 3 and n + 2 must arrive in the new cells as 3 and 2.
  edit.selection = EditSelection{5, n + 3, n + 2};
  // Filled while the map is still 10 x 10, so that the buffer has an old size to lose; the 7 takes
  // all three planes.
  edit.copy.CopyFromMap(edit.map(), CellRect{8, 8, 2, 2}, 7);
  edit.view.scrollX = 0;
  ChangeMapEdges(e);
  MapProject& p = e.project();
  EXPECT_TRUE(p.mapModified);
  ASSERT_EQ(p.map.record.width, 10);
  ASSERT_EQ(p.map.record.height, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 10; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 10 + x);
      for (int plane = 0; plane < kPlaneCount; ++plane) {
        const std::uint16_t selected[] = {5, 3, 2};
        // Rows 0 and 1 are new and hold the selection. Everything below has moved down by two: row
        // 5 holds what the generator gave for row 3, and the last row, 11, holds the old row 9.
        const std::uint16_t expected = y < 2 ? selected[plane] : test::Generated(0, plane, x, y - 2);
        EXPECT_EQ(p.map.planes[static_cast<std::size_t>(plane)][at], expected) << plane << " " << x << "," << y;
      }
    }
  EXPECT_FALSE(edit.undo.HasRect()) << "the undo copies start again";
  EXPECT_EQ(edit.copy.planeHeight, 12) << "the copy buffer has the map's new size";
  p.SaveMap();
  auto maps = test::ReadMaps(dir.path());
  EXPECT_EQ(maps[0].planes, p.map.planes);
}

// One script serves both commands: slots 3 and 8 are picked and Escape ends the switch, then slot
// 8 is picked and Enter confirms its deletion. Slot 8 starts out empty, so the switch simply moves
// the map there.
TEST(MapCommands, ThePreviousMapFollowsASwapAndIsForgottenWhenDeleted) {
  TempDir dir;
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}, {3, "Three", 20, 12}}, 0);
  test::MapEditorRig r(dir.path(), ListRow(3) + ListRow(8) + "press ESC\nwait 300\n" + ListRow(8) +
                                       "press ENTER\nwait 800\n");
  Editor& e = r.editor;
  e.previousSlot = 3;
  SwitchMaps(e);
  EXPECT_EQ(e.previousSlot, 8);
  DeleteMapCommand(e);
  // -1 stands for no previous map; keeping 8 would point at a slot that no longer holds one.
  EXPECT_EQ(e.previousSlot, -1);
  EXPECT_EQ(test::ReadMaps(dir.path()).count(8), 0u);
}

// The foreground of column x is 20 + x, so each cell shows how far it was moved. The new row count
// shifts these numbers by 18, the tiles in one icon row, and the map, the copy buffer and the
// selection must all follow, or they would show different tiles than before.
TEST(MapCommands, IconRowsMoveTheCopiedForegroundAndTheSelectedForegroundTile) {
  TempDir dir;
  test::ProjectSpec spec;
  spec.currentSlot = 0;
  spec.masked = 100;
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}}, spec, [](int, int plane, int x, int) {
    return static_cast<std::uint16_t>(plane == 1 ? 20 + x : 0);
  });
  test::MapEditorRig r(dir.path(), "type 5\npress ENTER\nwait 800\npress ENTER\nwait 300\n");
  Editor& e = r.editor;
  MapEditor& edit = e.edit();
  // Cells 0 to 2 of the top row, with foreground tiles 20, 21 and 22.
  edit.copy.CopyFromMap(edit.map(), CellRect{0, 0, 3, 1}, 7);
  edit.selection.f = test::kProjectTiles + 25;
  ChangeIconRowsCommand(e);
  EXPECT_EQ(e.project().header.iconRows, 5);
  EXPECT_EQ(edit.copy.At(kForeground, 2, 0), 40) << "22 + 18";
  EXPECT_EQ(edit.selection.f, test::kProjectTiles + 43);
  // Column 1 held 21, and 21 + 18 = 39, in memory here and in the file below.
  EXPECT_EQ(edit.map().planes[1][1], 39);
  EXPECT_EQ(test::ReadMaps(dir.path())[0].planes[1][1], 39);
}

// Maps whose planes compress slowly, so the box can be looked at while it is shown.
std::uint16_t Noise(int slot, int plane, int x, int y) {
  // The sum is formed in int and stays small (364,053 at most for slot 7, plane 2 and a 64 x 64
  // map); the unsigned product may wrap. The upper 16 bits modulo 29 give 0 to 28 for the
  // background and 1 to 29 for the other planes.
  std::uint32_t h = static_cast<std::uint32_t>(slot * 7919 + plane * 104729 + y * 1543 + x * 31) * 0x9E3779B1u;
  return static_cast<std::uint16_t>((h >> 16) % 29 + (plane == 0 ? 0 : 1));
}

TEST(MapCommands, TorvicizeShowsTheSlotAndProgressThenPlaysTheFinishingSound) {
  TempDir dir;
  test::ProjectSpec spec;
  spec.currentSlot = 2;
  test::WriteProject(dir.path(), {{0, "A", 64, 64}, {2, "B", 64, 64}, {7, "C", 64, 64}}, spec, Noise);
  // The report question answered No: nothing is printed.
  test::MapEditorRig r(dir.path(), "wait 60000\nclick " + DialogAt(27, 5, 17, 3) + "\nwait 500\n");
  Editor& e = r.editor;
  e.edit().view.scrollX = 3;
  std::vector<std::string> rows;
  std::string firstLine;
  // Microseconds to milliseconds, plus one so that the first probe lies after the present moment.
  const std::uint64_t from = r.started / 1000 + 1;
  // 150 probes, 20 ms apart. Those that find no box on the screen record nothing.
  for (std::uint64_t t = 0; t < 3000; t += 20)
    r.rig.backend.At(from + t, [&] {
      const std::string row = r.rig.Row(12);
      if (row.find("GAMEMAPS") == std::string::npos) return;
      rows.push_back(row.substr(5, 31));
      firstLine = r.rig.Row(11).substr(5, 23);
    });
  TorvicizeMapsCommand(e);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(firstLine, "This will take a while.");
  const std::regex shown(R"(GAMEMAPS\.VN4\. \[Torvicizing([027])([-+]) *\])");
  // (The character turns every tenth token, a tenth of a virtual millisecond apart, so
  // probes a whole number of milliseconds apart always find the same one of the two.)
  std::string slots;
  for (const std::string& row : rows) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(row, m, shown)) << row;
    // Repeats of the same slot are folded into one: rows for 0, 0, 2, 7, 7 give "027". A slot
    // shown out of turn would lengthen or reorder the string.
    if (slots.empty() || slots.back() != m[1].str()[0]) slots += m[1].str();
  }
  EXPECT_EQ(slots, "027") << "each map in slot order";

  // Ten tones from 500 to 5000 Hz, 5 ms each, then silence.
  const auto& tones = r.rig.backend.tones();
  auto first = std::find_if(tones.begin(), tones.end(), [](const auto& t) { return t.hz == 500; });
  // Ten tones and the silence make 11 entries; without them the loop below would read past the
  // end.
  ASSERT_GE(std::distance(first, tones.end()), 11);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(first[i].hz, static_cast<std::uint32_t>(500 * (i + 1)));
    // Times are in microseconds. The last round measures the tenth tone up to the silence.
    EXPECT_EQ(first[i + 1].at - first[i].at, 5000u) << i;
  }
  EXPECT_EQ(first[10].hz, 0u);

  EXPECT_TRUE(fs::exists(dir / "GAMEMAPS.VN4"));
  EXPECT_FALSE(fs::exists(dir / "MAPLEN.TXT")) << "the report was not asked for";
  EXPECT_EQ(e.project().currentSlot, 2);
  EXPECT_EQ(e.project().map.planes[0][5], Noise(2, 0, 5, 0)) << "the map is back";
  EXPECT_EQ(e.edit().view.scrollX, 3) << "at its scroll position";
  EXPECT_EQ(r.rig.ui.screen.savedBackgrounds(), 0);
}

TEST(MapCommands, TheReportGoesToItsFileAndToThePrintCommandWithoutAShell) {
  EXPECT_EQ(PrintCommandWords("  lp  -d\toffice "), (std::vector<std::string>{"lp", "-d", "office"}));
  TempDir dir;
  const std::string folder = test::FolderOf(dir.path());
  // A command name too long for the message keeps its end: the 23 characters of
  // "no-such-printer-program" are shown as "..." and the last 17.
  struct Case {
    std::optional<std::string> command;
    std::vector<std::string> message;
    bool printed;
  } cases[] = {
      {std::nullopt, {"The report on lengths is", "in MAPLEN.TXT."}, false},
      {"cp /dev/stdin PRINTED.TXT", {"in MAPLEN.TXT", "and went to 'cp'."}, true},
      // A shell's characters are no more than words of the command.
      {"cp /dev/stdin PRINTED.TXT;rm", {"and went to 'cp'."}, false},
      {"no-such-printer-program", {"Can't find", "the print command", "'...h-printer-program'!"}, false},
      {"false", {"ended with status 1!"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.value_or("(none)"));
    // The copy from an earlier case would otherwise be taken for this one's.
    fs::remove(dir / "PRINTED.TXT");
    const std::string message = PrintReport(folder, "report\n\f", c.command);
    for (const std::string& line : c.message) EXPECT_NE(message.find(line), std::string::npos) << line << "\n" << message;
    // Holds for each case, also where the print command is missing or fails: the report is in its
    // file regardless.
    EXPECT_EQ(kit::test::ReadText(dir / "MAPLEN.TXT"), "report\n\f");
    EXPECT_EQ(fs::exists(dir / "PRINTED.TXT"), c.printed);
    if (c.printed) {
      EXPECT_EQ(kit::test::ReadText(dir / "PRINTED.TXT"), "report\n\f");
    }
  }
  EXPECT_EQ(kit::test::ReadText(dir / "PRINTED.TXT;rm"), "report\n\f") << "the shell's characters were a file name";
}

// Tile numbers are shown in hex, so selected tile 12 appears as $000C and masked tile 7 as $0007.
// Without masked tiles the active foreground has nothing to show, and the list falls back to the
// ordinary tiles.
TEST(MapCommands, TileInfoValuesStartAtTheSelectedTileWithCtrlAndBeepAtTabsTheyCannotShow) {
  struct Case {
    const char* what;
    int masked;
    bool backgroundActive;
    std::string firstRow;  // the first tile shown
    int beeps;             // 1000 Hz: TileinfoM clicked while shown, or without masked tiles
  } cases[] = {
      {"foreground active: the masked tiles from the selected one", 30, false, "$0007", 1},
      {"background active: the tiles from the selected one", 30, true, "$000C", 0},
      {"no masked tiles: the tiles", 0, false, "$000C", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::ProjectSpec spec;
    spec.currentSlot = 0;
    spec.masked = c.masked;
    spec.tileInfoMPlanes = c.masked ? 1 : 0;
    test::WriteProject(dir.path(), {{0, "Zero", 20, 12}}, spec, [](int, int, int, int) { return std::uint16_t{0}; });
    // Ctrl is down when the command starts; a number too large for a byte is refused.
    test::MapEditorRig r(dir.path(), "up CTRL\nwait 200\n" + Click(38, 23, 14, 2) + "move " +
                                         test::CellCentre(12, 6) + "\nwait 100\npress SPACE\nwait 300\n"
                                         "type 256\npress ENTER\nwait 800\npress ESC\nwait 300\npress ESC\nwait 300\n");
    Editor& e = r.editor;
    e.edit().planes.active = {c.backgroundActive, !c.backgroundActive, false};
    e.edit().selection = EditSelection{12, test::kProjectTiles + 7, test::kProjectTiles};
    // Pressed before the command runs, because the script's first step is already the release.
    r.rig.machine.KeyEvent(scan::kCtrl, true);
    std::string firstRow;
    // 100 ms into the script: the release is followed by a wait of 200, so the list is read before
    // the click on TileinfoM can change it.
    r.rig.backend.At(test::MapEditorRig::kStarted + 100, [&] { firstRow = r.rig.Row(6).substr(1, 5); });
    EditTileInfoValues(e);
    EXPECT_EQ(firstRow, c.firstRow);
    EXPECT_EQ(TonesOf(r.rig, 1000), c.beeps);
    EXPECT_EQ(TonesOf(r.rig, 500), 2) << "256 is refused with two beeps";
    EXPECT_FALSE(e.project().mapModified) << "nothing was set";
    EXPECT_EQ(r.rig.ui.screen.savedBackgrounds(), 0);
  }
}


// Tile sizes 1, 2 and 3 take 1, 2 and 4 text lines. Lines times visible tiles is the same for each
// size: 16 on the 25-row screen and 52 on the 60-row one.
TEST(MapCommands, TheTileInfoListFitsEveryModeAndTileSize) {
  struct Case {
    int columns, rows, tileSize;
    int lines, visible, planeColumns;
  } cases[] = {
      {40, 25, 1, 1, 16, 3}, {40, 25, 2, 2, 8, 4}, {40, 25, 3, 4, 4, 4},
      {80, 60, 1, 1, 52, 4}, {80, 60, 2, 2, 26, 4}, {80, 60, 3, 4, 13, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, tile size " + std::to_string(c.tileSize));
    const TileInfoLayout l = TileInfoLayoutFor(c.columns, c.rows, c.tileSize);
    EXPECT_EQ(l.lines, c.lines);
    EXPECT_EQ(l.visibleTiles, c.visible);
    EXPECT_EQ(l.columns, c.planeColumns);
    EXPECT_LE(l.firstPlaneColumn + l.columns * TileInfoLayout::kColumnWidth, l.width) << "the columns fit";
    EXPECT_LE(l.firstTileRow + l.visibleTiles * l.lines, l.statusRow) << "the list ends above the value";
    EXPECT_LT(l.statusRow, l.height);
  }

  // At 640 x 480 the list shows 26 tiles of 16 x 16 pixels.
  TempDir dir;
  test::WriteProject(dir.path(), {{0, "Zero", 20, 12}}, 0);
  test::MapEditorRig r(dir.path(), "press END\nwait 300\npress ESC\nwait 300\n");
  r.editor.SetVideoMode(video_mode::kEga640);
  std::vector<std::string> rows;
  // Between End at the script's start and Escape 300 ms later, while the list stands at its end.
  r.rig.backend.At(test::MapEditorRig::kStarted + 200, [&] {
    for (int row = 0; row < 60; ++row) rows.push_back(r.rig.Row(row));
  });
  EditTileInfoValues(r.editor);
  ASSERT_EQ(rows.size(), 60u);
  EXPECT_EQ(rows[5].substr(0, 23), "?          SOLID  SLOPE");
  // 40 - 26 = 14, which is $000E. At two lines a tile the last one, 39 or $0027, begins on row 6 +
  // 25 * 2 = 56, with its decimal number on the line below.
  EXPECT_EQ(rows[6].substr(0, 6), "?$000E") << "the last 26 of the 40 tiles";
  EXPECT_EQ(rows[56].substr(0, 6), "?$0027");
  EXPECT_EQ(rows[57].substr(0, 6), "?   39");
  EXPECT_EQ(rows[58].substr(0, 15), "?Value: $00   0");
}

}  // namespace
}  // namespace qor5
