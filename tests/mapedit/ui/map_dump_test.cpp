// "Graphic Map Dump" in-process on the headless rig: the dialogs answered by keys and clicks at
// set moments of the virtual clock, the files read back by netpbm's ilbmtoppm (ILBM) and by
// the tests' own Apple Preferred reader, and every pixel compared with what the copied cells
// show, worked out from the tiles' own bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mapedit/core/picturedump.h"
#include "mapedit/platform/display.h"
#include "mapedit/platform/png.h"
#include "mapedit/ui/map_dump.h"
#include "mapedit/ui/startup.h"
#include "tests/mapedit/core/picture_readers.h"
#include "tests/mapedit/core/run_external.h"
#include "tests/mapedit/ui/launch_fixture.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using kit::test::TempDir;

constexpr int kTiles = 40;

// Pixel (x, y) of an EGA tile of P x P pixels: four planes of P rows of P/8 bytes.
int TilePixel(const kit::Bytes& tile, int p, int x, int y) {
  const std::size_t plane = static_cast<std::size_t>(p * p / 8), at = static_cast<std::size_t>(y * (p / 8) + x / 8);
  int colour = 0;
  for (int b = 0; b < 4; ++b)
    if (tile[static_cast<std::size_t>(b) * plane + at] & (0x80 >> (x % 8))) colour |= 1 << b;
  return colour;
}
// A masked EGA tile (mask plane first, a set bit keeping what is under it) over colour `under`.
int OverlayPixel(int under, const kit::Bytes& masked, int p, int x, int y) {
  const std::size_t plane = static_cast<std::size_t>(p * p / 8), at = static_cast<std::size_t>(y * (p / 8) + x / 8);
  const int bit = 0x80 >> (x % 8);
  int colour = (masked[at] & bit) ? under : 0;
  for (int b = 0; b < 4; ++b)
    if (masked[plane * static_cast<std::size_t>(b + 1) + at] & bit) colour |= 1 << b;
  return colour;
}

// The colour pixel (x, y) of the dump of map cells from (left, top) should have: the planes
// of `mask` as the generated map holds them (a missing background is `colour`).
int MapPixel(const test::TileArchive& a, int p, int left, int top, int x, int y, std::uint8_t mask, int colour) {
  const int cx = left + x / p, cy = top + y / p, px = x % p, py = y % p;
  const int masked = static_cast<int>(a.masked.size());
  int c = (mask & 1) ? TilePixel(*a.tiles[test::MapValue(0, 0, cx, cy, kTiles, masked)], p, px, py) : colour;
  const int fg = test::MapValue(0, 1, cx, cy, kTiles, masked);
  if ((mask & 2) && fg) c = OverlayPixel(c, *a.masked[static_cast<std::size_t>(fg)], p, px, py);
  return c;
}

// A project VN4 whose map is `width` x `height` cells of `pixels` pixels, with `masked` masked
// tiles, on the rig.
struct DumpProject {
  explicit DumpProject(int pixels = 16, int masked = 30, std::uint16_t width = 20, std::uint16_t height = 12) {
    const int tileSize = pixels == 8 ? 1 : pixels == 16 ? 2 : 3;
    archive = test::MakeTileArchive(tileSize, kEgaFamily, kTiles, static_cast<std::size_t>(masked));
    test::WriteTileArchive(archive, test::FolderOf(dir.path()), 'E', "VN4");
    test::WriteMapFiles(dir.path(), {{0, "Dump", width, height}}, kTiles, masked, kTiles, "VN4",
                        static_cast<std::uint16_t>(tileSize));
    r = std::make_unique<test::EditorOnRig>(dir.path());
    StartEditor(r->editor);
  }
  Editor& editor() { return r->editor; }
  void CopyMap(CellRect rect, std::uint8_t mask) { editor().edit().copy.CopyFromMap(editor().project().map, rect, mask); }

  TempDir dir;
  test::TileArchive archive;
  std::unique_ptr<test::EditorOnRig> r;
};

