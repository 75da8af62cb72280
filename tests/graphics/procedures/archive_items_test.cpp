// The archive's chunk classes as files of the graphics folder and LIST.TXT items: the writers'
// edge cases and the readers' own rules for terminator pictures, DOS screens, tile sheets,
// sprites and bitmaps.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/base/fileops.h"
#include "graphics/images/bmp.h"
#include "graphics/procedures/archive_items.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
using kit::test::ReadBytes;
using kit::test::TempDir;
using kit::test::WriteBytes;
using Box = std::array<std::int64_t, 4>;
using Origin = std::array<std::int64_t, 2>;

// Members are set up in declaration order, and the order matters: cd needs the path of dir, ctx is
// built on console, and list opens LIST.TXT by a relative name, so it must come after cd to land
// in the temporary folder.
struct Folder {
  TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
  kit::CaptureConsole console;
  Context ctx{console};
  OutputFile list{"LIST.TXT"};
  Folder() {
    ctx.settings.episode = 4;
    ctx.settings.extension = ".VN4";
    ctx.settings.palette = BuildPalette(std::nullopt, false);
  }
  // Reads the bytes held by list itself, so a test can check the text without closing LIST.TXT
  // first.
  std::string List() { return kit::ToString(list.bytes()); }
};

// Each case writes an all-zero sprite of 1 byte x 2 rows, then checks the list line and the
// pixels. A box that cannot be drawn leaves the right half of the picture plain and has its
// numbers written to the list; a drawable box appears as colour 12 and leaves the list field
// blank.
TEST(SpriteWriter, BoxesThePictureCannotShowGoIntoTheList) {
  // 8 x 2 pixels; units of 16. Boxes: inverted, reaching the row below the picture, and one
  // that fits exactly (the last row and column).
  struct Case {
    // Box edges in pixels, all inclusive, so 7,1,7,1 is a single pixel.
    std::int64_t left, top, right, bottom;
    // The expected list text; an empty one also tells the pixel check below that the box was
    // drawn.
    const char* field;
  } cases[] = {
      {5, 0, 3, 1, "(5,0,3,1)"},
      {0, 0, 7, 2, "(0,0,7,2)"},
      {7, 1, 7, 1, ""},
  };
  for (const auto& c : cases) {
    // A new folder for each case, because all three write the same file name and each expects a
    // list with one line.
    Folder f;
    SpriteEntry e{1, 2, 0, 0, c.left * 16, c.top * 16, c.right * 16, c.bottom * 16, 1};
    // The 10 bytes are five planes (mask and four colour planes) of 1 byte x 2 rows.
    ExportSprite(f.ctx, f.list, 12, kit::Bytes(10, 0), e, "A");
    // The box field is padded to 17 columns whether it is filled or not, so the shift count at the
    // end of the line stays in the same column.
    EXPECT_EQ(f.List(), std::string("\r\n  12: 4SPR0012.BMP ") + (std::string(c.field) + std::string(17, ' ')).substr(0, 17) +
                            std::string(10, ' ') + " 1");
    const kit::Bytes b = ReadBytes(f.dir / "4SPR0012.BMP");
    // 1078 is the 14 + 40 byte headers plus 256 palette entries of 4 bytes. Each row has 16
    // pixels: 8 of the sprite, then 8 for its box.
    ASSERT_EQ(b.size(), 1078u + 2 * 16);
    // Bottom row first: the top row's right half is its last 8 bytes.
    const kit::Bytes top(b.end() - 8, b.end()), bottom(b.begin() + 1078 + 8, b.begin() + 1078 + 16);
    // The top row is plain in the third case too, since that box covers row 1 alone.
    EXPECT_EQ(top, kit::Bytes(8, 8));
    // The box that fits turns just the last pixel of the bottom row into 12; the two refused boxes
    // leave nothing behind.
    EXPECT_EQ(bottom, *c.field ? kit::Bytes(8, 8) : kit::Bytes({8, 8, 8, 8, 8, 8, 8, 12}));
  }
}

