// The editor's main loop in-process on the headless rig, where what a script cannot read is
// open to the test: the tones of the speaker, the editor's state after a failed installation,
// and the screen memory a scroll step moves. Plus the screen blanker's trail and the tile
// screen's layout and tabs without a screen.

#include <gtest/gtest.h>

#include <algorithm>

#include "mapedit/core/command_line.h"
#include "mapedit/ui/editor_commands.h"
#include "mapedit/ui/screen_blanker.h"
#include "mapedit/ui/select_tile.h"
#include "mapedit/ui/startup.h"
#include "tests/mapedit/ui/project_fixture.h"

namespace qor5 {
namespace {

using kit::test::TempDir;

// The editor of a run on the rig, with every command registered, over a project folder.
struct LoopRig {
  LoopRig(const std::filesystem::path& folder, std::string_view script, std::vector<std::string> args = {"NOABOUT"},
          std::uint32_t xmsKB = 4096)
      : rig(script, {}, MappedXmsDriver::CreatePrivate({xmsKB, 64})), editor(rig.ui, ParseCommandLine(args), console, test::FolderOf(folder)) {
    // The run goes on for a second after the script's last event (a menu choice flashes for
    // almost half a second before its command runs).
    rig.backend.SetIdleLimit(1000000);
    RegisterEditorCommands(editor);
  }

  // Starts the editor and runs its event loop until the script is over.
  void Run() {
    StartEditor(editor);
    try {
      editor.RunEventLoop();
    } catch (const PlatformStop&) {
    }
  }

  // How long each tone of `hz` sounded, in milliseconds.
  std::vector<double> Tones(std::uint32_t hz) const {
    std::vector<double> lengths;
    const auto& tones = rig.backend.tones();
    for (std::size_t i = 0; i + 1 < tones.size(); ++i)
      if (tones[i].hz == hz) lengths.push_back(static_cast<double>(tones[i + 1].at - tones[i].at) / 1000.0);
    return lengths;
  }

