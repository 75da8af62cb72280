// Every command that writes the project's files, in-process on the headless rig, when a write
// is refused: a read-only file, a plane that packs or codes past 65535 bytes. The editor never
// ends: a box says what is off and why, and the command goes back to the map with the edits
// kept and the files as they were, so that the modder can fix the cause and try again.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "mapedit/ui/file_failure.h"
#include "mapedit/ui/handoff.h"
#include "mapedit/ui/launch_commands.h"
#include "mapedit/ui/map_commands.h"
#include "mapedit/ui/startup.h"
#include "mapedit/ui/torvicize_ui.h"
#include "tests/mapedit/ui/launch_fixture.h"
#include "tests/mapedit/ui/map_project_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using kit::test::TempDir;

// The map files and `also` with their contents.
std::map<std::string, kit::Bytes> MapFiles(const fs::path& dir, const std::string& also = "GAMEMAPS.VN4") {
  std::map<std::string, kit::Bytes> files;
  for (const std::string& name : {std::string("MAPTHEAD.VN4"), std::string("MAPTEMP.VN4"), also})
    if (fs::exists(dir / name)) files[name] = kit::test::ReadBytes(dir / name);
  return files;
}

void ReadOnly(const fs::path& file) { ::chmod(file.c_str(), 0444); }
void Writable(const fs::path& file) { ::chmod(file.c_str(), 0644); }

// Presses `key` once the screen shows `marker` (looked at every 100 ms of virtual time for a
// minute); the screen's text of that moment is returned, filled in then.
std::shared_ptr<std::string> AnswerWhen(test::EditorOnRig& r, std::string marker, std::uint8_t key) {
  auto screen = std::make_shared<std::string>();
  auto done = std::make_shared<bool>(false);
  const std::uint64_t now = r.rig.backend.Now() / 1000;
  for (std::uint64_t at = now + 100; at < now + 60000; at += 100)
    r.rig.backend.At(at, [&r, screen, done, marker, key, at] {
      if (*done) return;
      const std::string text = ScreenText(r.rig.machine.display(), ProgramFont());
      if (text.find(marker) == std::string::npos) return;
      *done = true;
      *screen = text;
      r.rig.machine.KeyEvent(key, true);
      r.rig.backend.At(at + 50, [&r, key] { r.rig.machine.KeyEvent(key, false); });
    });
  return screen;
}

// How a command ended: it returned (the editor goes on), it asked the program to end, or it
// waited for input the test did not give.
enum class Ending { kReturned, kQuit, kHandOff, kStuck };
Ending RunCommand(void (*command)(Editor&), Editor& editor) {
  try {
    command(editor);
  } catch (const QuitRequest&) {
    return Ending::kQuit;
  } catch (const HandOffRequest&) {
    return Ending::kHandOff;
  } catch (const PlatformStop&) {
    return Ending::kStuck;
  }
  return Ending::kReturned;
}