TEST(PictureWriters, SizesComeFromTheTablesAndTheTileCounts) {
  Folder f;
  // 104 8x8 tiles: 8 per row; 100 16x16 tiles: 288 x 96 with 8 blank places.
  ExportTiles8(f.ctx, f.list, 20, kit::Bytes(104 * 32, 0), false);
  // A 16x16 tile takes four planes of 32 bytes. Filling just the first plane gives colour 1
  // everywhere, which shows up as 0x11 in a file with two pixels per byte.
  kit::Bytes blue(128, 0);
  std::fill_n(blue.begin(), 32, 0xFF);
  std::vector<kit::Bytes> tiles(100, blue);
  // The spans point into the vectors of tiles, so tiles must stay alive and unchanged until the
  // export is done.
  std::vector<std::span<const std::uint8_t>> spans(tiles.begin(), tiles.end());
  ExportTiles16(f.ctx, f.list, 22, spans, false);
  // A bitmap whose chunk holds only its first row: the rest is black.
  ExportUnmaskedBitmap(f.ctx, f.list, 7, kit::Bytes{0xFF, 0, 0, 0}, PictureSize{1, 3}, "A");
  EXPECT_EQ(f.List(), "\r\n  20: 4TIL-8-UNMASKED.BMP\r\n  22: 4TIL-16-UNMASKED.BMP\r\n   7: 4BMP0007.BMP");

  // Reads a little-endian 32-bit number; a BMP header keeps its width at offset 18 and its height
  // at 22.
  auto u32 = [](const kit::Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24; };
  const kit::Bytes t8 = ReadBytes(f.dir / "4TIL-8-UNMASKED.BMP"), t16 = ReadBytes(f.dir / "4TIL-16-UNMASKED.BMP");
  // 8 tiles of 8 pixels make 64, and 104 / 8 = 13 rows make a height of 104.
  EXPECT_EQ(u32(t8, 18), 64);
  EXPECT_EQ(u32(t8, 22), 104);
  // 18 tiles of 16 pixels make 288. 100 tiles need 6 such rows, hence the height of 96 and 108
  // places.
  EXPECT_EQ(u32(t16, 18), 288);
  EXPECT_EQ(u32(t16, 22), 96);
  // Blue everywhere but the last row's last 8 places; the bottom row comes first in the file.
  EXPECT_EQ(kit::Bytes(t16.begin() + 118, t16.begin() + 118 + 80), kit::Bytes(80, 0x11));
  // A row of 288 pixels takes 144 bytes. The last tile row holds 100 - 5 * 18 = 10 tiles, which is
  // 160 pixels or 80 bytes, and the 8 blank places fill the other 64. The data starts at 118 = 14
  // + 40 + 16 * 4.
  EXPECT_EQ(kit::Bytes(t16.begin() + 118 + 80, t16.begin() + 118 + 144), kit::Bytes(64, 0));
  EXPECT_EQ(kit::Bytes(t16.end() - 144, t16.end()), kit::Bytes(144, 0x11));
  const kit::Bytes bmp = ReadBytes(f.dir / "4BMP0007.BMP");
  // Three rows of 4 bytes, bottom up: the two rows without data come first as zeros, then the blue
  // top row.
  EXPECT_EQ(kit::Bytes(bmp.begin() + 118, bmp.end()), (kit::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11}));

  // 2000 bytes x 2000 rows would be 4,000,000 bytes per plane; the size is refused even though the
  // chunk is empty.
  EXPECT_THROW(ExportMaskedBitmap(f.ctx, f.list, 8, {}, PictureSize{2000, 2000}, "A"), kit::FormatError);
}

