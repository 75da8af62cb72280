// A released game's folder, made a project by qor5 --import-game, opens in the editor: the
// real program, headless, driven by an event script; the first map's tiles are read back from
// a screenshot and compared with the episode's own tile pictures.

#include <gtest/gtest.h>

#include <cstdlib>

#include "mapedit/platform/png.h"
#include "tests/graphics/archive/archive_fixture.h"
#include "tests/mapedit/core/game_fixture.h"
#include "tests/mapedit/ui/editor_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

TEST(ImportedGame, OpensInTheEditorWithItsFirstMapsTilesDrawn) {
  setenv("QOR5_XMS", "private", 1);
  unsetenv("QOR5_BACKEND");
  kit::test::TempDir dir;
  const test::ReleasedGame g = test::MakeReleasedGame(test::FolderOf(dir.path()), test::ReleasedGameSpec{});
  const auto imported = kit::test::RunProgram("qor5", {"--import-game", "VN4"}, dir.path());
  ASSERT_EQ(imported.status, 0) << imported.output;

  kit::test::WriteText(dir / "RUN.TXT",
                       "wait 500\ntext OPEN\nshot OPEN nopointer\n"
                       "press ALT+X\nwait 300\npress ENTER\nwait 500\n");
  const auto run =
      kit::test::RunProgram("qor5", {"--script", "RUN.TXT", "--shots", "OUT", "NOABOUT"}, dir.path(), "", 300);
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

}  // namespace
}  // namespace qor5
