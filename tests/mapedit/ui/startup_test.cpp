// The editor's start-up and its map dialogs in-process on the headless rig, where the editor's
// state can be looked at: an empty tile chunk, the return from a launch with kept graphics,
// the map list's rules and pages, and the map dimension limits.

#include <gtest/gtest.h>

#include <algorithm>

#include "mapedit/core/command_line.h"
#include "mapedit/ui/map_dialogs.h"
#include "mapedit/ui/startup.h"
#include "shared/bytes.h"
#include "tests/mapedit/ui/editor_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using kit::test::TempDir;

constexpr int kTiles = 40, kMasked = 30;

// An editor on the rig's machine over the project folder, with the given command line.
struct EditorRig {
  explicit EditorRig(const std::filesystem::path& folder, std::string_view script = {},
                     std::vector<std::string> args = {"NOABOUT"})
      : rig(script), editor(rig.ui, ParseCommandLine(args), console, test::FolderOf(folder)) {}
  test::Rig rig;
  kit::CaptureConsole console;
  Editor editor;
};

TEST(EditorStartUp, AnEmptyTileChunkTakesNoMemoryAndIsDrawnAsAMissingTile) {
  TempDir dir;
  test::TileArchive archive = test::WriteArchive(dir.path(), kTiles, kMasked, {5});
  test::WriteMapFiles(dir.path(), {{0, "Holes", 20, 12}}, kTiles, kMasked, kTiles);
  ASSERT_EQ(test::MapValue(0, 0, 3, 8, kTiles, kMasked), 5) << "the map shows tile 5 at 3,8";
  EditorRig r(dir.path());
  StartEditor(r.editor);
  const InstalledTiles& tiles = r.editor.graphics.Get(kEgaFamily);
  ASSERT_EQ(tiles.offsets.size(), static_cast<std::size_t>(kTiles + kMasked));
  EXPECT_EQ(tiles.offsets[5], -1);
  EXPECT_EQ(tiles.offsets[4], 4 * 128);
  EXPECT_EQ(tiles.offsets[6], 5 * 128) << "tile 6 follows tile 4";
  EXPECT_EQ(tiles.offsets[kTiles], (kTiles - 1) * 128);
  EXPECT_EQ(tiles.blockBytes, static_cast<std::uint32_t>((kTiles - 1) * 128 + kMasked * 160));
  // The cell shows the missing-tile picture: a white top row and left column on black.
  RgbImage shot = r.rig.Shot();
  const int x0 = 3 * 16, y0 = 8 + 8 * 16;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(shot.At(x0 + i, y0), 0xFFFFFFu) << i;
    EXPECT_EQ(shot.At(x0, y0 + i), 0xFFFFFFu) << i;
  }
  for (int y = 1; y < 16; ++y)
    for (int x = 1; x < 16; ++x) EXPECT_EQ(shot.At(x0 + x, y0 + y), 0u) << x << "," << y;
  // A present tile next to it is drawn from its own bytes.
  const int bg = test::MapValue(0, 0, 4, 8, kTiles, kMasked);
  ASSERT_EQ(test::MapValue(0, 1, 4, 8, kTiles, kMasked), 0);
  int wrong = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      wrong += shot.At(x0 + 16 + x, y0 + y) != test::kEgaRgb[test::EgaTilePixel(*archive.tiles[static_cast<std::size_t>(bg)], x, y)];
  EXPECT_EQ(wrong, 0);
}

