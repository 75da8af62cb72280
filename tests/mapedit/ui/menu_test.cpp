// The menu bar and the event loop in-process: pull-downs opened and followed by the mouse,
// the keys of an open menu, choosing by release and by Enter, hot keys in menu order with the
// modifier rule, what reaches the map and idle handlers, the right-edge shift, and the
// pixels of one pull-down.

#include <gtest/gtest.h>

#include <vector>

#include "mapedit/core/font.h"
#include "mapedit/ui/commands.h"
#include "mapedit/ui/editor_menus.h"
#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

using test::Rig;

// The editor's menus on an EGA screen, every command recording itself when it runs.
struct MenuRig : Rig {
  explicit MenuRig(std::string_view script, int mode = video_mode::kEga) : Rig(script), commands(ui) {
    ui.keyboard.InstallKeyboardHandler();
    ui.screen.SetVideoMode(mode);
    for (std::size_t c = 0; c < kEditorCommandCount; ++c) {
      auto command = static_cast<EditorCommand>(c);
      commands.Register(command, [this, command] { ran.push_back(command); });
    }
    ui.menuBar.MenuBarInit(EditorMenus(commands), true);
  }

  // Passes of the event loop, each ending with its rest as EventLoop's do, until the virtual
  // clock reaches `ms` milliseconds.
  void LoopTo(std::uint64_t ms) {
    while (backend.Now() < ms * 1000) {
      ui.menuBar.Pass(map, idle);
      machine.Idle(ms * 1000);
    }
  }

  CommandRegistry commands;
  std::vector<EditorCommand> ran;
  int idleCalls = 0, mapCalls = 0;
  std::vector<std::uint8_t> keysForMap;  // keys waiting when the map handler was called
  MenuBar::Handler map = [this] {
    ++mapCalls;
    if (auto key = ui.keyboard.KeyWaiting()) {
      keysForMap.push_back(ScanOf(*key));
      ui.keyboard.TakeKey();
    }
  };
  MenuBar::Handler idle = [this] { ++idleCalls; };
};

TEST(MenuBar, TheBarShowsEveryTitleWithALineUnderIt) {
  MenuRig rig("");
  EXPECT_EQ(rig.Row(0), "  ?   File  Edit  Modes  Misc");
  EXPECT_EQ(rig.ui.menuBar.shownMenus(), 5);
  RgbImage shot = rig.Shot();
  for (int x = 0; x < 320; ++x) EXPECT_EQ(shot.At(x, 7), 0u) << x;  // the line under the bar
  EXPECT_EQ(shot.At(300, 6), 0xFFFFFFu);  // the bar runs across the screen
  EXPECT_EQ(shot.At(300, 100), 0u);       // the rest is cleared
}

TEST(MenuBar, TitlesThatPassTheRightEdgeAreCutAndTheRestLeftOut) {
  Rig rig;
  rig.ui.screen.SetVideoMode(video_mode::kEga);
  MenuItem item{"Item", [] {}, 0, 0};
  rig.ui.menuBar.MenuBarInit({{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", {item}}, {"0123456789AB", {item}}, {"Gone", {item}}},
                             false);
  EXPECT_EQ(rig.Row(0), " ABCDEFGHIJKLMNOPQRSTUVWXYZ  0123456789A");
  EXPECT_EQ(rig.ui.menuBar.shownMenus(), 2);
  EXPECT_EQ(rig.ui.menuBar.titleColumn(2), 28);
  EXPECT_EQ(rig.ui.menuBar.titleWidth(2), 12);
  // A menu without items ends the bar.
  rig.ui.menuBar.MenuBarInit({{"One", {item}}, {"Empty", {}}, {"Three", {item}}}, false);
  EXPECT_EQ(rig.Row(0), " One");
  EXPECT_EQ(rig.ui.menuBar.menus().size(), 1u);
}

TEST(MenuBar, PressingATitleOpensItsMenuAndTheHighlightFollowsThePointer) {
  // File's title spans columns 5-10 (pixels 40-87); its items are on rows 1-11.
  MenuRig rig(
      "wait 100\nmove 50 3\nmousedown\nwait 200\nmove 60 20\nwait 200\nmove 60 90\nwait 200\nmove 250 60\n"
      "wait 200\nmove 60 20\nwait 200\nmouseup\nwait 1000\n");
  RgbImage before = rig.Shot();
  rig.LoopTo(200);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 2);
  EXPECT_EQ(rig.ui.menuBar.highlightedItem(), 0);
  EXPECT_EQ(rig.Row(1), "     ?Edit New Map      ALT-O?");
  EXPECT_EQ(rig.InverseRow(0).substr(0, 12), "......####..");  // the title, in inverse
  int idleBefore = rig.idleCalls;
  rig.LoopTo(400);
  EXPECT_EQ(rig.ui.menuBar.highlightedItem(), 2);
  // Between the frame glyphs (columns 6-28) the line is inverse.
  EXPECT_EQ(rig.InverseRow(2).substr(5, 25), "." + std::string(23, '#') + ".");
  EXPECT_EQ(rig.InverseRow(1).substr(5, 25), std::string(25, '.'));
  rig.LoopTo(600);
  EXPECT_EQ(rig.ui.menuBar.highlightedItem(), 11);  // "Quit QOR5" on row 11
  rig.LoopTo(800);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 2);  // away from the box: no highlight, still open
  EXPECT_EQ(rig.ui.menuBar.highlightedItem(), 0);
  EXPECT_EQ(rig.InverseRow(11).substr(5, 25), std::string(25, '.'));
  EXPECT_EQ(rig.idleCalls, idleBefore);  // no idle handler while a menu is open
  EXPECT_EQ(rig.mapCalls, 0);
  rig.LoopTo(1700);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 0);
  ASSERT_EQ(rig.ran.size(), 1u);
  EXPECT_EQ(rig.ran[0], EditorCommand::SaveMap);
  // Closing put the screen back as it was.
  RgbImage after = rig.Shot();
  EXPECT_EQ(after.pixels, before.pixels);
  EXPECT_EQ(rig.ui.screen.savedBackgrounds(), 0);
}