  test::Rig rig;
  kit::CaptureConsole console;
  Editor editor;
};

// The centre pixel of a cell of the EGA view of 16x16 cells at scroll 0,0.
std::string Cell(int x, int y) { return std::to_string(x * 16 + 8) + " " + std::to_string(8 + y * 16 + 8); }

TEST(MainLoop, EveryActionSoundsItsTone) {
  const std::string copyCell = "press C\nwait 100\nclick " + Cell(2, 2) + "\nwait 100\npress ENTER\nwait 200\n";
  struct Case {
    const char* what;
    std::string script;
    std::uint32_t hz;
    double minMs, maxMs;
  } cases[] = {
      {"a click past the map's edge", "click " + Cell(15, 2) + "\nwait 200\n", 1000, 49, 52},
      {"a corner, until the button is up",
       "press C\nwait 100\nmove " + Cell(2, 2) + "\nmousedown\nwait 300\nmouseup\nwait 200\n", 2000, 290, 310},
      {"a copy", copyCell, 600, 39, 42},
      {"a paste", copyCell + "press P\nwait 100\nclick " + Cell(5, 3) + "\nwait 200\n", 500, 39, 42},
      {"a paste past the map's edge",
       "press C\nwait 100\nclick " + Cell(0, 0) + "\nwait 100\nclick right " + Cell(2, 0) +
           "\nwait 100\npress ENTER\nwait 200\npress P\nwait 100\nclick " + Cell(9, 3) + "\nwait 200\n",
       500, 39, 42},
      {"an undo", "press 1\nwait 100\nclick " + Cell(1, 1) + "\nwait 100\npress U\nwait 200\n", 2000, 39, 42},
      {"a tile without graphics on the tile screen", "press SPACE\nwait 200\nclick 88 16\nwait 200\n", 1000, 49, 52},
      {"the launch icon",
       "move 212 3\nmousedown\nwait 200\nmove 212 60\nwait 200\nmouseup\n", 1700, 29, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::ProjectSpec spec;
    spec.maps = {{0, "Small", 10, 5}};  // smaller than the view
    spec.emptyTiles = {5};
    test::WriteProject(dir.path(), spec);
    LoopRig r(dir.path(), "wait 500\n" + c.script);
    r.Run();
    const std::vector<double> tones = r.Tones(c.hz);
    ASSERT_FALSE(tones.empty());
    for (double ms : tones) {
      EXPECT_GE(ms, c.minMs);
      EXPECT_LE(ms, c.maxMs);
    }
  }
}

TEST(MainLoop, APasteThatDoesNotFitChangesNothing) {
  TempDir dir;
  test::ProjectSpec spec;
  spec.maps = {{0, "Small", 10, 5}};
  test::WriteProject(dir.path(), spec);
  // A 3 x 1 copy pasted at 8,3 would reach column 10 of the 10-column map.
  LoopRig r(dir.path(), "wait 500\npress 1\nwait 100\npress C\nwait 100\nclick " + Cell(0, 0) + "\nwait 100\nclick right " +
                            Cell(2, 0) + "\nwait 100\npress ENTER\nwait 200\npress P\nwait 100\nclick " + Cell(8, 3) +
                            "\nwait 300\n");
  r.Run();
  MapEditor& e = r.editor.edit();
  EXPECT_EQ(e.mode, EditMode::kPaste);
  EXPECT_FALSE(r.editor.project().mapModified);
  EXPECT_FALSE(e.undo.HasRect()) << "no undo step";
  EXPECT_EQ(r.Tones(500).size(), 1u);
}

TEST(MainLoop, AScrollStepMovesTheScreenAndDrawsOnlyTheUncoveredColumn) {
  TempDir dir;
  test::ProjectSpec spec;
  spec.maps = {{0, "Wide", 30, 12}};
  const test::TileArchive archive = test::WriteProject(dir.path(), spec);
  LoopRig r(dir.path(), "wait 500\npress RIGHT\nwait 300\n");
  // Before the step, view cell 5,3 is painted white behind the editor's back: a step that
  // redrew the view would paint it over, a moved screen carries it to view cell 4,3.
  r.rig.backend.At(450, [&] {
    for (int p = 0; p < 4; ++p)
      for (int y = 8 + 3 * 16; y < 8 + 4 * 16; ++y)
        for (int column = 10; column < 12; ++column)
          r.rig.machine.display().plane(p)[static_cast<std::size_t>(y * 40 + column)] = 0xFF;
  });
  r.Run();
  ASSERT_EQ(r.editor.edit().view.scrollX, 1);
  RgbImage shot = r.rig.Shot();
  EXPECT_EQ(test::WrongCellPixels(shot, archive, 4 * 16, 8 + 3 * 16, -1 - 15), 0) << "the painted cell moved";
  // The rest shows the map from column 1 on, the uncovered last column included.
  int wrong = 0;
  for (int vy = 0; vy < 11; ++vy)
    for (int vx = 0; vx < 20; ++vx) {
      if (vx == 4 && vy == 3) continue;
      const int fg = test::MapValue(0, 1, vx + 1, vy, 40, 30);
      wrong += test::WrongCellPixels(shot, archive, vx * 16, 8 + vy * 16, test::MapValue(0, 0, vx + 1, vy, 40, 30),
                                     fg ? fg : -1);
    }
  EXPECT_EQ(wrong, 0);
}

TEST(MainLoop, TilesFreedForAnInstallationThatFailsAreInstalledAgain) {
  // 400 tiles: the CGA tiles take 29 KB of extended memory, the EGA tiles 55 KB; in 70 KB the
  // EGA tiles fit only once the CGA tiles are freed.
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "the installation is stopped with Escape" : "the installation ends");
    TempDir dir;
    test::ProjectSpec spec;
    spec.letters = "CE";
    spec.tiles = 400;
    spec.value = [](int, int plane, int x, int y) -> std::uint16_t {
      return plane == 0 ? static_cast<std::uint16_t>(x * 20 + y) : 0;
    };
    test::WriteProject(dir.path(), spec);
    const std::string f9 = escape ? "down ESC\nwait 100\npress F9\nwait 300\nup ESC\nwait 500\n" : "press F9\nwait 500\n";
    LoopRig r(dir.path(), "wait 500\n" + f9, {"NOABOUT", "GFX=C", "EXT=VN4"}, 70);
    r.Run();
    Editor& e = r.editor;
    if (escape) {
      EXPECT_EQ(e.videoMode, video_mode::kCga);
      EXPECT_TRUE(e.graphics.Has(kCgaFamily)) << "the CGA tiles are back";
      EXPECT_FALSE(e.graphics.Has(kEgaFamily));
    } else {
      EXPECT_EQ(e.videoMode, video_mode::kEga);
      EXPECT_FALSE(e.graphics.Has(kCgaFamily));
      EXPECT_TRUE(e.graphics.Has(kEgaFamily));
    }
    EXPECT_EQ(r.rig.Row(0), "  ?   File  Edit  Modes  Misc");
  }
}

TEST(ScreenBlanker, TheTrailStaysOnTheScreen) {
  for (std::uint32_t seed : {1u, 77u, 123456u, 0xDEADBEEFu}) {
    SCOPED_TRACE(seed);
    BlankerRandom random(seed);
    BlankerTrail trail = BlankerTrail::Start(random);
    EXPECT_GE(trail.size, 2);
    EXPECT_LE(trail.size, 11);
    EXPECT_NE(trail.dx, 0);
    EXPECT_NE(trail.dy, 0);
    int moved = 0;
    for (int step = 0; step < 5000; ++step) {
      const BlankerTrail::Point before = trail.points[0];
      trail.Step(random);
      const BlankerTrail::Point& head = trail.points[0];
      moved += head.x != before.x || head.y != before.y;
      ASSERT_GE(head.x, std::min(160, trail.size + 1));
      ASSERT_LE(head.x + trail.size, 320);
      ASSERT_GE(head.y, std::min(100, trail.size + 1));
      ASSERT_LE(head.y + trail.size, 200);
      ASSERT_EQ(trail.points[1].x, before.x) << "the trail follows its head";
    }
    EXPECT_GT(moved, 2500);
    // Colour 0 is black, colour 255 the brightest.
    EXPECT_EQ(trail.palette[0] + trail.palette[1] + trail.palette[2], 0);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_GE(trail.palette[765 + c], 13) << c;
  }
}

TEST(TileScreen, EveryLayoutKeepsItsPartsOnTheScreenAndApart) {
  for (int mode : {video_mode::kCga, video_mode::kEga, video_mode::kEga640, video_mode::kVga})
    for (int tileSize = 1; tileSize <= 3; ++tileSize) {
      SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(tileSize));
      const TileScreenLayout l = TileScreenLayoutFor(mode, tileSize);
      const bool wide = mode == video_mode::kEga640;
      const int width = wide ? 640 : 320, height = wide ? 480 : 200;
      const int cell8 = l.cellPixels / 8, areaRows = std::max(2, cell8);
      EXPECT_EQ(l.perRow * l.cellPixels, 288);
      EXPECT_EQ(l.rows, wide ? (tileSize == 1 ? 49 : tileSize == 2 ? 26 : 15) : (tileSize == 1 ? 18 : tileSize == 2 ? 8 : 3));
      const int tilesRight = l.perRow * cell8, tilesBottom = l.top + l.rows * l.cellPixels;  // columns, pixels
      EXPECT_LE(tilesBottom, height);
      // Every tab with its frame, and every selection with its numbers, lies on the screen
      // and clear of the tiles.
      for (std::size_t i = 0; i < l.tabs.size(); ++i) {
        const int length = static_cast<int>(kTileTabTexts[i].size());
        const CellPoint t = l.tabs[i];
        EXPECT_LE(t.x + length, width / 8);
        EXPECT_LE(t.y + 1, height / 8 - 1);
        EXPECT_TRUE(t.x - 1 >= tilesRight || (t.y - 1) * 8 >= tilesBottom) << i;
        if (i > 0) {
          const CellPoint p = l.tabs[i - 1];
          EXPECT_TRUE(t.x - 1 > p.x + static_cast<int>(kTileTabTexts[i - 1].size()) || t.y - 1 > p.y + 1) << i;
        }
      }
      for (const CellPoint& s : l.selections) {
        EXPECT_LE(s.x + cell8 + 5, width / 8);
        EXPECT_LE(s.y + areaRows, height / 8);
        EXPECT_TRUE(s.x >= tilesRight || s.y * 8 >= tilesBottom);
        EXPECT_GT(s.y, l.tabs[wide ? 3 : 0].y + 1) << "below the tabs";
      }
      EXPECT_TRUE(l.title.y * 8 + 8 <= l.top || l.title.x >= tilesRight);
    }
}