// The chunk is sound except for one entry of its line table, so the exception can be put down to
// that offset.
TEST(MiscWriter, TerminatorLinesOutsideTheChunkAreRefused) {
  Folder f;
  kit::Bytes t(1000, 0);
  // Two little-endian header words: 200 lines and a width of 16. Their high bytes stay 0 from the
  // fill.
  t[0] = 200, t[2] = 16;
  // The table of 200 words takes bytes 4 to 403, so line data starts at 404. Each line gets 2
  // bytes, and the last regular offset, 404 + 398 = 802, is still inside the 1000 bytes.
  for (int k = 0; k < 200; ++k) t[4 + 2 * k] = static_cast<std::uint8_t>((404 + 2 * k) & 0xFF), t[5 + 2 * k] = static_cast<std::uint8_t>((404 + 2 * k) >> 8);
  t[4 + 2 * 199] = 0xFF, t[5 + 2 * 199] = 0x7F;  // the last line starts far past the end
  MiscExporter misc;
  EXPECT_THROW(misc.Export(f.ctx, f.list, 90, t, "A"), kit::FormatError);
}

// A graphics folder with BMP files drawn pixel by pixel.
struct Gfx {
  TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
  kit::CaptureConsole console;
  Context ctx{console};
  ConversionCache cache;
  Gfx() {
    ctx.settings.palette = BuildPalette(std::nullopt, false);
    // The sprite test relies on this: it expects pixel positions times 16, such as box column 15
    // as 240.
    ctx.settings.spriteUnitDivisor = 16;
  }
  // Draws a picture by asking colour for each pixel, with y = 0 as the top row. Any colour count
  // other than 256 and 16 is packed as two colours. The returned value must fit the depth, or its
  // extra bits can spill into neighbouring pixels.
  void Draw(const std::string& name, int colours, std::size_t width, std::size_t height,
            const std::function<int(std::size_t, std::size_t)>& colour) {
    BmpFile bmp = CreateBmp(ctx, colours, width, height, name);
    for (std::size_t y = 0; y < height; ++y) {
      auto row = bmp.Row(y);
      for (std::size_t x = 0; x < width; ++x) {
        const auto c = static_cast<std::uint8_t>(colour(x, y));
        // One byte per pixel for 256 colours. For 16, an even x goes into the high half of its
        // byte, so colour 5 at x = 2 makes row[1] 0x50; for 2, x = 0 is the top bit. The packed
        // forms are or-ed in, so the row has to start out as zeros.
        if (colours == 256) row[x] = c;
        else if (colours == 16) row[x / 2] |= static_cast<std::uint8_t>(x % 2 ? c : c << 4);
        else row[x / 8] |= static_cast<std::uint8_t>(c << (7 - x % 8));
      }
    }
    // The readers open the picture by its name, so it has to be finished before Draw returns.
    bmp.Close();
  }
  // Turns a refusal into its number so that tests can compare it; 0 means nothing was thrown.
  // Exceptions of other types pass through and fail the test.
  int CodeOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const VexiloError& e) {
      return e.code();
    }
    return 0;
  }
};

