// qor5 --render-map through the real program on generated projects: every part of the picture
// is what the editor itself shows of the same cells with the same planes (its view scrolled
// over the whole map by an event script), for each tile size and choice of planes and for an
// imported released game; the form for every map on a project with gaps between its slots,
// and a run of it killed at each step; and the refusals, which write nothing. The pictures are
// read back with libpng and, once, with netpbm's pngtopnm.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mapedit/core/maprender.h"
#include "mapedit/core/mapview.h"
#include "mapedit/platform/display.h"
#include "mapedit/platform/png.h"
#include "shared/folder_lock.h"
#include "tests/mapedit/core/game_fixture.h"
#include "tests/mapedit/core/picture_readers.h"
#include "tests/mapedit/core/run_external.h"
#include "tests/mapedit/ui/project_fixture.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using kit::test::RunProgram;
using kit::test::RunResult;

constexpr int kTiles = 40, kMasked = 30;

// Background tile 3 and masked tile 5 have empty chunks; the info plane holds icons (values
// up to 17, within the icon limit of every tile size with 2 icon rows only for 8x8 and 16x16)
// and values far past it, whose numbers are printed.
std::uint16_t CellValue(int, int plane, int x, int y) {
  switch (plane) {
    case 0: return static_cast<std::uint16_t>((x * 7 + y * 3) % kTiles);
    case 1: return static_cast<std::uint16_t>((x + 2 * y) % 5 == 0 ? 1 + (x * 3 + y) % (kMasked - 1) : 0);
    default: {
      const int r = (x * 5 + y * 11) % 13;
      return static_cast<std::uint16_t>(r == 0 ? 0x12A0 + x : r == 1 ? 1 + x % 17 : 0);
    }
  }
}

test::ProjectSpec Spec(int tileSize, std::vector<test::ExistingMap> maps) {
  test::ProjectSpec spec;
  spec.tileSize = tileSize;
  spec.tiles = kTiles;
  spec.masked = kMasked;
  spec.iconRows = 2;
  spec.emptyTiles = {3, kTiles + 5};
  spec.maps = std::move(maps);
  spec.value = CellValue;
  return spec;
}

// The scroll positions Ctrl and an arrow key step the view through: a view at a time, the last
// one at the map's edge.
std::vector<int> ViewSteps(int mapCells, int viewCells) {
  std::vector<int> at = {0};
  while (at.back() + viewCells < mapCells) at.push_back(std::min(at.back() + viewCells, mapCells - viewCells));
  return at;
}

const char* kPlaneNames[] = {"BFI", "BF", "B"};

class RenderProgram : public test::ProgramTest {
 protected:
  RunResult Render(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--render-map"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("qor5", all, dir.path());
  }
  RgbImage Picture(const fs::path& file) { return DecodePng(kit::test::ReadBytes(file)); }

  // Runs the editor on the project's first map with the planes of `planeChoices` (indices
  // into kPlaneNames, in that order: the keys 6 and 5 hide the info and foreground planes),
  // scrolls its view over the whole map for each, and compares every view with the same part
  // of `qor5 --render-map` with those planes: the pixels that differ, 0 when they agree.
  int WrongViewPixels(int tileSize, int mapWidth, int mapHeight, int planeChoices) {
    const ViewGeometry view = ComputeViewGeometry(1, tileSize, true);
    const int p = view.cellPixels;
    const std::vector<int> xs = ViewSteps(mapWidth, view.columns), ys = ViewSteps(mapHeight, view.rows);
    std::string script = "wait 1500\n";
    for (int c = 0; c < planeChoices; ++c) {
      if (c == 1) script += "press 6\nwait 300\n";
      if (c == 2) script += "press 5\nwait 300\n";
      for (std::size_t j = 0; j < ys.size(); ++j) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
          script += "shot V" + std::to_string(c) + "_" + std::to_string(j) + "_" + std::to_string(i) + " nopointer\nwait 100\n";
          if (i + 1 < xs.size()) script += "press CTRL+RIGHT\nwait 300\n";
        }
        script += "press CTRL+ALT+LEFT\nwait 300\n";
        if (j + 1 < ys.size()) script += "press CTRL+DOWN\nwait 300\n";
      }
      script += "press CTRL+ALT+UP\nwait 300\n";
    }
    script += "press ALT+X\nwait 300\npress ENTER\nwait 500\n";
    const RunResult editor = Run(script, {"NOABOUT"});
    EXPECT_EQ(editor.status, 0) << editor.output;

    int wrong = 0;
    for (int c = 0; c < planeChoices; ++c) {
      const RunResult r = Render({"VN4", "0", "R.PNG", "--planes", kPlaneNames[c]});
      EXPECT_EQ(r.status, 0) << r.output;
      const RgbImage picture = Picture(dir / "R.PNG");
      EXPECT_EQ(picture.width, mapWidth * p);
      EXPECT_EQ(picture.height, mapHeight * p);
      if (picture.width != mapWidth * p || picture.height != mapHeight * p) return -1;
      for (std::size_t j = 0; j < ys.size(); ++j)
        for (std::size_t i = 0; i < xs.size(); ++i) {
          const RgbImage shot = Shot("V" + std::to_string(c) + "_" + std::to_string(j) + "_" + std::to_string(i));
          for (int y = 0; y < view.rows * p; ++y)
            for (int x = 0; x < view.columns * p; ++x)
              wrong += shot.At(x, kMenuBarPixels + y) != picture.At(xs[i] * p + x, ys[j] * p + y);
        }
    }
    return wrong;
  }
};

