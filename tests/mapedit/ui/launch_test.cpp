// "Launch Project" in-process on the headless rig, where the editor's state and extended
// memory can be looked at: a launch name or target that cannot be started is refused before
// anything is saved, too little extended memory for an offset table frees that family's
// graphics, and a save that fails leaves the editor as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "mapedit/ui/handoff.h"
#include "mapedit/ui/launch_commands.h"
#include "mapedit/ui/startup.h"
#include "tests/mapedit/ui/launch_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using kit::test::TempDir;

// The hand-off a launch ended with, or nothing when it returned.
std::optional<HandOff> Launch(Editor& editor) {
  try {
    LaunchGame(editor);
  } catch (const HandOffRequest& request) {
    return request.handOff;
  }
  return std::nullopt;
}

// Whether every block in use is one the editor holds (none kept for a next run).
void ExpectOnlyHeldBlocks(test::EditorOnRig& r) {
  std::uint32_t heldKB = 0, largest = 0, total = 0;
  for (XmsHandle h : r.editor.ui.xms.held()) heldKB += r.editor.ui.xms.BlockSizeKB(h);
  r.rig.driver->QueryFree(largest, total);
  EXPECT_EQ(r.rig.driver->totalKB() - total, heldKB) << "a block is used that the editor does not hold";
}