TEST(EditorStartUp, TheReturnFromALaunchTakesBackMatchingGraphicsAndPutsTheLaunchIconHome) {
  for (bool sizeMatches : {true, false}) {
    SCOPED_TRACE(sizeMatches ? "kept graphics match" : "kept graphics of another size");
    TempDir dir;
    test::TileArchive archive = test::WriteArchive(dir.path(), kTiles, kMasked);
    test::WriteMapFiles(dir.path(), {{0, "Level", 20, 12}}, kTiles, kMasked, kTiles);
    {
      // During the game the player's start (info value 3) stood at 4,2.
      MapProject::Options options;
      options.folder = test::FolderOf(dir.path());
      MapProject p("VN4", options);
      p.Open(false);
      p.LoadMap(0);
      p.map.planes[2][2 * 20 + 4] = 3;
      p.mapModified = true;
      p.SaveMap();
    }
    EditorRig r(dir.path(), {}, {"LAUNCH", "PARMS=-GIVEN"});
    r.rig.ui.xms.XmsInit();
    test::KeptLaunch kept = test::PrepareLaunch(dir.path(), r.rig.ui.xms, archive, sizeMatches);
    StartEditor(r.editor);
    Editor& e = r.editor;
    EXPECT_TRUE(e.settings.afterLaunch);
    EXPECT_EQ(e.settings.parms, "-STORED") << "after a launch the stored PARMS are in use";
    EXPECT_FALSE(std::filesystem::exists(dir / "QORINFO.TMP"));
    EXPECT_EQ(r.console.output(), "");
    const InstalledTiles& tiles = e.graphics.Get(kEgaFamily);
    EXPECT_EQ(tiles.offsets, kept.offsets);
    // A kept block is used as it is; one that does not fit is freed (and forgotten) and the
    // tiles installed afresh.
    EXPECT_EQ(e.settings.info.graphicsHandle[kEgaFamily], sizeMatches ? kept.block : 0);
    if (sizeMatches) {
      EXPECT_EQ(tiles.block, kept.block);
    }
    std::uint32_t heldKB = 0, largest = 0, total = 0;
    for (XmsHandle h : r.rig.ui.xms.held()) heldKB += r.rig.ui.xms.BlockSizeKB(h);
    r.rig.driver->QueryFree(largest, total);
    EXPECT_EQ(r.rig.driver->totalKB() - total, heldKB) << "no block is left over that the editor does not hold";
    EXPECT_EQ(r.rig.ui.xms.held().count(kept.table), 0u) << "the saved table's block is freed";
    EXPECT_EQ(e.settings.info.offsetTableHandle[kEgaFamily], 0);
    // The icon is back at its home cell, and the map and the settings are saved so.
    const auto& info = e.project().map.planes[2];
    EXPECT_EQ(info[2 * 20 + 4], 0);
    EXPECT_EQ(info[5 * 20 + 7], 3);
    EXPECT_FALSE(e.project().mapModified);
    EXPECT_EQ(e.settings.info.launchHomeX, 0);
    EXPECT_EQ(e.settings.info.launchHomeY, 0);
    {
      MapProject::Options options;
      options.folder = test::FolderOf(dir.path());
      MapProject saved("VN4", options);
      saved.Open(false);
      saved.LoadMap(0);
      EXPECT_EQ(saved.map.planes[2][2 * 20 + 4], 0);
      EXPECT_EQ(saved.map.planes[2][5 * 20 + 7], 3);
      EXPECT_FALSE(test::ReadProjectInfo(dir.path()).HasLaunchHome());
    }
    // The map and status bar are drawn, without the about box.
    EXPECT_EQ(r.rig.Row(0), "  ?   File  Edit  Modes  Misc");
    EXPECT_EQ(r.rig.Row(23).substr(2, 5), "$0000");
  }
}

