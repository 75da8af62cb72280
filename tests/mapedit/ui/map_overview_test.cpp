// "View Map & Goto" and "ReView Map & Goto" in-process on the headless rig: the picture on the
// EGA screen compared pixel for pixel with every f-th pixel of the map as its tiles draw it,
// the scroll position a click gives, the stored picture shown again, and every refusal.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "mapedit/ui/map_overview.h"
#include "mapedit/ui/startup.h"
#include "tests/mapedit/ui/launch_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

using kit::test::TempDir;

constexpr int kTiles = 40, kMasked = 30;

// The values of a map's background (plane 0) and foreground (plane 1) at a cell.
using CellValue = std::function<std::uint16_t(int plane, int x, int y)>;
std::uint16_t Generated(int plane, int x, int y) { return test::MapValue(0, plane, x, y, kTiles, kMasked); }
// Runs of 64 cells of one tile and no foreground, which a map file records in a few words.
std::uint16_t Runs(int plane, int x, int) { return plane == 0 ? static_cast<std::uint16_t>((x / 64) % kTiles) : 0; }

// A project VN4 with one map of `width` x `height` cells of 16 x 16 tiles, on the rig.
struct OverviewProject {
  OverviewProject(std::uint16_t width, std::uint16_t height, CellValue cellValue = Generated)
      : w(width), h(height), value(std::move(cellValue)) {
    archive = test::WriteArchive(dir.path(), kTiles, kMasked);
    // The project's files with a small map in slot 5; the map looked at is slot 0, the first.
    test::WriteMapFiles(dir.path(), {{5, "Spare", 2, 2}}, kTiles, kMasked, kTiles);
    MapProject::Options options;
    options.folder = test::FolderOf(dir.path());
    MapProject project("VN4", options);
    project.Open(false);
    project.CreateMap(0, "Overview", width, height);
    for (int plane = 0; plane < 2; ++plane)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          project.map.planes[static_cast<std::size_t>(plane)][static_cast<std::size_t>(y) * width +
                                                              static_cast<std::size_t>(x)] = value(plane, x, y);
    project.mapModified = true;
    project.SaveMap();
    project.SaveGameHeader();
    r = std::make_unique<test::EditorOnRig>(dir.path());
    StartEditor(r->editor);
  }
  Editor& editor() { return r->editor; }
  MapEditor& edit() { return r->editor.edit(); }

  // The screen `milliseconds` from now, as shown (without the pointer).
  std::shared_ptr<Frame> Picture(std::uint64_t milliseconds) {
    auto frame = std::make_shared<Frame>();
    r->rig.backend.At(r->rig.backend.Now() / 1000 + milliseconds,
                      [this, frame] { r->rig.machine.Render(*frame, false); });
    return frame;
  }
  // The colour map pixel (x, y) has: its background tile with the masked foreground over it.
  int MapPixel(std::uint64_t x, std::uint64_t y) const {
    const int cx = static_cast<int>(x / 16), cy = static_cast<int>(y / 16), px = static_cast<int>(x % 16),
              py = static_cast<int>(y % 16);
    int c = test::EgaTilePixel(*archive.tiles[value(0, cx, cy)], px, py);
    const int fg = value(1, cx, cy);
    if (fg) c = test::EgaOverlayPixel(c, *archive.masked[static_cast<std::size_t>(fg)], px, py);
    return c;
  }
  // Pixels of the 320 x 200 screen that differ from the overview of the whole map with factor
  // f: every f-th map pixel for the `pictureWidth` x `pictureHeight` picture, colour 0 beyond.
  int WrongPixels(const Frame& frame, std::uint64_t f, int pictureWidth, int pictureHeight) const {
    if (frame.width != 320 || frame.height != 200) return -1;
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const int expected = x < pictureWidth && y < pictureHeight ? MapPixel(x * f, y * f) : 0;
        wrong += frame.Rgb(x, y) != test::kEgaRgb[expected];
      }
    return wrong;
  }

  TempDir dir;
  std::uint16_t w, h;
  CellValue value;
  test::TileArchive archive;
  std::unique_ptr<test::EditorOnRig> r;
};

TEST(MapOverview, A64By64MapIsShrunkBySixAndAClickScrollsTheViewThere) {
  OverviewProject p(64, 64);
  auto shown = p.Picture(1500);
  p.r->ClickAt(2000, 100, 50);
  StoredOverview store;
  MapOverview(p.editor(), false, store);
  // 1024 / 6: 171 x 171 pixels; the line buffers of 22 bytes put 0 in the 5 pixels after.
  EXPECT_EQ(p.WrongPixels(*shown, 6, 171, 171), 0);
  // Pixel (100, 50): column 100 x 6 / 16 = 37, row 50 x 6 / 16 = 18, centred in the 20 x 11
  // view: 27, 13.
  EXPECT_EQ(p.edit().view.scrollX, 27);
  EXPECT_EQ(p.edit().view.scrollY, 13);
  // Back in the editor's mode with the view drawn there.
  EXPECT_EQ(p.editor().ui.screen.videoMode(), video_mode::kEga);
  EXPECT_EQ(p.r->rig.Row(0), "  ?   File  Edit  Modes  Misc");
  EXPECT_EQ(test::WrongViewPixels(p.r->rig.Shot(), p.archive, 0, 27, 13, 20, 11, p.editor().project().map.planes[2], 64), 0);
}