TEST_F(RenderProgram, EveryPartOfThePictureIsWhatTheEditorShowsOfTheSameCells) {
  struct Case {
    int tileSize, width, height;
  } cases[] = {{2, 45, 25}, {1, 90, 50}, {3, 23, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE("tile size " + std::to_string(c.tileSize));
    ClearFolder();
    test::WriteProject(dir.path(), Spec(c.tileSize, {{0, "Views", static_cast<std::uint16_t>(c.width),
                                                      static_cast<std::uint16_t>(c.height)}}));
    EXPECT_EQ(WrongViewPixels(c.tileSize, c.width, c.height, 3), 0);
    // The planes make a difference: the info numbers and icons, the masked tiles.
    std::map<std::string, std::vector<std::uint32_t>> pictures;
    for (const char* planes : kPlaneNames) {
      ASSERT_EQ(Render({"VN4", "0", "R.PNG", "--planes", planes}).status, 0);
      pictures[planes] = Picture(dir / "R.PNG").pixels;
    }
    EXPECT_NE(pictures["B"], pictures["BF"]);
    EXPECT_NE(pictures["BF"], pictures["BFI"]);
    // BF is the default.
    ASSERT_EQ(Render({"VN4", "0", "D.PNG"}).status, 0);
    EXPECT_EQ(Picture(dir / "D.PNG").pixels, pictures["BF"]);
  }
}

TEST_F(RenderProgram, AReleasedGamesImportedMapsAreDrawnAsTheEditorShowsThem) {
  test::ReleasedGameSpec spec;
  spec.maps = {{0, 40, 30}, {3, 64, 20}, {7, 17, 9}};
  test::MakeReleasedGame(test::FolderOf(dir.path()), spec);
  const RunResult imported = RunProgram("qor5", {"--import-game", "VN4"}, dir.path());
  ASSERT_EQ(imported.status, 0) << imported.output;
  EXPECT_EQ(WrongViewPixels(2, 40, 30, 1), 0);
  const RunResult all = Render({"VN4", "all", "PICS", "--planes", "BFI"});
  ASSERT_EQ(all.status, 0) << all.output;
  for (const auto& [file, width, height] :
       {std::tuple{"00-Level_0.png", 640, 480}, {"03-Level_3.png", 1024, 320}, {"07-Level_7.png", 272, 144}}) {
    const RgbImage picture = Picture(dir / "PICS" / file);
    EXPECT_EQ(picture.width, width) << file;
    EXPECT_EQ(picture.height, height) << file;
  }
}

TEST_F(RenderProgram, AllDrawsEveryMapOfAProjectWithGapsAndListsThemInItsIndex) {
  test::WriteProject(dir.path(), Spec(2, {{0, "Green Hills", 12, 7}, {3, "Cave: Lv/2*", 9, 10}, {17, "", 5, 4},
                                           {99, "--Top--", 6, 6}}));
  const RunResult r = Render({"VN4", "all", "maps/pictures", "--planes", "bfi"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "maps/pictures/00-Green_Hills.png: map 0 \"Green Hills\", 12 x 7 cells, 192 x 112 pixels\n"
            "maps/pictures/03-Cave_Lv_2.png: map 3 \"Cave: Lv/2*\", 9 x 10 cells, 144 x 160 pixels\n"
            "maps/pictures/17.png: map 17 \"\", 5 x 4 cells, 80 x 64 pixels\n"
            "maps/pictures/99---Top--.png: map 99 \"--Top--\", 6 x 6 cells, 96 x 96 pixels\n"
            "maps/pictures/index.txt: 4 maps\n");
  const fs::path folder = dir / "maps" / "pictures";
  EXPECT_EQ(kit::test::ReadText(folder / "index.txt"),
            "slot\tname\tcells\tpixels\tfile\n"
            "0\tGreen Hills\t12x7\t192x112\t00-Green_Hills.png\n"
            "3\tCave: Lv/2*\t9x10\t144x160\t03-Cave_Lv_2.png\n"
            "17\t\t5x4\t80x64\t17.png\n"
            "99\t--Top--\t6x6\t96x96\t99---Top--.png\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"00-Green_Hills.png", "03-Cave_Lv_2.png", "17.png", "99---Top--.png", "index.txt"}));

  // Each picture is the one the map's own render gives: an 8-bit PNG with the 16 EGA colours.
  for (const auto& [slot, file] : std::map<int, std::string>{{0, "00-Green_Hills.png"}, {3, "03-Cave_Lv_2.png"},
                                                             {17, "17.png"}, {99, "99---Top--.png"}}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Render({"VN4", std::to_string(slot), "one.png", "--planes", "BFI"}).status, 0);
    const kit::Bytes bytes = kit::test::ReadBytes(folder / file);
    EXPECT_EQ(bytes, kit::test::ReadBytes(dir / "one.png"));
    const PngLayout layout = ReadPngLayout(bytes);
    EXPECT_EQ(layout.bitDepth, 8);
    EXPECT_EQ(layout.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(layout.palette, std::vector<std::uint32_t>(kEgaColours.begin(), kEgaColours.end()));
  }

  // A reader that is not ours sees the same colours.
  ASSERT_TRUE(test::OnPath("pngtopnm")) << "netpbm's pngtopnm is missing: ./kit installs the Debian package netpbm";
  test::External run;
  run.argv = {"pngtopnm", (folder / "03-Cave_Lv_2.png").string()};
  run.output = dir / "cave.ppm";
  run.errors = dir / "pngtopnm.log";
  ASSERT_EQ(test::RunExternal(run), 0) << kit::test::ReadText(dir / "pngtopnm.log");
  const test::Ppm ppm = test::ParsePpm(kit::test::ReadBytes(dir / "cave.ppm"));
  const RgbImage ours = Picture(folder / "03-Cave_Lv_2.png");
  ASSERT_EQ(ppm.width, 144u);
  ASSERT_EQ(ppm.height, 160u);
  ASSERT_EQ(ppm.maxValue, 255u);
  int wrong = 0;
  for (std::size_t i = 0; i < ours.pixels.size(); ++i)
    wrong += (std::uint32_t{ppm.rgb[3 * i]} << 16 | std::uint32_t{ppm.rgb[3 * i + 1]} << 8 | ppm.rgb[3 * i + 2]) !=
             ours.pixels[i];
  EXPECT_EQ(wrong, 0);
}

// A run of the form for every map killed at any step of its commit leaves the folder's
// pictures and index all old or all new once the next run has recovered it.
TEST_F(RenderProgram, AKilledRunOfAllLeavesEveryPictureOldOrNew) {
  test::WriteProject(dir.path(), Spec(2, {{0, "One", 6, 5}, {4, "Four", 7, 3}}));
  ASSERT_EQ(Render({"VN4", "all", "PICS", "--planes", "B"}).status, 0);
  const auto before = kit::test::FilesBelow(dir.path());
  const std::vector<std::string> args = {"--render-map", "VN4", "all", "PICS", "--planes", "BFI"};
  const std::vector<std::string> steps = kit::test::JournalSteps("qor5", args, dir.path());
  const auto after = kit::test::FilesBelow(dir.path());
  ASSERT_NE(before, after);
  ASSERT_GE(steps.size(), 5u);
  for (std::size_t step = 1; step <= steps.size(); ++step) {
    kit::test::PutFilesBelow(dir.path(), before);
    EXPECT_EQ(kit::test::RunKilledAtStep("qor5", args, dir.path(), static_cast<int>(step)).status, 128 + 9);
    { kit::FolderClaim next({test::FolderOf(dir.path()) + "PICS"}, "TEST"); }
    const auto now = kit::test::FilesBelow(dir.path());
    EXPECT_TRUE(now == before || now == after) << "killed before step " << step << ", " << steps[step - 1];
  }
}

TEST_F(RenderProgram, RefusalsSayWhyEndWithStatusOneAndWriteNothing) {
  auto project = [&](bool wide) {
    ClearFolder();
    test::ProjectSpec spec = Spec(2, {{0, "Small", 4, 3}});
    if (wide) spec.maps.push_back({5, "Wide", 4096, 8});
    // The wide map is one tile all over, which its file records in a few words.
    spec.value = [](int slot, int plane, int x, int y) -> std::uint16_t {
      return slot == 5 ? plane == 0 : CellValue(slot, plane, x, y);
    };
    test::WriteProject(dir.path(), spec);
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void()> prepare;  // after the project is written
    int status;
    std::string message;
    bool wide = false;  // the project has the wide map
  } cases[] = {
      {"an empty slot", {"VN4", "2", "x.png"}, {}, 1, "qor5: map slot 2 of the project VN4 is empty"},
      {"a slot out of range", {"VN4", "100", "x.png"}, {}, 1, "qor5: '100' is not a map slot (0 to 99, or all)"},
      {"no slot", {"VN4", "one", "x.png"}, {}, 1, "qor5: 'one' is not a map slot (0 to 99, or all)"},
      {"planes that are no choice", {"VN4", "0", "x.png", "--planes", "BI"}, {}, 1,
       "qor5: 'BI' is not a choice of planes (B, BF or BFI)"},
      {"a bad extension", {"V/4", "0", "x.png"}, {}, 1, "qor5: 'V/4' is not a project extension"},
      {"arguments missing", {"VN4", "0"}, {}, 2, "usage: qor5"},
      {"a picture too wide", {"VN4", "5", "x.png"}, {}, 1,
       "qor5: map 5 \"Wide\" would be a picture of 65536 x 128 pixels; a side of 65535 pixels is the most", true},
      {"too wide among all", {"VN4", "all", "PICS"}, {}, 1, "qor5: map 5 \"Wide\" would be a picture", true},
      {"too wide among all, in folders made for it", {"VN4", "all", "NEW/PICS"}, {}, 1,
       "qor5: map 5 \"Wide\" would be a picture", true},
      {"no project", {"VN4", "0", "x.png"}, [&] { fs::remove(dir / "MAPTHEAD.VN4"); }, 1,
       "qor5: there is no project VN4 here: MAPTHEAD.VN4 is missing"},
      {"no graphics", {"VN4", "0", "x.png"}, [&] { fs::remove(dir / "EGAGRAPH.VN4"); }, 1,
       "qor5: the project VN4 has no EGA graphics to draw its maps with: EGAGRAPH.VN4 is missing"},
      {"an unwritable file", {"VN4", "0", "ro.png"},
       [&] {
         kit::test::WriteText(dir / "ro.png", "mine");
         ::chmod((dir / "ro.png").c_str(), 0444);
       },
       1, "qor5: ro.png: cannot write: permission denied"},
      {"a folder missing", {"VN4", "0", "no/such/x.png"}, {}, 1, "qor5: no/such/x.png"},
      {"a folder as the file", {"VN4", "0", "sub"}, [&] { fs::create_directory(dir / "sub"); }, 1,
       "qor5: sub: it is a folder"},
      {"a link out of its folder", {"VN4", "0", "out.png"},
       [&] {
         kit::test::WriteText(dir.path().parent_path() / (dir.path().filename().string() + "-outside"), "theirs");
         fs::create_symlink(dir.path().parent_path() / (dir.path().filename().string() + "-outside"), dir / "out.png");
       },
       1, "which lies outside its folder; it is refused"},
      {"a file as the folder of all", {"VN4", "all", "PICS"}, [&] { kit::test::WriteText(dir / "PICS", "a file"); }, 1,
       "qor5: PICS: it is a file, not a folder"},
      // The project's own files, whatever the case or the way to the folder: the picture would
      // replace the maps it is drawn from.
      {"the project's maps as the file", {"VN4", "0", "MAPTEMP.VN4"}, {}, 1,
       "qor5: MAPTEMP.VN4: it is a file of the project VN4"},
      {"another file of the project, in another case", {"VN4", "0", "../" + dir.path().filename().string() + "/egagraph.vn4"},
       {}, 1, "egagraph.vn4: it is a file of the project VN4"},
      {"a file of the project, new", {"VN4", "0", "PICTURE.VN4"}, {}, 1, "qor5: PICTURE.VN4: it is a file of the project VN4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project(c.wide);
    if (c.prepare) c.prepare();
    const auto before = kit::test::FilesBelow(dir.path());
    const RunResult r = Render(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    // Once the arguments are read, a failure says that nothing was written.
    if (c.status == 1 && c.message.find("qor5: '") != 0) {
      EXPECT_NE(r.output.find("qor5: nothing was written"), std::string::npos) << r.output;
    }
    EXPECT_EQ(kit::test::FilesBelow(dir.path()), before);
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    EXPECT_FALSE(c.args[1] == "all" && fs::is_directory(dir / "PICS"));
    EXPECT_FALSE(fs::exists(dir / "NEW"));
  }
  fs::remove(dir.path().parent_path() / (dir.path().filename().string() + "-outside"));
}

// The game's executable and the released files RELEASE\ keeps for --restore-game are the
// game's own: no picture replaces them, whatever the case of the name, and the restore still
// finds every copy it kept. A project's launch name is its game's program too.
TEST_F(RenderProgram, NoPictureReplacesTheGamesExecutableOrTheReleasedFilesKeptOfIt) {
  test::ReleasedGameSpec spec;
  spec.maps = {{0, 12, 8}};
  test::MakeReleasedGame(test::FolderOf(dir.path()), spec);
  const RunResult imported = RunProgram("qor5", {"--import-game", "VN4"}, dir.path());
  ASSERT_EQ(imported.status, 0) << imported.output;
  const std::string ownFile = "it is a file of the project VN4, which the picture would replace";
  const std::string kept = "it lies in RELEASE\\, which keeps the released game's own files for qor5 --restore-game VN4";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"VN4", "0", "VORN4E.EXE"}, "qor5: VORN4E.EXE: " + ownFile},
      {{"VN4", "0", "vorn4e.exe"}, "qor5: vorn4e.exe: " + ownFile},
      {{"VN4", "0", "RELEASE/GAMEMAPS.VN4"}, "qor5: RELEASE/GAMEMAPS.VN4: " + kept},
      {{"VN4", "0", "release/Vorn4e.exe"}, "qor5: release/Vorn4e.exe: " + kept},
      {{"VN4", "0", "RELEASE/KEPT.VN4"}, "qor5: RELEASE/KEPT.VN4: " + kept},
      {{"VN4", "0", "RELEASE/LEVEL.png"}, "qor5: RELEASE/LEVEL.png: " + kept},
      {{"VN4", "all", "RELEASE"}, "qor5: RELEASE/00-Level_0.png: " + kept},
  };
  const auto before = kit::test::FilesBelow(dir.path());
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args[2]);
    const RunResult r = Render(args);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("qor5: nothing was written"), std::string::npos) << r.output;
    EXPECT_TRUE(kit::test::FilesBelow(dir.path()) == before);
  }
  const RunResult restored = RunProgram("qor5", {"--restore-game", "VN4"}, dir.path());
  EXPECT_EQ(restored.status, 0) << restored.output;
  EXPECT_NE(restored.output.find("Every kept file of VN4 is the game's own already."), std::string::npos)
      << restored.output;

  // The launch name of a project's settings, in another case.
  ClearFolder();
  test::ProjectSpec game = Spec(2, {{0, "Small", 4, 3}});
  game.info = ProjectInfo::New();
  game.info->SetLaunchName("MOXY.EXE");
  test::WriteProject(dir.path(), game);
  kit::test::WriteText(dir / "MOXY.EXE", "the game");
  const auto project = kit::test::FilesBelow(dir.path());
  const RunResult r = Render({"VN4", "0", "moxy.exe"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("qor5: moxy.exe: " + ownFile), std::string::npos) << r.output;
  EXPECT_TRUE(kit::test::FilesBelow(dir.path()) == project);
}

}  // namespace
}  // namespace qor5