// The pixels of an ILBM file as ilbmtoppm reads them (grey levels 0..15 without a colour map).
test::Ppm IlbmPixels(const fs::path& file, const fs::path& scratch) {
  EXPECT_TRUE(test::OnPath("ilbmtoppm")) << "netpbm's ilbmtoppm is missing: ./kit installs the Debian package netpbm";
  test::External run;
  run.argv = {"ilbmtoppm", file.string()};
  run.output = scratch / "dump.ppm";
  run.errors = scratch / "ilbmtoppm.log";
  EXPECT_EQ(test::RunExternal(run), 0) << kit::test::ReadText(scratch / "ilbmtoppm.log");
  return test::ParsePpm(kit::test::ReadBytes(scratch / "dump.ppm"));
}

// Counts the pixels of a grey-level PPM that differ from `expected(x, y)`.
template <typename F>
int WrongPpmPixels(const test::Ppm& ppm, F expected) {
  int wrong = 0;
  for (std::uint32_t y = 0; y < ppm.height; ++y)
    for (std::uint32_t x = 0; x < ppm.width; ++x)
      for (int k = 0; k < 3; ++k)
        wrong += ppm.rgb[(std::size_t{y} * ppm.width + x) * 3 + static_cast<std::size_t>(k)] !=
                 expected(static_cast<int>(x), static_cast<int>(y));
  return wrong;
}

std::uint32_t BE32(const kit::Bytes& b, std::size_t at) {
  return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 | std::uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}

TEST(MapDump, AThreeByTwoCopyOfTheMapBecomesAn48By32IlbmThatNetpbmReads) {
  DumpProject p;
  p.CopyMap(CellRect{2, 1, 3, 2}, kBackgroundPlane | kForegroundPlane | kInfoPlane);
  auto format = p.r->Answer(300, scan::kEnter);  // the default, ILBM
  auto name = p.r->Capture(650);
  p.r->TypeLine(700, "maps.txt");
  auto done = p.r->Answer(2500, scan::kEnter);
  DumpMapPicture(p.editor());
  for (const char* text : {" Which format do you require?", " DeluxePaint II ILBM ", "   Apple Preferred   "})
    EXPECT_NE(format->find(text), std::string::npos) << text << "\n" << *format;
  EXPECT_NE(name->find("Enter filename to"), std::string::npos) << *name;
  EXPECT_NE(name->find("save (no suffix)"), std::string::npos) << *name;
  EXPECT_NE(done->find("Graphic successfully dumped!"), std::string::npos) << *done;
  EXPECT_NE(done->find("It is in maps.LBM."), std::string::npos) << *done;
  EXPECT_NE(done->find(" Yeah! "), std::string::npos) << *done;

  const kit::Bytes file = kit::test::ReadBytes(p.dir / "maps.LBM");
  ASSERT_EQ(file.size(), 48u + 768u);
  EXPECT_EQ(BE32(file, 4), 808u) << "FORM length";
  EXPECT_EQ(BE32(file, 44), 768u) << "body length";
  const test::Ppm ppm = IlbmPixels(p.dir / "maps.LBM", p.dir.path());
  ASSERT_EQ(ppm.width, 48u);
  ASSERT_EQ(ppm.height, 32u);
  EXPECT_EQ(WrongPpmPixels(ppm, [&](int x, int y) { return MapPixel(p.archive, 16, 2, 1, x, y, 3, 0); }), 0);
}