TEST(MapOverview, ClicksAreCentredAndKeptInsideTheMap) {
  struct Case {
    int x, y;            // the click, screen pixels
    int column, row;     // the scroll position after it; -1: unchanged
  } cases[] = {
      {100, 50, 27, 13},   // 100 x 6 / 16 = 37 - 10; 50 x 6 / 16 = 18 - 5
      {170, 10, 44, 0},    // 63 - 10 is past the map's right edge: 64 - 20; 3 - 5 below 0
      {4, 170, 0, 53},     // 63 - 5 past the bottom: 64 - 11
      {200, 50, -1, -1},   // right of the picture (8 x 22 = 176 pixels)
      {100, 180, -1, -1},  // below the picture (1024 / 6 lines)
  };
  OverviewProject p(64, 64);
  StoredOverview store;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    p.edit().view.scrollX = 3;
    p.edit().view.scrollY = 2;
    p.r->ClickAt(1500, c.x, c.y);
    MapOverview(p.editor(), false, store);
    EXPECT_EQ(p.edit().view.scrollX, c.column < 0 ? 3 : c.column);
    EXPECT_EQ(p.edit().view.scrollY, c.row < 0 ? 2 : c.row);
  }
}

TEST(MapOverview, A200By20MapFillsTheWidthWithFactorTenAndAKeyEndsIt) {
  OverviewProject p(200, 20);
  p.edit().view.scrollX = 50;
  auto shown = p.Picture(1500);
  p.r->Answer(2000, scan::kSpace);
  StoredOverview store;
  MapOverview(p.editor(), false, store);
  EXPECT_EQ(p.WrongPixels(*shown, 10, 320, 32), 0);
  EXPECT_EQ(p.edit().view.scrollX, 50) << "a key ends the overview without scrolling";
  EXPECT_EQ(p.r->rig.Row(0), "  ?   File  Edit  Modes  Misc");
}

TEST(MapOverview, ReViewShowsTheStoredPictureAgainAndEscapeStoresNothing) {
  OverviewProject p(64, 64);
  StoredOverview store;
  {
    auto refused = p.r->Answer(500, scan::kEnter);
    MapOverview(p.editor(), true, store);
    EXPECT_NE(refused->find("You haven't previously"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("VIEWed a map!"), std::string::npos) << *refused;
  }
  {
    // Escape while drawing (4096 cells take 410 ms of the clock): nothing is stored.
    auto escaped = p.r->Answer(200, scan::kEsc);
    MapOverview(p.editor(), false, store);
    EXPECT_FALSE(store.stored);
    EXPECT_EQ(p.r->rig.Row(0), "  ?   File  Edit  Modes  Misc");
  }
  auto drawn = p.Picture(1500);
  p.r->Answer(2000, scan::kSpace);
  MapOverview(p.editor(), false, store);
  ASSERT_TRUE(store.stored);
  EXPECT_EQ(store.geometry.factor, 6u);
  EXPECT_EQ(store.geometry.lineBytes, 22u);
  // A video mode switch clears display memory; ReView still has the picture, shown at once.
  p.editor().SetVideoMode(video_mode::kEga640);
  p.editor().SetVideoMode(video_mode::kEga);
  auto again = p.Picture(200);
  p.r->ClickAt(500, 100, 50);
  MapOverview(p.editor(), true, store);
  EXPECT_EQ(again->index, drawn->index);
  EXPECT_EQ(p.WrongPixels(*again, 6, 171, 171), 0);
  EXPECT_EQ(p.edit().view.scrollX, 27);
  EXPECT_EQ(p.edit().view.scrollY, 13);
}

TEST(MapOverview, TheCopiedAreaIsShownWhenAskedButGoesNowhereAndStoresNothing) {
  OverviewProject p(64, 64);
  p.edit().copy.CopyFromMap(p.editor().project().map, CellRect{10, 20, 40, 30}, kBackgroundPlane | kForegroundPlane);
  StoredOverview store;
  // " No " of the question box (28 x 5 cells): column 19, row 3 of its text area.
  auto asked = p.r->Capture(400);
  p.r->Click(500, test::DialogLeft(28) + 19 + 1, test::DialogTop(5) + 3);
  auto shown = p.Picture(2500);
  p.r->ClickAt(3000, 100, 50);
  p.edit().view.scrollX = 4;
  MapOverview(p.editor(), false, store);
  EXPECT_NE(asked->find("\"Yes\" to display full map,"), std::string::npos) << *asked;
  EXPECT_NE(asked->find("\"No\" to display COPY buffer."), std::string::npos) << *asked;
  EXPECT_FALSE(store.stored);
  EXPECT_EQ(p.edit().view.scrollX, 4);
  // 40 x 30 cells: 640 / 2 + 0.5 = 2; 320 x 240, too high, so f = 480 / 200 + 0.5 = 2, and
  // 240 > 200 gives 3: 214 x 160 pixels of the area from cell 10, 20.
  int wrong = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 214; ++x) wrong += shown->Rgb(x, y) != test::kEgaRgb[p.MapPixel(160 + 3 * x, 320 + 3 * y)];
  EXPECT_EQ(wrong, 0);
}