TEST(TileScreen, TheTabsShowTilesMaskedTilesAfterTheIconsAndTheIcons) {
  // 40 tiles, 30 masked, one icon row of 18 (16x16 tiles).
  const TileTabs tabs{TileNumbering{40, 30, 2, 1}};
  EXPECT_EQ(tabs.Rows(1), 3);  // 40 tiles in rows of 18
  EXPECT_EQ(tabs.Rows(2), 1);  // masked tiles 18..29
  EXPECT_EQ(tabs.Rows(3), 1);
  struct Case {
    int tab, column, row, tile;
  } cases[] = {
      {1, 0, 0, 0},   {1, 3, 2, 39},  {1, 4, 2, -1},  {1, 18, 0, -1}, {2, 0, 0, 58},
      {2, 11, 0, 69}, {2, 12, 0, -1}, {3, 0, 0, 40},  {3, 17, 0, 57}, {3, 0, 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(tabs.TileAt(c.tab, c.column, c.row), c.tile) << c.tab << " " << c.column << "," << c.row;
  // More icon rows than masked tiles: the Icons tab shows what there is, the Masked tab nothing.
  const TileTabs few{TileNumbering{40, 30, 2, 4}};
  EXPECT_EQ(few.Rows(2), 0);
  EXPECT_EQ(few.Rows(3), 2);
  EXPECT_EQ(few.TileAt(3, 11, 1), 69);
  EXPECT_EQ(few.TileAt(3, 12, 1), -1);
  EXPECT_EQ(few.TileAt(2, 0, 0), -1);
}

}  // namespace
}  // namespace qor5