std::uint16_t U16(const kit::Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// Checks the chunk layout: two header words, 200 line offsets, then the runs of each line as
// words, alternating black and white and closed by 0xFFFF.
TEST(ArchiveReaders, TerminatorPicturesBecomeRunsBlackFirst) {
  Gfx g;
  // Line 0 all black; line 1 black 3, white 5, black to the end; line 2 ends white.
  g.Draw("4TERM0000.BMP", 2, 40, 200, [](std::size_t x, std::size_t y) {
    if (y == 1) return x >= 3 && x < 8 ? 1 : 0;
    if (y == 2) return x >= 30 ? 1 : 0;
    return 0;
  });
  MiscImporter misc;
  const kit::Bytes chunk = misc.Import(g.ctx, g.cache, "4TERM0000.BMP");
  EXPECT_EQ(U16(chunk, 0), 200u);
  EXPECT_EQ(U16(chunk, 2), 40u);
  EXPECT_EQ(U16(chunk, 4), 404u);
  EXPECT_EQ(U16(chunk, 6), 408u);
  EXPECT_EQ(U16(chunk, 8), 416u);
  EXPECT_EQ(kit::Bytes(chunk.begin() + 404, chunk.begin() + 424),
            (kit::Bytes{40, 0, 0xFF, 0xFF, 3, 0, 5, 0, 32, 0, 0xFF, 0xFF, 30, 0, 10, 0, 0xFF, 0xFF, 40, 0}));
  EXPECT_EQ(chunk.size(), 404u + 4 + 8 + 6 + 197 * 4);
  // It takes the first fullscreen slot; the next terminator picture the second.
  EXPECT_EQ(g.cache.newSlots()[0], 8000u);

  g.Draw("WHITE.BMP", 2, 40, 200, [](std::size_t x, std::size_t y) { return x == 0 && y == 150 ? 1 : 0; });
  EXPECT_EQ(g.CodeOf([&] { misc.Import(g.ctx, g.cache, "WHITE.BMP"); }), 31);
  // 100 lines instead of 200 give code 4.
  g.Draw("SHORT.BMP", 2, 40, 100, [](std::size_t, std::size_t) { return 0; });
  EXPECT_EQ(g.CodeOf([&] { misc.Import(g.ctx, g.cache, "SHORT.BMP"); }), 4);
}

TEST(ArchiveReaders, DosScreensGetTheirHeaderAndOtherFilesStayAsTheyAre) {
  Gfx g;
  kit::Bytes screen(16000);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 7);
  WriteBytes(g.dir / "DOS-SCREEN0.BIN", screen);
  // Written with a small extension and imported below with a capital one, so the lookup must not
  // depend on case.
  WriteBytes(g.dir / "DOS-SCREEN1.bin", kit::Bytes(screen.begin(), screen.begin() + 4000));
  WriteBytes(g.dir / "ODD.BIN", kit::Bytes(10, 1));
  // Exactly the length of a screen, but under another name: the length alone must not earn a file
  // the header.
  WriteBytes(g.dir / "RAW.VN4", kit::Bytes(4000, 2));
  MiscImporter misc;
  // A0 0F is 4000 in little-endian order, the number of screen bytes that follow. The 16000-byte
  // file is cut to that length, so both screens give the same chunk.
  kit::Bytes expected = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
  expected.insert(expected.end(), screen.begin(), screen.begin() + 4000);
  expected.push_back(0x1A);
  EXPECT_EQ(misc.Import(g.ctx, g.cache, "DOS-SCREEN0.BIN"), expected);
  EXPECT_EQ(misc.Import(g.ctx, g.cache, "DOS-SCREEN1.BIN"), expected);
  EXPECT_EQ(misc.Import(g.ctx, g.cache, "ODD.BIN"), kit::Bytes(10, 1));
  EXPECT_EQ(misc.Import(g.ctx, g.cache, "RAW.VN4"), kit::Bytes(4000, 2));
  EXPECT_EQ(g.CodeOf([&] { misc.Import(g.ctx, g.cache, "NONE.VN4"); }), 2);
}