TEST(MapOverview, TheRefusalsLeaveTheEditorInItsMode) {
  {
    OverviewProject p(64, 64);
    for (int mode : {video_mode::kCga, video_mode::kVga}) {
      p.editor().SetVideoMode(mode);
      auto refused = p.r->Answer(500, scan::kEnter);
      StoredOverview store;
      MapOverview(p.editor(), false, store);
      EXPECT_NE(refused->find("This function is currently"), std::string::npos) << *refused;
      EXPECT_NE(refused->find("only usable in EGA mode!"), std::string::npos) << *refused;
      EXPECT_EQ(p.editor().ui.screen.videoMode(), mode);
      EXPECT_EQ(p.editor().videoMode, mode);
    }
  }
  {
    // Narrower and lower than the 20 x 11 view.
    OverviewProject p(15, 10);
    auto refused = p.r->Answer(500, scan::kEnter);
    StoredOverview store;
    MapOverview(p.editor(), false, store);
    EXPECT_NE(refused->find("The area fits within the"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("screen! Forget it!"), std::string::npos) << *refused;
    EXPECT_NE(refused->find(" Wah! "), std::string::npos) << *refused;
  }
  {
    // Exactly as wide as the view: drawn, with f = 320 / 320 + 0.5 = 1 (80 + 0.5 < 200).
    OverviewProject p(20, 5);
    auto shown = p.Picture(800);
    p.r->Answer(1000, scan::kSpace);
    StoredOverview store;
    MapOverview(p.editor(), false, store);
    EXPECT_EQ(p.WrongPixels(*shown, 1, 320, 80), 0);
  }
}

TEST(MapOverview, AMapOf32768By1CellsIsDrawnAndClickedInWideArithmetic) {
  OverviewProject p(32768, 1, Runs);
  auto shown = p.Picture(1500);
  p.r->ClickAt(2000, 100, 0);
  StoredOverview store;
  MapOverview(p.editor(), false, store);
  // 16 x 32768 / 320 + 0.5 = 1638.9: f = 1638, as 524288 / 1638 rounds down to 320. The line
  // buffer of 2 x 32768 / 1638 + 1 = 41 bytes is cut to the screen's 40: one line of 320
  // pixels, none spilling into the next line.
  EXPECT_EQ(p.WrongPixels(*shown, 1638, 320, 1), 0);
  // Pixel 100 of the line: map column 100 x 1638 / 16 = 10237, less 10.
  EXPECT_EQ(p.edit().view.scrollX, 10227);
  EXPECT_EQ(p.edit().view.scrollY, 0);
}

TEST(MapOverview, TheHotKeysOfTheProgramViewAndReViewAndTheScrollPositionIsSaved) {
  TempDir dir;
  test::WriteArchive(dir.path(), kTiles, kMasked);
  test::WriteMapFiles(dir.path(), {{0, "Big", 64, 64}}, kTiles, kMasked, kTiles);
  setenv("QOR5_XMS", "private", 1);
  kit::test::WriteText(dir / "RUN.TXT",
                       "wait 800\npress ALT+V\nwait 1500\ntext VIEW\nclick 100 50\nwait 500\ntext BACK\n"
                       "press BKSP\nwait 500\ntext REVIEW\npress SPACE\nwait 500\n"
                       "press ALT+X\nwait 300\npress ENTER\nwait 500\n");
  auto r = kit::test::RunProgram("qor5", {"--script", "RUN.TXT", "--shots", "OUT", "NOABOUT"}, dir.path(), "", 300);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Thanks for using QOR5!\n");
  const std::string view = kit::test::ReadText(dir / "OUT" / "VIEW.txt");
  EXPECT_EQ(view.find("File  Edit"), std::string::npos) << "the overview has the screen to itself:\n" << view;
  EXPECT_EQ(kit::test::ReadText(dir / "OUT" / "REVIEW.txt"), view) << "ReView shows the same picture";
  EXPECT_EQ(test::ScreenTextRows(kit::test::ReadText(dir / "OUT" / "BACK.txt"))[0], "  ?   File  Edit  Modes  Misc");
  const ProjectInfo info = test::ReadProjectInfo(dir.path());
  EXPECT_EQ(info.scrollX, 27);
  EXPECT_EQ(info.scrollY, 13);
}

}  // namespace
}  // namespace qor5