TEST(MenuBar, MovingOntoAnotherTitleWithTheButtonHeldOpensThatMenu) {
  MenuRig rig("move 10 3\nmousedown\nwait 200\nmove 150 3\nwait 200\nmove 100 5\nwait 200\nmouseup\nwait 600\n");
  rig.LoopTo(150);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 1);
  rig.LoopTo(350);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 4);  // Modes: columns 17-23
  EXPECT_EQ(rig.Row(1), "              ?Copy Mode            C ?");
  rig.LoopTo(550);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 3);  // Edit: columns 11-16
  EXPECT_EQ(rig.ui.screen.savedBackgrounds(), 1);
  rig.LoopTo(1000);
  EXPECT_TRUE(rig.ran.empty());  // released on the bar: nothing highlighted, nothing runs
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 0);
  EXPECT_EQ(rig.Row(1), "");
}

TEST(MenuBar, ReleasingOrEnterOnASeparatorClosesTheMenuWithoutEffect) {
  // File's separator is item 7 (pixel row 60); " ? "'s is item 6.
  MenuRig rig(
      "move 50 3\nmousedown\nwait 100\nmove 50 60\nwait 100\nmouseup\nwait 800\n"
      "move 10 3\nmousedown\nwait 100\nmove 10 52\nwait 100\npress ENTER\nwait 800\nmouseup\nwait 300\n");
  rig.LoopTo(150);
  EXPECT_EQ(rig.ui.menuBar.highlightedItem(), 7);
  rig.LoopTo(1000);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 0);
  rig.LoopTo(1150);
  EXPECT_EQ(rig.ui.menuBar.highlightedItem(), 6);
  rig.LoopTo(2300);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 0);
  EXPECT_TRUE(rig.ran.empty());
  EXPECT_EQ(rig.ui.screen.savedBackgrounds(), 0);
  EXPECT_TRUE(rig.keysForMap.empty());  // Enter went to the open menu, not to the map
}

TEST(MenuBar, KeysMoveThroughTheOpenMenusAndEnterChooses) {
  // The button stays down on " ? " while the keys work; the pointer does not move.
  MenuRig rig(
      "move 10 3\nmousedown\nwait 100\npress DOWN\nwait 100\npress RIGHT\nwait 100\npress DOWN\npress DOWN\n"
      "wait 100\npress UP\npress UP\npress UP\npress UP\nwait 100\npress LEFT\nwait 100\npress LEFT\nwait 100\n"
      "press DOWN\npress DOWN\nwait 100\npress ENTER\nwait 800\nmouseup\nwait 200\n");
  struct Step {
    std::uint64_t ms;
    int menu, item;
  } steps[] = {
      {90, 1, 0},     // opened by the press, nothing highlighted
      {190, 1, 0},    // Down without a highlight does nothing
      {390, 2, 1},    // Right: File, its first item
      {690, 2, 3},    // Down twice
      {1190, 2, 10},  // Up four times: 2, 1, then round to 11 and 10
      {1390, 1, 1},   // Left: " ? "
      {1590, 5, 1},   // Left again: round to Misc
      {1890, 5, 3},
  };
  for (const Step& s : steps) {
    rig.LoopTo(s.ms);
    EXPECT_EQ(rig.ui.menuBar.openMenu(), s.menu) << s.ms;
    EXPECT_EQ(rig.ui.menuBar.highlightedItem(), s.item) << s.ms;
  }
  EXPECT_EQ(rig.InverseRow(3).substr(11, 28), "." + std::string(26, '#') + ".");
  rig.LoopTo(2600);
  ASSERT_EQ(rig.ran.size(), 1u);
  EXPECT_EQ(rig.ran[0], EditorCommand::ToggleInfobar);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 0);
}