// A name ending in ".PNG" writes a PNG with the EGA palette, whichever format was chosen; the
// entry takes the 12 characters of "lakedump.png".
TEST(MapDump, ANameEndingInPngWritesAPictureInTheGamesColours) {
  DumpProject p;
  p.CopyMap(CellRect{3, 2, 4, 3}, kBackgroundPlane | kForegroundPlane);
  struct Case {
    bool applePreferred;
    const char* typed;
    const char* file;
  } cases[] = {{false, "lakedump.png", "lakedump.PNG"}, {true, "map.png", "map.PNG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    if (c.applePreferred)
      p.r->Click(300, test::DialogLeft(30) + 4 + 10, test::DialogTop(7) + 5);
    else
      p.r->Answer(300, scan::kEnter);
    p.r->TypeLine(700, c.typed);
    auto done = p.r->Answer(3000, scan::kEnter);
    DumpMapPicture(p.editor());
    EXPECT_NE(done->find("Graphic successfully dumped!"), std::string::npos) << *done;
    const kit::Bytes file = kit::test::ReadBytes(p.dir / c.file);
    const PngLayout layout = ReadPngLayout(file);
    EXPECT_EQ(layout.bitDepth, 8);
    EXPECT_EQ(layout.palette, std::vector<std::uint32_t>(kEgaColours.begin(), kEgaColours.end()));
    const RgbImage picture = DecodePng(file);
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 48);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) wrong += picture.At(x, y) != test::kEgaRgb[MapPixel(p.archive, 16, 3, 2, x, y, 3, 0)];
    EXPECT_EQ(wrong, 0);
  }
  for (const auto& entry : fs::directory_iterator(p.dir.path()))
    EXPECT_TRUE(entry.path().extension() != ".LBM" && entry.path().extension() != ".APP") << entry.path();
}

TEST(MapDump, OddWidthsOfSmallTilesArePaddedAndPlanesNotCopiedShowTheBackgroundColour) {
  DumpProject p(8);
  p.editor().edit().backgroundColour = 5;
  p.CopyMap(CellRect{4, 3, 3, 2}, kForegroundPlane);  // no background: colour 5 under the foreground
  p.r->Answer(300, scan::kEnter);
  p.r->TypeLine(700, "odd");
  auto done = p.r->Answer(2500, scan::kEnter);
  DumpMapPicture(p.editor());
  EXPECT_NE(done->find("Graphic successfully dumped!"), std::string::npos) << *done;
  const kit::Bytes file = kit::test::ReadBytes(p.dir / "odd.LBM");
  // 24 pixels: plane rows of 3 bytes, padded to 4; 16 lines of four planes.
  ASSERT_EQ(BE32(file, 44), 16u * 4 * 4);
  ASSERT_EQ(file.size(), 48u + 256u);
  for (std::size_t row = 0; row < 16 * 4; ++row) EXPECT_EQ(file[48 + row * 4 + 3], 0) << "padding of plane row " << row;
  const test::Ppm ppm = IlbmPixels(p.dir / "odd.LBM", p.dir.path());
  ASSERT_EQ(ppm.width, 24u);
  ASSERT_EQ(ppm.height, 16u);
  EXPECT_EQ(WrongPpmPixels(ppm, [&](int x, int y) { return MapPixel(p.archive, 8, 4, 3, x, y, 2, 5); }), 0);
}