TEST(ArchiveReaders, TileSheetsGiveTilesInOrderBlankPlacesIncluded) {
  Gfx g;
  // 100 tiles of colour t % 16 in a 288 x 96 sheet whose last 8 places are black.
  g.Draw("4TIL-16-UNMASKED.BMP", 16, 288, 96, [](std::size_t x, std::size_t y) {
    // 288 / 16 = 18 tiles per row, so pixel (20, 17) belongs to tile 18 + 1 = 19.
    const std::size_t t = (y / 16) * 18 + x / 16;
    return t < 100 ? static_cast<int>(t % 16) : 0;
  });
  const std::vector<kit::Bytes> tiles = ImportTiles16(g.ctx, g.cache, "4TIL-16-UNMASKED.BMP", false);
  // 6 rows of 18 places: the sheet does not say where the real tiles end, so the 8 black ones come
  // back too.
  ASSERT_EQ(tiles.size(), 108u);
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    kit::Bytes expected;
    const int colour = t < 100 ? static_cast<int>(t % 16) : 0;
    // Four planes of 32 bytes, lowest colour bit first: colour 5 gives 0xFF, 0x00, 0xFF, 0x00.
    for (int k = 0; k < 4; ++k) expected.insert(expected.end(), 32, (colour >> k) & 1 ? 0xFF : 0x00);
    EXPECT_EQ(tiles[t], expected) << t;
  }
  // The whole sheet counts as one conversion, not one per tile.
  EXPECT_EQ(g.cache.conversions(), 1u);

  // Masked 8x8 tiles: the mask first in every tile; 3 tiles of 8 x 24.
  g.Draw("M8.BMP", 256, 8, 24, [](std::size_t x, std::size_t y) { return y / 8 == 1 ? 16 + static_cast<int>(x % 2) : 5; });
  const kit::Bytes m8 = ImportTiles8(g.ctx, g.cache, "M8.BMP", true);
  // 40 bytes per tile: five planes of 8 rows.
  ASSERT_EQ(m8.size(), 3u * 40);
  // Colour 5 is below 16, so the mask is 0, and its bits 0 and 2 fill the first and third colour
  // planes.
  EXPECT_EQ(kit::Bytes(m8.begin(), m8.begin() + 40),
            (kit::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Colours 16 and 17 both set the mask bit. 17 also sets bit 0 in the odd columns, which makes
  // 0x55.
  EXPECT_EQ(kit::Bytes(m8.begin() + 40, m8.begin() + 56),
            (kit::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}));

  // Neither 24 nor 20 is a multiple of 16, so the sheet cannot be cut into whole tiles.
  g.Draw("ODD.BMP", 16, 24, 20, [](std::size_t, std::size_t) { return 1; });
  EXPECT_EQ(g.CodeOf([&] { ImportTiles16(g.ctx, g.cache, "ODD.BMP", false); }), 6);
  // A single column of 251 tiles is refused with 34, the code the bitmap test gets for an
  // oversized plane.
  g.Draw("MANY.BMP", 16, 8, 8 * 251, [](std::size_t, std::size_t) { return 1; });
  EXPECT_EQ(g.CodeOf([&] { ImportTiles8(g.ctx, g.cache, "MANY.BMP", false); }), 34);
  EXPECT_EQ(g.CodeOf([&] { ImportTiles8(g.ctx, g.cache, "NONE.BMP", false); }), 2);
}