// Down past the last item comes round to the first, Right past the last menu to the first.
TEST(MenuBar, DownAndRightComeRoundAtTheEnd) {
  MenuRig rig(
      "move 10 3\nmousedown\nwait 100\npress LEFT\nwait 100\npress UP\nwait 100\npress DOWN\nwait 100\n"
      "press UP\nwait 100\npress RIGHT\nwait 100\npress DOWN\nwait 100\nmouseup\nwait 200\n");
  const int misc = rig.ui.menuBar.shownMenus();
  const int miscItems = static_cast<int>(rig.ui.menuBar.menus()[static_cast<std::size_t>(misc - 1)].items.size());
  ASSERT_GT(miscItems, 2);
  struct Step {
    std::uint64_t ms;
    int menu, item;
  } steps[] = {
      {290, misc, 1},           // Left from " ? ": round to the last menu
      {490, misc, miscItems},   // Up from the first item: the last
      {690, misc, 1},           // Down from the last item: round to the first
      {890, misc, miscItems},
      {1090, 1, 1},  // Right from the last menu: round to " ? ", its first item
      {1290, 1, 2},
  };
  for (const Step& s : steps) {
    rig.LoopTo(s.ms);
    EXPECT_EQ(rig.ui.menuBar.openMenu(), s.menu) << s.ms;
    EXPECT_EQ(rig.ui.menuBar.highlightedItem(), s.item) << s.ms;
  }
  rig.LoopTo(1700);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 0);
}

TEST(MenuBar, HotKeysGoInMenuOrderAndModifierItemsNeedTheirModifier) {
  MenuRig rig(
      "wait 100\npress ALT+S\npress S\npress ALT+F\npress ALT+C\npress C\npress O\npress ENTER\npress BKSP\n"
      "press F9\npress CTRL+X\npress ALT+X\npress SPACE\npress Q\nwait 300\n");
  rig.LoopTo(1800);
  std::vector<EditorCommand> expected = {
      EditorCommand::SaveMap,            // Alt-S: File comes before Modes
      EditorCommand::SnapPasteToggle,    // S alone skips Save Map
      EditorCommand::FloodFill,          // an item without a modifier matches with Alt down
      EditorCommand::CreateMap,          EditorCommand::CopyMode,
      EditorCommand::NewInfoplaneValue,  EditorCommand::ReviewMapAndGoto, EditorCommand::VideoModeSwitch,
      EditorCommand::QuitQor5,           EditorCommand::SelectTile,
  };
  EXPECT_EQ(rig.ran, expected);
  // O has only an Alt item, Ctrl-X is no hot key and Q has none: each reaches the map
  // handler still waiting in the buffer.
  EXPECT_EQ(rig.keysForMap, (std::vector<std::uint8_t>{24, 45, 16}));
}

// The keys of their own: one with Ctrl is found before the menus (Ctrl-S saves, where S alone
// is "Snap-Paste toggle"), one without after them; Alt-Z stays "Last Video Mode".
TEST(MenuBar, TheKeysOfTheirOwnRunTheirCommandsBesideTheMenus) {
  MenuRig rig(
      "wait 100\npress CTRL+S\npress S\npress CTRL+Z\npress ALT+Z\npress CTRL+Y\npress F1\npress =\n"
      "press #78\npress -\npress #74\npress Y\nwait 300\n");
  rig.ui.menuBar.SetExtraKeys(EditorExtraKeys(rig.commands));
  rig.LoopTo(1600);
  using C = EditorCommand;
  EXPECT_EQ(rig.ran, (std::vector<C>{C::SaveMap, C::SnapPasteToggle, C::UndoStep, C::LastVideoMode, C::RedoStep,
                                    C::KeysHelp, C::NextTile, C::NextTile, C::PreviousTile, C::PreviousTile}));
  EXPECT_EQ(rig.keysForMap, (std::vector<std::uint8_t>{21}));  // Y alone is no key of its own
}

TEST(MenuBar, AHotKeyLeftInTheBufferIsTakenOutAfterItsCommand) {
  // A command that leaves the key where it was: the loop takes it out, so it runs once.
  Rig rig("wait 10\npress G\nwait 300\n");
  rig.ui.keyboard.InstallKeyboardHandler();
  rig.ui.screen.SetVideoMode(video_mode::kEga);
  int runs = 0, waitingInCommand = 0;
  rig.ui.menuBar.MenuBarInit({{"M", {{"Grid", [&] { ++runs; waitingInCommand += rig.machine.keyboard().count(); }, 0, 34}}}},
                             true);
  int mapCalls = 0;
  while (rig.backend.Now() < 400000) rig.ui.menuBar.Pass([&] { ++mapCalls; }, [] {});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(waitingInCommand, 1);
  EXPECT_EQ(rig.machine.keyboard().count(), 0);
  EXPECT_EQ(mapCalls, 0);
}