TEST(RefusedSave, AReadOnlyFileEndsNoCommandAndLosesNoEdit) {
  using Script = std::function<void(test::EditorOnRig&)>;
  const auto enterAt = [](std::uint64_t ms) { return [ms](test::EditorOnRig& r) { r.Answer(ms, scan::kEnter); }; };
  // Yes to the quit, yes to saving the map first.
  const Script enterTwice = [](test::EditorOnRig& r) {
    r.Answer(300, scan::kEnter);
    r.Answer(1100, scan::kEnter);
  };
  // The empty slot 1 in the map list, then its name and size, and Done.
  const auto createSlot1 = [](test::EditorOnRig& r, std::uint64_t at) {
    r.Click(at, 10, 8 + 1);
    r.TypeLine(at + 1000, "new");
    r.TypeLine(at + 1700, "20");
    r.TypeLine(at + 2300, "10");
    r.Answer(at + 2900, scan::kEnter);
  };
  const Script deleteSlot0 = [](test::EditorOnRig& r) {
    r.Click(300, 10, 8 + 0);
    r.Answer(1300, scan::kEnter);
  };
  const Script amputateSlot0 = [](test::EditorOnRig& r) {
    r.Click(300, 10, 8 + 0);
    r.Click(1300, 10, 8 + 0);
    r.Answer(2300, scan::kEnter);
  };
  const Script typeRows = [](test::EditorOnRig& r) { r.TypeLine(300, "18"); };
  // No report after the compression.
  const Script noReport = [](test::EditorOnRig& r) { AnswerWhen(r, "Print report", scan::kEsc); };
  struct Case {
    const char* what;
    const char* readOnly;  // the file the user may not write
    bool modified;         // the map has unsaved edits
    Script script;         // the answers before the failure's box
    void (*command)(Editor&);
    std::string box;  // its first line
    Script retry;     // the answers when the command goes through
  } cases[] = {
      {"Save Map", "MAPTEMP.VN4", true, {}, SaveMapCommand, "The save is off:", {}},
      {"Quit QOR5, its settings", "QORINFO.VN4", true, enterAt(300), QuitEditor, "The quit is off:", enterTwice},
      {"Quit QOR5, the map it saves", "MAPTEMP.VN4", true, enterTwice, QuitEditor, "The quit is off:", enterTwice},
      {"Quit QOR5, the game header", "MAPHEAD.VN4", false, enterAt(300), QuitEditor, "The quit is off:",
       enterAt(300)},
      {"Project Re-Select", "QORINFO.VN4", false, enterAt(300), ReselectProject, "The re-select is off:",
       enterAt(300)},
      {"Edit New Map, saving first", "MAPTEMP.VN4", true, enterAt(300), EditNewMap, "The switch is off:",
       [](test::EditorOnRig& r) {
         r.Answer(300, scan::kEnter);
         r.Click(1300, 10, 8 + 0);
       }},
      {"Switch to Last Map, saving first", "MAPTEMP.VN4", true, enterAt(300), SwitchToLastMap, "The save is off:",
       [](test::EditorOnRig& r) {
         r.Answer(300, scan::kEnter);
         r.Click(1300, 10, 8 + 0);
       }},
      {"Create Map, saving first", "MAPTEMP.VN4", true, enterAt(300), CreateMapCommand, "The new map is off:",
       [&](test::EditorOnRig& r) {
         r.Answer(300, scan::kEnter);
         createSlot1(r, 1300);
       }},
      {"Create Map", "MAPTEMP.VN4", false, [&](test::EditorOnRig& r) { createSlot1(r, 300); }, CreateMapCommand,
       "The new map is off:", [&](test::EditorOnRig& r) { createSlot1(r, 300); }},
      {"Delete Map", "MAPTEMP.VN4", false, deleteSlot0, DeleteMapCommand, "The delete is off:", deleteSlot0},
      {"Amputate Maps", "MAPTEMP.VN4", false, amputateSlot0, AmputateMapsCommand, "The amputation is off:",
       amputateSlot0},
      {"Edit MAP Names", "MAPTEMP.VN4", false,
       [](test::EditorOnRig& r) {
         r.Click(300, 10, 8 + 0);
         r.TypeLine(1300, "renamed");
         r.Answer(4000, scan::kEsc);  // out of the rename dialog after the box
       },
       EditMapNames, "The rename is off:",
       [](test::EditorOnRig& r) {
         r.Click(300, 10, 8 + 0);
         r.TypeLine(1300, "renamed");
         r.Answer(3000, scan::kEsc);
       }},
      {"Change ICON Rows", "MAPTEMP.VN4", false, typeRows, ChangeIconRowsCommand, "The icon rows' change is off:",
       [&](test::EditorOnRig& r) {
         typeRows(r);
         r.Answer(2000, scan::kEnter);  // "If your map looks messed up..."
       }},
      {"Torvicize Maps, saving first", "MAPTEMP.VN4", true, {}, TorvicizeMapsCommand, "Torvicize Maps is off:",
       noReport},
      {"Torvicize Maps", "GAMEMAPS.VN4", false, {}, TorvicizeMapsCommand, "Torvicize Maps is off:", noReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::WriteLaunchProject(dir.path());
    kit::test::WriteBytes(dir / "GAMEMAPS.VN4", kit::ToBytes("the last compression's"));
    test::EditorOnRig r(dir.path());
    StartEditor(r.editor);
    Editor& e = r.editor;
    MapProject& project = e.project();
    ASSERT_EQ(project.currentSlot, 7);
    if (c.modified) {
      project.map.planes[0][3] = 9;
      project.mapModified = true;
    }
    const MapData map = project.map;
    const EditorHeader header = project.header;
    const auto names = project.mapNames;
    ReadOnly(dir / c.readOnly);
    const auto files = MapFiles(dir.path(), c.readOnly);

    if (c.script) c.script(r);
    const auto box = AnswerWhen(r, " is off:", scan::kEnter);
    EXPECT_EQ(RunCommand(c.command, e), Ending::kReturned) << "the editor ended";
    EXPECT_NE(box->find(c.box), std::string::npos) << *box;
    EXPECT_NE(box->find(std::string("I couldn't save ") + c.readOnly + "!"), std::string::npos) << *box;
    EXPECT_NE(box->find("cannot write: permission"), std::string::npos) << *box;

    // Back on the map as it was, its edits unsaved; the map files and the refused one as they
    // were (a quit writes the settings before it asks about the map).
    EXPECT_EQ(project.currentSlot, 7);
    EXPECT_EQ(project.map.planes, map.planes);
    EXPECT_EQ(project.map.record.Name(), map.record.Name());
    EXPECT_EQ(project.mapModified, c.modified);
    EXPECT_EQ(project.header.mapOffset, header.mapOffset);
    EXPECT_EQ(project.header.iconRows, header.iconRows);
    EXPECT_EQ(project.mapNames, names);
    EXPECT_EQ(MapFiles(dir.path(), c.readOnly), files);
    EXPECT_TRUE(e.ui.keyboard.installed());
    EXPECT_EQ(e.ui.screen.savedBackgrounds(), 0) << "every box closed";

    // With the file writable again the same command goes through.
    Writable(dir / c.readOnly);
    if (c.retry) c.retry(r);
    const Ending again = RunCommand(c.command, e);
    EXPECT_NE(again, Ending::kStuck);
    if (c.command == QuitEditor) {
      EXPECT_EQ(again, Ending::kQuit);
    }
    if (c.modified) {
      EXPECT_EQ(test::ReadMaps(dir.path()).at(7).planes, map.planes);
    }
  }
}

// A refused save is no save: the map's undo history stays, so that the modder can take edits
// back (to make a map fit its files again, say) and save then. A delete of another map
// saves no edit of the current map and keeps it too; the save that goes through starts it
// again.
TEST(RefusedSave, TheUndoHistoryStaysUntilTheMapIsSaved) {
  TempDir dir;
  test::WriteLaunchProject(dir.path());
  test::EditorOnRig r(dir.path());
  StartEditor(r.editor);
  Editor& e = r.editor;
  MapEditor& edit = e.edit();
  MapProject& project = e.project();
  ASSERT_EQ(project.currentSlot, 7);
  // A stroke of one cell into the background.
  edit.planes.visible = {true, true, true};
  edit.planes.active = {true, false, false};
  const std::size_t cell = CellIndex(project.map, 3, 3);
  const std::uint16_t was = project.map.planes[0][cell];
  edit.selection.b = was == 1 ? 2 : 1;
  edit.ClickCell(MouseButton::kLeft, {3, 3}, false);
  edit.ButtonsReleased();
  ASSERT_EQ(edit.history.undoSteps(), 1u);
  const MapData drawn = project.map;

  ReadOnly(dir / "MAPTEMP.VN4");
  AnswerWhen(r, " is off:", scan::kEnter);
  EXPECT_EQ(RunCommand(SaveMapCommand, e), Ending::kReturned);
  EXPECT_EQ(edit.history.undoSteps(), 1u) << "after the refused save";
  Writable(dir / "MAPTEMP.VN4");

  r.Click(300, 10, 8 + 0);
  r.Answer(1300, scan::kEnter);
  EXPECT_EQ(RunCommand(DeleteMapCommand, e), Ending::kReturned);
  EXPECT_FALSE(project.header.SlotUsed(0));
  EXPECT_EQ(edit.history.undoSteps(), 1u) << "after another map's delete";

  EXPECT_TRUE(project.mapModified);
  EXPECT_EQ(edit.UndoStep(), (CellRect{3, 3, 1, 1}));
  EXPECT_EQ(project.map.planes[0][cell], was);
  EXPECT_EQ(edit.RedoStep(), (CellRect{3, 3, 1, 1}));
  EXPECT_EQ(project.map.planes, drawn.planes);
  EXPECT_EQ(RunCommand(SaveMapCommand, e), Ending::kReturned);
  EXPECT_FALSE(project.mapModified);
  EXPECT_EQ(test::ReadMaps(dir.path()).at(7).planes, drawn.planes);
  EXPECT_EQ(edit.history.undoSteps() + edit.history.redoSteps(), 0u) << "the save starts the history again";
}

// A map of 256 x 128 cells whose background holds no run packs to 65538 bytes, more than a map
// record can give a plane; background words whose high byte is A7 or A8 cost three bytes each
// in GAMEMAPS, so 30720 of them in no order code to about 92 KB. Saving, launching and
// compressing say so and keep the map.
TEST(RefusedSave, APlaneTheFilesCannotHoldEndsNoCommand) {
  const auto incompressible = [](MapData& m) {
    for (std::size_t c = 0; c < m.planes[0].size(); ++c) m.planes[0][c] = static_cast<std::uint16_t>(1 + c % 3);
  };
  const test::CellValueFn blank = [](int, int, int, int) { return std::uint16_t{0}; };
  const test::CellValueFn prefixWords = [](int, int plane, int x, int y) {
    if (plane != 0) return std::uint16_t{0};
    // A well-mixed hash of the cell, so that hardly any two words repeat near each other.
    std::uint64_t z = static_cast<std::uint64_t>(y * 256 + x) * 0x9E3779B97F4A7C15u + 0x632BE59BD9B9B000u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return static_cast<std::uint16_t>(0xA700 + ((z ^ (z >> 31)) >> 55));
  };
  struct Case {
    const char* what;
    std::uint16_t height;
    test::CellValueFn value;             // the map as saved
    std::function<void(MapData&)> edit;  // what the modder draws before the command
    void (*command)(Editor&);
    std::string box, file, why;
  } cases[] = {
      {"Save Map", 128, blank, incompressible, SaveMapCommand, "The save is off:", "MAPTEMP.VN4", "65538 bytes"},
      {"Launch Project", 128, blank, incompressible, LaunchGame, "The launch is off:", "MAPTEMP.VN4",
       "65538 bytes"},
      {"Torvicize Maps", 120, prefixWords, {}, TorvicizeMapsCommand, "Torvicize Maps is off:", "GAMEMAPS.VN4",
       "more than a map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::ProjectSpec spec;
    ProjectInfo info;
    info.tileSize = 2;
    info.SetLaunchName("GAME.SH");
    spec.info = info;
    test::WriteProject(dir.path(), {{0, "Big", 256, c.height}}, spec, c.value);
    test::WriteRecorder(dir.path(), "GAME.SH");
    test::EditorOnRig r(dir.path());
    StartEditor(r.editor);
    MapProject& project = r.editor.project();
    if (c.edit) {
      c.edit(project.map);
      project.mapModified = true;
    }
    const MapData map = project.map;
    const bool modified = project.mapModified;
    const auto files = MapFiles(dir.path(), "QORINFO.VN4");
    const auto box = AnswerWhen(r, " is off:", scan::kEnter);
    EXPECT_EQ(RunCommand(c.command, r.editor), Ending::kReturned) << "the editor ended";
    EXPECT_NE(box->find(c.box), std::string::npos) << *box;
    EXPECT_NE(box->find("I couldn't save " + c.file + "!"), std::string::npos) << *box;
    EXPECT_NE(box->find(c.why), std::string::npos) << *box;
    EXPECT_EQ(project.map.planes, map.planes);
    EXPECT_EQ(project.mapModified, modified);
    EXPECT_EQ(MapFiles(dir.path(), "QORINFO.VN4"), files);
    EXPECT_FALSE(fs::exists(dir / "GAMEMAPS.VN4"));
    EXPECT_FALSE(fs::exists(dir / "QORINFO.TMP"));
    EXPECT_FALSE(fs::exists(dir / "ARGS.TXT")) << "no game was started";
    EXPECT_TRUE(r.editor.ui.keyboard.installed());
  }
}

TEST(RefusedSave, TheBoxBreaksTheReasonIntoLinesThatFitIt) {
  EXPECT_EQ(SaveFailureText("The save", "/home/mod/game/MAPTEMP.VN4", "cannot write: permission denied"),
            "The save is off:\nI couldn't save MAPTEMP.VN4!\ncannot write: permission\ndenied");
  EXPECT_EQ(SaveFailureText("The save", "GAME/MAPTEMP.VN4",
                            "plane 0 of map 'Big' compresses to 65538 bytes, more than a map file can record"),
            "The save is off:\nI couldn't save MAPTEMP.VN4!\nplane 0 of map 'Big'\ncompresses to 65538 bytes,\n"
            "more than a map file can\nrecord");
  // A word longer than a line is cut; control characters are blanks; nothing passes 200
  // characters.
  const std::string text = SaveFailureText("The quit", "Q", std::string(70, 'x') + "\n" + std::string(400, 'y'));
  EXPECT_LE(text.size(), 200u);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
  std::size_t longest = 0, start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    longest = std::max(longest, end - start);
  longest = std::max(longest, text.size() - start);
  EXPECT_LE(longest, 30u);
  EXPECT_EQ(SaveFailureText("The save", "C:\\GAMES\\A-VERY-LONG-FILE-NAME.VN4", ""),
            "The save is off:\nI couldn't save A-VERY-LONG-FILE-NA...!");
}

}  // namespace
}  // namespace qor5