TEST(MapDump, AnApplePreferredLineOfFiveCellsPacksFortyBytesIntoFortyOne) {
  DumpProject p;
  p.CopyMap(CellRect{10, 6, 5, 1}, kBackgroundPlane | kForegroundPlane);
  p.r->Click(300, test::DialogLeft(30) + 4 + 10, test::DialogTop(7) + 5);  // "   Apple Preferred   "
  p.r->TypeLine(700, "line");
  auto done = p.r->Answer(2500, scan::kEnter);
  DumpMapPicture(p.editor());
  EXPECT_NE(done->find("Graphic successfully dumped!"), std::string::npos) << *done;
  const test::ApplePicture a = test::ReadApplePreferred(kit::test::ReadBytes(p.dir / "line.APP"));
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.pixelsPerLine, 80);
  ASSERT_EQ(a.lines.size(), 16u);
  int wrong = 0;
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(a.packedLengths[static_cast<std::size_t>(y)], 41);
    ASSERT_EQ(a.lines[static_cast<std::size_t>(y)].size(), 40u);
    for (int x = 0; x < 80; ++x) {
      const std::uint8_t b = a.lines[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / 2)];
      wrong += (x % 2 ? b & 0x0F : b >> 4) != MapPixel(p.archive, 16, 10, 6, x, y, 3, 0);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(MapDump, CopiedTilesAreDrawnAloneAndMaskedTilesOverTheBackgroundColour) {
  // 100 masked tiles: the Masked tab starts after the 4 icon rows of 18, with masked tile 72.
  DumpProject p(16, 100);
  MapEditor& edit = p.editor().edit();
  edit.backgroundColour = 9;
  struct Case {
    CopySource source;
    Corners corners;  // on the tile-selection screen, 18 tiles a row
    const char* name;
  } cases[] = {{CopySource::kTiles, {16, 1, 17, 2}, "tiles"}, {CopySource::kMaskedTiles, {3, 0, 4, 0}, "masked"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(edit.CopyFromTiles(c.source, c.corners));
    p.r->Answer(300, scan::kEnter);
    p.r->TypeLine(700, c.name);
    p.r->Answer(2500, scan::kEnter);
    DumpMapPicture(p.editor());
    const test::Ppm ppm = IlbmPixels(p.dir / (std::string(c.name) + ".LBM"), p.dir.path());
    ASSERT_EQ(ppm.width, 32u);
    ASSERT_EQ(ppm.height, c.source == CopySource::kTiles ? 32u : 16u);
    EXPECT_EQ(WrongPpmPixels(ppm,
                             [&](int x, int y) {
                               const int col = x / 16, row = y / 16;
                               if (c.source == CopySource::kMaskedTiles)
                                 return OverlayPixel(9, *p.archive.masked[static_cast<std::size_t>(72 + 3 + col)], 16,
                                                     x % 16, y % 16);
                               const int tile = (1 + row) * 18 + 16 + col;  // 34, 35, then 52, 53: past the tiles
                               return tile < kTiles ? TilePixel(*p.archive.tiles[static_cast<std::size_t>(tile)], 16,
                                                                x % 16, y % 16)
                                                    : 0;
                             }),
              0);
  }
}

TEST(MapDump, EscapeAbandonsTheDumpAndAnExistingFileIsReplacedOnlyWhenAllowed) {
  DumpProject p(16, 30, 60, 40);
  kit::test::WriteText(p.dir / "big.LBM", "the old picture");
  p.CopyMap(CellRect{0, 0, 60, 30}, kBackgroundPlane | kForegroundPlane);
  {
    // No: the name is asked again; Escape there leaves.
    p.r->Answer(300, scan::kEnter);
    p.r->TypeLine(700, "big");
    // " No " of the question box (25 x 5 cells): column 16, row 3 of its text area.
    auto asked = p.r->Capture(1300);
    p.r->Click(1400, test::DialogLeft(25) + 16 + 1, test::DialogTop(5) + 3);
    auto again = p.r->Answer(1900, scan::kEsc);
    DumpMapPicture(p.editor());
    EXPECT_NE(asked->find("big.LBM is there already."), std::string::npos) << *asked;
    EXPECT_NE(asked->find("Replace it?"), std::string::npos) << *asked;
    EXPECT_NE(again->find("Enter filename to"), std::string::npos) << *again;
  }
  {
    // Yes, then Escape while the rows are composed (1800 cells take 180 ms of the clock, from
    // the release of the key that answered).
    p.r->Answer(300, scan::kEnter);
    p.r->TypeLine(700, "big");
    p.r->Answer(1400, scan::kEnter);
    auto busy = p.r->Capture(1480);
    auto escape = p.r->Answer(1500, scan::kEsc);
    auto aborted = p.r->Answer(2500, scan::kEnter);
    DumpMapPicture(p.editor());
    EXPECT_NE(busy->find("One moment. I am busy."), std::string::npos) << *busy;
    EXPECT_NE(busy->find("     Countdown:"), std::string::npos) << *busy;
    EXPECT_NE(escape->find("Countdown:"), std::string::npos) << "the dump was still going:\n" << *escape;
    EXPECT_NE(aborted->find("You aborted out of the"), std::string::npos) << *aborted;
    EXPECT_NE(aborted->find("graphic dump conversion!"), std::string::npos) << *aborted;
    EXPECT_NE(aborted->find(" Yes, I know "), std::string::npos) << *aborted;
  }
  EXPECT_TRUE(kit::test::ReadText(p.dir / "big.LBM") == "the old picture") << "the old file was changed";
  {
    p.r->Answer(300, scan::kEnter);
    p.r->TypeLine(700, "big");
    p.r->Answer(1400, scan::kEnter);
    auto done = p.r->Answer(3000, scan::kEnter);
    DumpMapPicture(p.editor());
    EXPECT_NE(done->find("Graphic successfully dumped!"), std::string::npos) << *done;
  }
  const test::Ppm ppm = IlbmPixels(p.dir / "big.LBM", p.dir.path());
  ASSERT_EQ(ppm.width, 960u);
  ASSERT_EQ(ppm.height, 480u);
  EXPECT_EQ(WrongPpmPixels(ppm, [&](int x, int y) { return MapPixel(p.archive, 16, 0, 0, x, y, 3, 0); }), 0);
}

TEST(MapDump, RefusalsAndFailuresWriteNothing) {
  DumpProject p;
  Editor& e = p.editor();
  {
    auto shown = p.r->Answer(300, scan::kEnter);
    DumpMapPicture(e);
    EXPECT_NE(shown->find("You need to use the Copy command"), std::string::npos) << *shown;
  }
  p.CopyMap(CellRect{0, 0, 2, 2}, kBackgroundPlane);
  for (int mode : {video_mode::kCga, video_mode::kVga}) {
    e.SetVideoMode(mode);
    auto shown = p.r->Answer(300, scan::kEnter);
    DumpMapPicture(e);
    EXPECT_NE(shown->find("Sorry, but this function is only"), std::string::npos) << *shown;
    EXPECT_NE(shown->find("available for EGA mode."), std::string::npos) << *shown;
  }
  e.SetVideoMode(video_mode::kEga);
  // Names that are not plain file names are refused, and asked again.
  for (const char* typed : {"a/b", "a\\b", ".lbm"}) {
    SCOPED_TRACE(typed);
    p.r->Answer(300, scan::kEnter);
    p.r->TypeLine(700, typed);
    auto refused = p.r->Answer(2000, scan::kEnter);
    auto again = p.r->Answer(2500, scan::kEsc);
    DumpMapPicture(e);
    EXPECT_NE(refused->find("Just a file name, please:"), std::string::npos) << *refused;
    EXPECT_NE(again->find("Enter filename to"), std::string::npos) << *again;
  }
  // The format question escaped.
  p.r->Answer(300, scan::kEsc);
  DumpMapPicture(e);
  // A folder that cannot take the file: the error names it.
  const fs::path away = p.dir.path().string() + "-away";
  fs::rename(p.dir.path(), away);
  p.r->Answer(300, scan::kEnter);
  p.r->TypeLine(700, "lost");
  auto failed = p.r->Answer(2500, scan::kEnter);
  DumpMapPicture(e);
  fs::rename(away, p.dir.path());
  EXPECT_NE(failed->find("I couldn't write the file"), std::string::npos) << *failed;
  EXPECT_NE(failed->find("lost.LBM"), std::string::npos) << *failed;
  EXPECT_EQ(failed->find("successfully"), std::string::npos) << *failed;
  for (const auto& entry : fs::directory_iterator(p.dir.path())) {
    const std::string ext = entry.path().extension().string();
    EXPECT_TRUE(ext != ".LBM" && ext != ".APP") << entry.path();
  }
}

}  // namespace
}  // namespace qor5