TEST(MenuBar, ButtonsBelowTheBarGoToTheMapHandler) {
  MenuRig rig("move 100 50\nmousedown right\nwait 100\nmouseup right\nwait 100\nmove 300 3\nclick\nwait 100\n");
  std::vector<int> states;
  rig.map = [&] {
    ++rig.mapCalls;
    states.push_back(rig.ui.mouse.MouseButtons());
  };
  rig.LoopTo(150);
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), 2);  // the press, then every pass it is held, then the release
  EXPECT_EQ(states.back(), 0);
  int calls = rig.mapCalls;
  // A press on the bar where there is no title opens nothing; holding and releasing it go to
  // the map handler (no menu is open).
  rig.LoopTo(600);
  EXPECT_EQ(rig.ui.menuBar.openMenu(), 0);
  EXPECT_GT(rig.mapCalls, calls);
  EXPECT_TRUE(rig.ran.empty());
}

TEST(MenuBar, AMenuThatWouldPassTheRightEdgeIsShiftedLeft) {
  struct Case {
    int mode;
    int menu;
    int left;
  } cases[] = {
      {video_mode::kEga, 2, 5},      // File fits: 25 wide from column 5
      {video_mode::kEga, 3, 5},      // Edit, 34 wide, ends at column 38
      {video_mode::kEga, 4, 14},     // Modes, 25 wide
      {video_mode::kEga, 5, 11},     // Misc, 28 wide
      {video_mode::kEga640, 5, 24},  // 80 columns: at its title
  };
  const int titleColumns[] = {0, 5, 11, 17, 24};
  for (const Case& c : cases) {
    int x = titleColumns[c.menu - 1] * 8 + 10;
    MenuRig rig("move " + std::to_string(x) + " 3\nmousedown\nwait 200\n", c.mode);
    rig.LoopTo(100);
    ASSERT_EQ(rig.ui.menuBar.openMenu(), c.menu) << c.mode;
    EXPECT_EQ(rig.ui.menuBar.boxLeft(), c.left) << c.menu;
    std::string row = rig.Row(1);
    EXPECT_EQ(row.find_first_not_of(' '), static_cast<std::size_t>(c.left)) << row;
    EXPECT_LE(c.left + rig.ui.menuBar.boxWidth(), rig.ui.screen.columns() - 1);
  }
}

TEST(MenuBar, TheFilePullDownPixelByPixel) {
  MenuRig rig("move 50 3\nmousedown\nwait 200\nmove 50 28\nwait 100\n");
  rig.LoopTo(250);
  ASSERT_EQ(rig.ui.menuBar.highlightedItem(), 3);
  // The cells as they must be: the bar with File in inverse, the box from column 5, 25 cells
  // wide (frame glyph, item text padded to 17, the hot key, frame glyph), item 3 in inverse.
  const char* items[] = {"Edit New Map      ALT-O", "Save Map          ALT-S", "Create Map        ALT-C",
                         "Delete Map        ALT-D", "Switch Map        ALT-W", "Amputate Maps          ",
                         "---------------        ", "Import Maps            ", "Change ICON Rows       ",
                         "Torvicize Maps         ", "Quit QOR5         ALT-X"};
  for (const char* item : items) ASSERT_EQ(std::string(item).size(), 23u) << item;
  struct Cell {
    std::uint8_t code;
    bool inverse;
  };
  auto expected = [&](int col, int row) -> Cell {
    if (row == 0) {
      std::string bar = "  ?   File  Edit  Modes  Misc";
      bar.resize(40, ' ');
      return {static_cast<std::uint8_t>(bar[static_cast<std::size_t>(col)]), col >= 6 && col <= 9};
    }
    if (col < 5 || col > 29 || row > 12) return {' ', true};  // colour 0 everywhere else
    if (row == 12) return {static_cast<std::uint8_t>(col == 5 ? 6 : col == 29 ? 8 : 7), false};
    if (col == 5) return {4, false};
    if (col == 29) return {5, false};
    return {static_cast<std::uint8_t>(items[row - 1][col - 6]), row == 3};
  };
  RgbImage shot = rig.Shot();
  int wrong = 0;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 40; ++col) {
      Cell cell = expected(col, row);
      const Glyph& g = ProgramFont()[cell.code];
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          bool paper = (g[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
          if (cell.inverse) paper = !paper;
          if (row == 0 && y == 7 && !cell.inverse) paper = false;  // the line under the bar
          wrong += shot.At(col * 8 + x, row * 8 + y) != (paper ? 0xFFFFFFu : 0u);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace qor5