TEST(MapDialogs, TheMapListKeepsToItsRuleAndItsPage) {
  TempDir dir;
  test::WriteArchive(dir.path(), kTiles, kMasked);
  test::WriteMapFiles(dir.path(), {{3, "Three", 20, 12}, {15, "Fifteen", 20, 12}}, kTiles, kMasked, kTiles);
  // The list: rows from screen row 8, slot names from column 12; clicks in column 10.
  auto row = [](int r) { return test::CellCentre(10, 8 + r); };
  const std::string script =
      // 1: TO EDIT (a map), cancellable: an empty slot is ignored, Down shows 10..19.
      "wait 300\nclick " + row(0) + "\nwait 800\npress DOWN\nwait 300\nclick " + row(5) + "\nwait 1000\n" +
      // 2: TO CREATE (empty), not cancellable, starting at 10..19: Escape and a used slot are
      // ignored, the up arrow button shows 0..9, the current map 3 is ignored, 4 is taken.
      "press ESC\nwait 300\nclick " + row(5) + "\nwait 800\nclick " + test::CellCentre(33, 8) +
      "\nwait 800\nclick " + row(3) + "\nwait 800\nclick " + row(4) + "\nwait 1000\n" +
      // 3: cancellable: Escape.
      "press ESC\nwait 300\n";
  // 4: any slot, from the last page (Down past 90..99 stays there).
  std::string script4;
  for (int i = 0; i < 10; ++i) script4 += "press DOWN\nwait 200\n";
  EditorRig r(dir.path(), script + script4 + "click " + row(9) + "\nwait 1000\n");
  test::Rig& rig = r.rig;
  rig.ui.keyboard.InstallKeyboardHandler();
  rig.ui.screen.SetVideoMode(video_mode::kEga);
  rig.ui.mouse.MouseInit(video_mode::kEga);
  Editor& e = r.editor;
  e.NewProject("VN4");
  e.project().Open(false);
  e.project().LoadMap(3);
  std::vector<std::string> first, second;
  auto listRows = [&](std::vector<std::string>& into) {
    for (int i = 0; i < 10; ++i) {
      std::string text = rig.Row(8 + i).substr(5, 26);
      into.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
  };
  rig.backend.At(200, [&] { listRows(first); });
  EXPECT_EQ(ChooseMapSlot(e, "TO EDIT", SlotRule::kHoldsMap, true), 15);
  EXPECT_EQ(e.mapListFirst, 10);
  rig.backend.At(rig.backend.Now() / 1000 + 100, [&] { listRows(second); });
  EXPECT_EQ(ChooseMapSlot(e, "TO CREATE", SlotRule::kEmpty, false), 4);
  EXPECT_EQ(ChooseMapSlot(e, "TO DELETE", SlotRule::kHoldsMap, true), -1);
  EXPECT_EQ(ChooseMapSlot(e, "ANY", SlotRule::kAny, true), 99);
  EXPECT_EQ(e.mapListFirst, 90);
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(first[3], "* 3    Three");
  EXPECT_EQ(first[0], "  0    --not created yet--");
  ASSERT_EQ(second.size(), 10u);
  EXPECT_EQ(second[0], " 10    --not created yet--") << "the list opens where it was left";
  EXPECT_EQ(second[5], " 15    Fifteen");
  EXPECT_EQ(rig.ui.screen.savedBackgrounds(), 0);
}

TEST(MapDialogs, MapDimensionsRefuseMoreThan65536BytesAPlaneWithTwoBeeps) {
  struct Case {
    const char* what;
    std::string script;
    bool cancellable;
    std::optional<MapDimensions> result;
    int beeps;
  } cases[] = {
      {"257 x 128, then 256 x 128",
       "type Wide\npress ENTER\ntype 257\npress ENTER\ntype 128\npress ENTER\nwait 200\npress ENTER\nwait 800\n"
       "type 256\npress ENTER\ntype 128\npress ENTER\nwait 200\npress ENTER\nwait 300\n",
       false, MapDimensions{"Wide", 256, 128}, 2},
      {"182 x 182, then 181 x 181 in hexadecimal",
       "type Sq\npress ENTER\ntype $B6\npress ENTER\ntype 182\npress ENTER\nwait 200\npress ENTER\nwait 800\n"
       "type $b5\npress ENTER\ntype 181\npress ENTER\nwait 200\npress ENTER\nwait 300\n",
       false, MapDimensions{"Sq", 181, 181}, 2},
      {"missing values are asked for again; Escape only cancels when allowed",
       "press ENTER\ntype 10\npress ENTER\ntype 0\npress ENTER\nwait 200\npress ESC\nwait 200\npress ENTER\nwait 300\n"
       "type N\npress ENTER\ntype 5\npress ENTER\nwait 200\npress ENTER\nwait 300\n",
       false, MapDimensions{"N", 10, 5}, 0},
      // Escape ends each entry (keeping the value before), then the dialog.
      {"Escape cancels", "type Gone\npress ESC\nwait 200\npress ESC\nwait 200\npress ESC\nwait 200\npress ESC\nwait 300\n",
       true, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    EditorRig r(dir.path(), "wait 100\n" + c.script);
    test::Rig& rig = r.rig;
    rig.ui.keyboard.InstallKeyboardHandler();
    rig.ui.screen.SetVideoMode(video_mode::kEga);
    rig.ui.mouse.MouseInit(video_mode::kEga);
    std::optional<MapDimensions> got = AskMapDimensions(r.editor, c.cancellable);
    ASSERT_EQ(got.has_value(), c.result.has_value());
    if (got) {
      EXPECT_EQ(got->name, c.result->name);
      EXPECT_EQ(got->width, c.result->width);
      EXPECT_EQ(got->height, c.result->height);
    }
    const auto& tones = rig.backend.tones();
    EXPECT_EQ(std::count_if(tones.begin(), tones.end(), [](const auto& t) { return t.hz == 500; }), c.beeps);
    EXPECT_EQ(rig.ui.screen.savedBackgrounds(), 0);
  }
}

}  // namespace
}  // namespace qor5