TEST(LaunchGame, ALaunchThatCannotStartIsRefusedBeforeAnythingIsSaved) {
  struct Case {
    const char* what;
    std::string launchName;
    std::string file;      // the file of that name in the folder ("" none)
    std::string contents;
    int mode = 0755;
    std::string message;   // its first line
    std::string button;
  } cases[] = {
      {"no launch name", "", "", "", 0755, "You didn't specify a launching", "What a goober."},
      {"a path", "bin/game", "", "", 0755, "The launching name must be a", "OK"},
      {"no such file", "NOPE.EXE", "", "", 0755, "I can't find the launching", "OK"},
      {"a script that may not run", "GAME.SH", "game.sh", "#!/bin/sh\n", 0644, "GAME.SH is not", "OK"},
      {"a script without its interpreter", "GAME.SH", "game.sh", "#!/no/such/shell\n", 0755,
       "The interpreter of GAME.SH", "OK"},
      {"no program", "NOTES.TXT", "notes.txt", "just notes", 0755, "I don't know how to start", "OK"},
      {"a DOS program without a DOS name", "LONGNAME1.EXE", "LONGNAME1.EXE", "MZ", 0644, "DOSBox needs a DOS name for",
       "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::WriteLaunchProject(dir.path());
    if (!c.file.empty()) {
      kit::test::WriteText(dir / c.file, c.contents);
      ::chmod((dir / c.file).c_str(), static_cast<mode_t>(c.mode));
    }
    test::EditorOnRig r(dir.path());
    StartEditor(r.editor);
    r.editor.settings.info.SetLaunchName(c.launchName);
    r.editor.project().mapModified = true;  // would be saved by a launch
    const kit::Bytes before = kit::test::ReadBytes(dir / "QORINFO.VN4");
    auto screen = r.Answer(300, scan::kEnter);
    EXPECT_EQ(Launch(r.editor), std::nullopt);
    EXPECT_NE(screen->find(c.message), std::string::npos) << *screen;
    EXPECT_NE(screen->find(c.button), std::string::npos) << *screen;
    EXPECT_FALSE(fs::exists(dir / "QORINFO.TMP"));
    EXPECT_EQ(kit::test::ReadBytes(dir / "QORINFO.VN4"), before);
    EXPECT_TRUE(r.editor.project().mapModified) << "the map was not saved";
    EXPECT_TRUE(r.editor.graphics.Has(kEgaFamily));
    EXPECT_TRUE(r.editor.ui.keyboard.installed()) << "the editor goes on";
  }
}

// Shift promises the game the cell under the pointer after the slot; with the pointer off the
// map (on the menu bar, the status bar) the launch is refused before anything is saved, rather
// than the PARMS standing where the game reads the column and row. On the map it goes.
TEST(LaunchGame, AShiftLaunchWithThePointerOffTheMapIsRefused) {
  struct Case {
    const char* what;
    int x, y;  // the pointer
    bool refused;
  } cases[] = {
      {"on the menu bar", 60, 3, true},
      {"on the status bar", 60, 23 * 8 + 4, true},
      {"on the map", 3 * 16 + 8, 8 + 2 * 16 + 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::WriteLaunchProject(dir.path());
    test::WriteRecorder(dir.path(), "GAME.SH");
    test::EditorOnRig r(dir.path(), {"NOABOUT", "GAME.SH", "/PARMS=7 8"});
    StartEditor(r.editor);
    r.editor.project().mapModified = true;
    const kit::Bytes before = kit::test::ReadBytes(dir / "QORINFO.VN4");
    r.rig.machine.MouseMoveTo(c.x, c.y);
    r.rig.machine.KeyEvent(scan::kLeftShift, true);
    auto screen = r.Answer(300, scan::kEnter);
    const auto handOff = Launch(r.editor);
    r.rig.machine.KeyEvent(scan::kLeftShift, false);
    if (!c.refused) {
      ASSERT_TRUE(handOff.has_value());
      EXPECT_EQ(handOff->argv, (std::vector<std::string>{"GAME.SH", "/QORLEVEL", "7", "3", "2", "7", "8"}));
      continue;
    }
    EXPECT_EQ(handOff, std::nullopt);
    EXPECT_NE(screen->find("Shift passes the map cell"), std::string::npos) << *screen;
    EXPECT_NE(screen->find("game: point at the map!"), std::string::npos) << *screen;
    EXPECT_FALSE(fs::exists(dir / "QORINFO.TMP"));
    EXPECT_EQ(kit::test::ReadBytes(dir / "QORINFO.VN4"), before);
    EXPECT_TRUE(r.editor.project().mapModified) << "the map was not saved";
  }
}

TEST(LaunchGame, AnOffsetTableWithoutRoomInExtendedMemoryFreesItsGraphics) {
  for (bool room : {true, false}) {
    SCOPED_TRACE(room ? "room for the table" : "no room");
    TempDir dir;
    test::WriteLaunchProject(dir.path());
    test::EditorOnRig r(dir.path(), {"NOABOUT", "BAT", "GAME.EXE"});
    StartEditor(r.editor);
    Xms& xms = r.editor.ui.xms;
    const InstalledTiles tiles = r.editor.graphics.Get(kEgaFamily);
    // The table needs 70 x 4 = 280 bytes, one kilobyte: take everything, or all but that.
    const std::uint32_t filler = xms.FreeKB() - (room ? 1 : 0);
    if (filler > 0) xms.Allocate(filler * 1024);
    ASSERT_EQ(xms.FreeKB(), room ? 1u : 0u);
    const auto handOff = Launch(r.editor);
    ASSERT_TRUE(handOff.has_value());
    EXPECT_EQ(handOff->kind, HandOff::Kind::kExit);
    EXPECT_EQ(handOff->status, 9);
    const ProjectInfo saved = test::ReadProjectInfo(dir.path());
    if (room) {
      EXPECT_EQ(saved.graphicsHandle[kEgaFamily], tiles.block);
      EXPECT_EQ(saved.graphicsBytes[kEgaFamily], static_cast<std::int32_t>(tiles.blockBytes));
      ASSERT_NE(saved.offsetTableHandle[kEgaFamily], 0);
      // The table's copy holds the offsets; both blocks are kept for the next run.
      kit::Bytes table(tiles.offsets.size() * 4);
      xms.Fetch(saved.offsetTableHandle[kEgaFamily], 0, table);
      for (std::size_t t = 0; t < tiles.offsets.size(); ++t)
        EXPECT_EQ(kit::ByteReader(table, "table").s32At(4 * t), tiles.offsets[t]) << t;
      EXPECT_EQ(xms.held().count(tiles.block), 0u);
      EXPECT_EQ(xms.held().count(saved.offsetTableHandle[kEgaFamily]), 0u);
    } else {
      EXPECT_EQ(saved.graphicsHandle, (std::array<std::uint16_t, 3>{}));
      EXPECT_EQ(saved.graphicsBytes, (std::array<std::int32_t, 3>{}));
      EXPECT_EQ(saved.offsetTableHandle, (std::array<std::uint16_t, 3>{}));
      std::uint32_t kilobytes = 0;
      EXPECT_EQ(r.rig.driver->BlockSize(tiles.block, kilobytes), xms_error::kInvalidHandle)
          << "the family's graphics are freed";
    }
    EXPECT_FALSE(r.editor.graphics.Has(kEgaFamily)) << "what is kept is no longer the editor's to free";
    EXPECT_TRUE(fs::exists(dir / "QORINFO.TMP"));
  }
}

TEST(LaunchGame, ASaveThatFailsLeavesTheEditorAsItWas) {
  struct Case {
    const char* what;
    const char* file;  // made a folder, so that it cannot be written
  } cases[] = {
      {"the game header", "MAPHEAD.VN4"},
      {"the settings", "QORINFO.VN4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::WriteLaunchProject(dir.path());
    test::WriteRecorder(dir.path(), "GAME.SH");
    test::EditorOnRig r(dir.path(), {"NOABOUT", "GAME.SH"});
    StartEditor(r.editor);
    Editor& e = r.editor;
    const InstalledTiles tiles = e.graphics.Get(kEgaFamily);
    const std::vector<std::uint16_t> infoPlane = e.project().map.planes[2];
    fs::remove(dir / c.file);
    fs::create_directory(dir / c.file);
    // Ctrl held over view cell 3, 2: the launch icon would go there.
    r.rig.machine.MouseMoveTo(3 * 16 + 8, 8 + 2 * 16 + 8);
    r.rig.machine.KeyEvent(scan::kCtrl, true);
    auto screen = r.Answer(300, scan::kEnter);
    EXPECT_EQ(Launch(r.editor), std::nullopt);
    r.rig.machine.KeyEvent(scan::kCtrl, false);
    EXPECT_NE(screen->find("The launch is off:"), std::string::npos) << *screen;
    EXPECT_NE(screen->find(std::string("I couldn't save ") + c.file + "!"), std::string::npos) << *screen;
    // The icon is back in memory; the map saved with it moved is to be saved again.
    EXPECT_EQ(e.project().map.planes[2], infoPlane);
    EXPECT_TRUE(e.project().mapModified);
    EXPECT_FALSE(e.settings.info.HasLaunchHome());
    EXPECT_EQ(e.settings.info.graphicsHandle, (std::array<std::uint16_t, 3>{}));
    // The graphics are the editor's again: nothing preserved, no table copy left.
    ASSERT_TRUE(e.graphics.Has(kEgaFamily));
    EXPECT_EQ(e.graphics.Get(kEgaFamily).block, tiles.block);
    EXPECT_EQ(e.ui.xms.held().count(tiles.block), 1u);
    ExpectOnlyHeldBlocks(r);
    EXPECT_FALSE(fs::exists(dir / "QORINFO.TMP"));
    EXPECT_FALSE(fs::exists(dir / "ARGS.TXT"));
    EXPECT_TRUE(e.ui.keyboard.installed()) << "the editor goes on";
  }
}

}  // namespace
}  // namespace qor5