TEST(ArchiveReaders, SpriteHitBoxComesFromColourTwelveOrTheList) {
  Gfx g;
  // A 16 x 6 sprite; its box is one pixel wide at the rightmost column, rows 2..4.
  g.Draw("S.BMP", 256, 32, 6, [](std::size_t x, std::size_t y) {
    // The left half also contains colour 12, for example at (12, 0). The box must be searched for
    // in the right half alone, or it would come out wrong.
    if (x < 16) return static_cast<int>((x + y) % 32);
    return x == 31 && y >= 2 && y <= 4 ? 12 : 8;
  });
  ArchiveItem item;
  item.fileName = "S.BMP";
  item.hitBox = Box{1, 1, 1, 1};  // ignored: the picture shows the box
  item.origin = Origin{-3, 5};
  item.shifts = 2;
  const ImportedSprite s = ImportSprite(g.ctx, g.cache, item, 1480);
  EXPECT_EQ(s.entry.widthBytes, 2u);
  EXPECT_EQ(s.entry.height, 6u);
  // Column 31 of the picture is column 15 of its right half, and the edges are inclusive, so left
  // equals right.
  EXPECT_EQ((Box{s.entry.left, s.entry.top, s.entry.right, s.entry.bottom}), (Box{15 * 16, 2 * 16, 15 * 16, 4 * 16}));
  // The origin comes from the list in pixels and is scaled like the box: -3 * 16 = -48.
  EXPECT_EQ((Origin{s.entry.originX, s.entry.originY}), (Origin{-48, 80}));
  EXPECT_EQ(s.entry.shifts, 2);
  // Five planes of 2 bytes x 6 rows.
  EXPECT_EQ(s.chunk.size(), 5u * 12);

  // No colour 12: the list's box; no box at all: zeros.
  g.Draw("N.BMP", 256, 16, 2, [](std::size_t, std::size_t) { return 8; });
  item.fileName = "N.BMP";
  ImportedSprite n = ImportSprite(g.ctx, g.cache, item, 1481);
  // The list's box of 1,1,1,1 counts now, times 16.
  EXPECT_EQ((Box{n.entry.left, n.entry.top, n.entry.right, n.entry.bottom}), (Box{16, 16, 16, 16}));
  item.hitBox.reset();
  n = ImportSprite(g.ctx, g.cache, item, 1481);
  EXPECT_EQ((Box{n.entry.left, n.entry.top, n.entry.right, n.entry.bottom}), (Box{0, 0, 0, 0}));

  item.fileName = "MISSING.BMP";
  const ImportedSprite m = ImportSprite(g.ctx, g.cache, item, 1482);
  EXPECT_EQ(m.chunk, kit::Bytes(5, 0));
  EXPECT_EQ(m.entry.widthBytes, 1u);
  EXPECT_EQ(m.entry.shifts, 1);

  // Half of 24 pixels is 12, which is not a whole number of bytes.
  g.Draw("W.BMP", 256, 24, 2, [](std::size_t, std::size_t) { return 8; });
  item.fileName = "W.BMP";
  EXPECT_EQ(g.CodeOf([&] { ImportSprite(g.ctx, g.cache, item, 1483); }), 7);
}

TEST(ArchiveReaders, BitmapsMustFitThePictureTableAndAPlane) {
  Gfx g;
  g.Draw("B.BMP", 16, 12, 2, [](std::size_t, std::size_t) { return 3; });
  EXPECT_EQ(g.CodeOf([&] { ImportUnmaskedBitmap(g.ctx, g.cache, "B.BMP", 980); }), 7);
  g.Draw("M.BMP", 256, 12, 2, [](std::size_t, std::size_t) { return 3; });
  EXPECT_EQ(g.CodeOf([&] { ImportMaskedBitmap(g.ctx, g.cache, "M.BMP", 100); }), 7);
  // 4096 / 8 * 130 = 66560 bytes per plane, just over the 65536 of a 64 KB segment.
  g.Draw("BIG.BMP", 16, 4096, 130, [](std::size_t, std::size_t) { return 0; });
  EXPECT_EQ(g.CodeOf([&] { ImportUnmaskedBitmap(g.ctx, g.cache, "BIG.BMP", 980); }), 34);

  g.Draw("OK.BMP", 16, 8, 1, [](std::size_t x, std::size_t) { return static_cast<int>(x); });
  const ImportedBitmap ok = ImportUnmaskedBitmap(g.ctx, g.cache, "OK.BMP", 980);
  // Pixels 0 to 7 have colours 0 to 7, so each plane shows one bit of the column number: 01010101,
  // 00110011, 00001111, and nothing for bit 3.
  EXPECT_EQ(ok.chunk, (kit::Bytes{0x55, 0x33, 0x0F, 0x00}));
  EXPECT_EQ(ok.size.widthBytes, 1u);
  const ImportedBitmap none = ImportUnmaskedBitmap(g.ctx, g.cache, "", 981);
  EXPECT_EQ(none.chunk, kit::Bytes(4, 0));
  EXPECT_EQ(none.size.height, 1u);
}

}  // namespace
}  // namespace vexilo
