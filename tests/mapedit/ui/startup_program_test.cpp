// The editor's start-up through the real program, driven by event scripts in generated
// project folders: a new project through every dialog, an existing project on its last map,
// the project search, the TILEINFO fitting message, every fatal start-up message, the help
// text, the hand-over of a launch, quitting and re-selecting. The screen is read back with
// the script's text command and screenshots; the saved files are read back field by field.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "mapedit/core/command_line.h"
#include "mapedit/platform/png.h"
#include "tests/mapedit/ui/editor_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using kit::test::RunProgram;
using kit::test::TempDir;
using test::DialogAt;

constexpr const char* kQuit = "press ALT+X\nwait 300\npress ENTER\nwait 500\n";

class EditorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QOR5_XMS", "private", 1);
    unsetenv("QOR5_BACKEND");
  }

  kit::test::RunResult Run(const std::string& script, std::vector<std::string> args = {}) {
    kit::test::WriteText(dir / "RUN.TXT", script);
    std::vector<std::string> all = {"--script", "RUN.TXT", "--shots", "OUT"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("qor5", all, dir.path(), "", 300);
  }

  // The rows of a text file the script wrote, trailing blanks dropped.
  std::vector<std::string> Rows(const std::string& name) {
    std::string text = kit::test::ReadText(dir / "OUT" / (name + ".txt"));
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      std::string row = text.substr(at, end - at);
      rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
      at = end + 1;
    }
    return rows;
  }
  // The whole screen text in one string, for finding words.
  std::string Screen(const std::string& name) { return kit::test::ReadText(dir / "OUT" / (name + ".txt")); }

  TempDir dir;
};

TEST_F(EditorProgram, ANewProjectGoesThroughEveryDialogToItsFirstMap) {
  test::TileArchive archive = test::WriteArchive(dir.path(), 40, 30);
  GfxInfo gfx = archive.gfx;
  gfx.tiles[0] = 12;  // 8x8 tiles are offered too; 32x32 tiles are not available
  gfx.firstTile[0] = 3;
  gfx.firstMaskedTile[0] = 15;
  test::WriteGfxInfo(dir.path(), gfx);
  std::string script = "wait 500\ntext SIZE\n"
                       // " 32x32 " is not available: the dialog stays.
                       "click " + DialogAt(28, 10, 3, 8) + "\nwait 300\ntext SIZE2\n"
                       "click " + DialogAt(28, 10, 3, 5) + "\nwait 300\ntext PLANES\n"
                       "press ENTER\nwait 300\ntext COUNTS\n"
                       "type 2\npress ENTER\ntype 1\npress ENTER\nwait 300\npress ENTER\nwait 300\ntext NAMES\n"
                       "click " + DialogAt(22, 17, 2, 3) + "\nwait 200\ntype SOLID\npress ENTER\ntype SLOPE\npress ENTER\n"
                       "click " + DialogAt(22, 17, 13, 3) + "\nwait 200\ntype MASK\npress ENTER\nwait 200\ntext NAMED\n"
                       "press ENTER\nwait 300\ntext SLOTS\n"
                       "click " + DialogAt(30, 19, 8, 5 + 3) + "\nwait 800\ntext DIMS\n"
                       "type First map\npress ENTER\ntype 30\npress ENTER\ntype 20\npress ENTER\nwait 200\npress ENTER\n"
                       "wait 500\ntext ICONS\ntype 40\npress ENTER\nwait 500\ntext ABOUT\npress ENTER\nwait 500\n"
                       "text MAP\nshot MAP\n" + std::string(kQuit);
  auto r = Run(script);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");

  // What each dialog showed.
  std::vector<std::string> size = Rows("SIZE");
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
  EXPECT_EQ(Rows("ABOUT")[10].substr(16, 9), "QOR5 v1.0");
  // The first map: the menu bar, the map, and the status bar with the fresh selection
  // (background tile 0, no foreground, no icon) and the planes of a new project.
  std::vector<std::string> map = Rows("MAP");
  EXPECT_EQ(map[0], "  ?   File  Edit  Modes  Misc");
  EXPECT_EQ(map[23], "??$0000   No  ?? No   F bfi X=");
  EXPECT_EQ(map[24], "??    0  Tile ??Icon 123456 Y=");

  // The files: QORINFO, MAPTHEAD, and the map itself.
  ProjectInfo info = test::ReadProjectInfo(dir.path());
  EXPECT_EQ(info.mapSlot, 3);
  EXPECT_EQ(info.videoMode, 1);
  EXPECT_EQ(info.tileSize, 2);
  EXPECT_EQ(info.planeSwitches, 0x27);
  EXPECT_EQ(info.scrollX, 0);
  EXPECT_EQ(info.scrollY, 0);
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
  for (int s = 0; s < kMapSlots; ++s) EXPECT_EQ(header.SlotUsed(s), s == 3) << s;
  EXPECT_TRUE(std::filesystem::exists(dir / "MAPHEAD.VN4"));
  auto dump = RunProgram("qor5", {"--dump-map", "VN4", "3"}, dir.path());
  EXPECT_EQ(dump.status, 0) << dump.output;
  std::string zeros;
  for (int x = 0; x < 30; ++x) zeros += x ? " 0000" : "0000";
  std::string expected = "name: First map\nwidth: 30\nheight: 20\nplanes: 7\n";
  for (const char* plane : {"background", "foreground", "info"}) {
    expected += std::string(plane) + ":\n";
    for (int y = 0; y < 20; ++y) expected += zeros + "\n";
  }
  EXPECT_EQ(dump.output, expected);
}

}  // namespace
}  // namespace qor5
