// A released game's folder, made a project by qor5 --import-game, opens in the editor: the
// real program, headless, driven by an event script; the first map's tiles, and the tiles of
// the Masked tab, are read back from screenshots and compared with the episode's own tile
// pictures.

#include <gtest/gtest.h>

#include <cstdlib>

#include "mapedit/platform/png.h"
#include "tests/graphics/archive/archive_fixture.h"
#include "tests/mapedit/core/game_fixture.h"
#include "tests/mapedit/ui/editor_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

// The released game `spec` describes, imported in `dir`; its output.
std::string Import(const kit::test::TempDir& dir, const test::ReleasedGameSpec& spec, test::ReleasedGame& g) {
  setenv("QOR5_XMS", "private", 1);
  unsetenv("QOR5_BACKEND");
  g = test::MakeReleasedGame(test::FolderOf(dir.path()), spec);
  const auto imported = kit::test::RunProgram("qor5", {"--import-game", "VN4"}, dir.path());
  EXPECT_EQ(imported.status, 0) << imported.output;
  return imported.output;
}

// The editor on the project, driven by `steps`, then quit.
kit::test::RunResult Edit(const kit::test::TempDir& dir, const std::string& steps) {
  kit::test::WriteText(dir / "RUN.TXT", "wait 500\n" + steps + "press ALT+X\nwait 300\npress ENTER\nwait 500\n");
  return kit::test::RunProgram("qor5", {"--script", "RUN.TXT", "--shots", "OUT", "NOABOUT"}, dir.path(), "", 300);
}

TEST(ImportedGame, OpensInTheEditorWithItsFirstMapsTilesDrawn) {
  kit::test::TempDir dir;
  test::ReleasedGame g;
  Import(dir, test::ReleasedGameSpec{}, g);
  const auto run = Edit(dir, "text OPEN\nshot OPEN nopointer\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Thanks for using QOR5!\n");
  const std::vector<std::string> rows = test::ScreenTextRows(kit::test::ReadText(dir / "OUT" / "OPEN.txt"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "  ?   File  Edit  Modes  Misc");

  // The map of the lowest slot from its top left corner: 20 x 11 cells of 16 x 16 pixels under
  // the menu bar, each the background tile with the foreground's masked tile over it. Cells
  // with an info value (an icon over them) or an empty tile chunk are passed over.
  const MapData& map = g.maps.begin()->second;
  const RgbImage shot = DecodePng(kit::test::ReadBytes(dir / "OUT" / "OPEN.png"));
  int checked = 0, wrong = 0;
  for (int vy = 0; vy < 11 && vy < map.record.height; ++vy)
    for (int vx = 0; vx < 20 && vx < map.record.width; ++vx) {
      const std::size_t cell = static_cast<std::size_t>(vy) * map.record.width + static_cast<std::size_t>(vx);
      const auto& tile = g.episode.tiles16[map.planes[0][cell]];
      const std::uint16_t fg = map.planes[1][cell];
      if (!tile || map.planes[2][cell] != 0 || (fg != 0 && !g.episode.maskedTiles16[fg])) continue;
      const kit::Bytes background = vexilo::test::PicturePlanes(*tile, false);
      const kit::Bytes foreground = fg ? vexilo::test::PicturePlanes(*g.episode.maskedTiles16[fg], true) : kit::Bytes{};
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          int colour = test::EgaTilePixel(background, x, y);
          if (fg) colour = test::EgaOverlayPixel(colour, foreground, x, y);
          wrong += shot.At(vx * 16 + x, 8 + vy * 16 + y) != test::kEgaRgb[colour];
        }
      ++checked;
    }
  EXPECT_GT(checked, 150) << "most cells of the view are compared";
  EXPECT_EQ(wrong, 0);
}

TEST(ImportedGame, TheMaskedTabStartsWithTheForegroundTilesTheMapsUse) {
  kit::test::TempDir dir;
  // The maps' foreground uses the masked tiles from 18 on; their info planes hold the icons 1
  // to 12 and the game's codes 0x8000 and 0xF011: one icon row, and the Masked tab from 18.
  std::vector<std::uint16_t> info = {0xF011, 0x8000};
  for (std::uint16_t v = 1; v <= 12; ++v) info.push_back(v);
  test::ReleasedGame g;
  const std::string imported = Import(dir, test::IconGame(kBackgroundPlane | kForegroundPlane | kInfoPlane, 18, info), g);
  ASSERT_NE(imported.find("Icon rows: 1 (18 icons)."), std::string::npos) << imported;

  // A click on the status bar's masked tile opens the Masked tab.
  const auto run = Edit(dir, "click 60 188\nwait 300\nshot MASKED nopointer\npress ESC\nwait 300\n");
  ASSERT_EQ(run.status, 0) << run.output;
  // The tab's first row, from the top left under the title: masked tiles 18 to 35 over the
  // background colour (black in a new project); empty tile chunks are passed over.
  const RgbImage shot = DecodePng(kit::test::ReadBytes(dir / "OUT" / "MASKED.png"));
  int checked = 0, wrong = 0;
  for (int k = 0; k < 18; ++k) {
    const auto& tile = g.episode.maskedTiles16[static_cast<std::size_t>(18 + k)];
    if (!tile) continue;
    const kit::Bytes planes = vexilo::test::PicturePlanes(*tile, true);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) wrong += shot.At(k * 16 + x, 8 + y) != test::kEgaRgb[test::EgaOverlayPixel(0, planes, x, y)];
    ++checked;
  }
  EXPECT_GT(checked, 12);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace qor5
