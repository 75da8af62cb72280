// Planar conversion, the BMP layout, LIST.TXT fields and the class writers' edge cases.
#include <gtest/gtest.h>

#include "graphics/images/archive_classes.h"
#include "graphics/images/bmp.h"
#include "graphics/images/listfile.h"
#include "graphics/images/planar.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadBytes;
using kit::test::TempDir;

TEST(Planar, PlanesBecomeColourNumbersLeftPixelFirst) {
  // Pixels left to right: 7 3 5 1 6 2 4 8, and with the fifth plane 0x81: +16 at both ends.
  const kit::Bytes planes = {0xF0, 0xCC, 0xAA, 0x01, 0x81};
  EXPECT_EQ(PlanesToPixels(4, planes, 1, 0, 1), (kit::Bytes{0x73, 0x51, 0x62, 0x48}));
  EXPECT_EQ(PlanesToPixels(5, planes, 1, 0, 1), (kit::Bytes{23, 3, 5, 1, 6, 2, 4, 24}));

  // Planes 2 bytes apart, starting at byte 1; the last plane's second byte lies past the end.
  const kit::Bytes spaced = {0, 0x80, 0xFF, 0, 0x01, 0xFF, 0, 0x01};
  EXPECT_EQ(PlanesToPixels(4, spaced, 2, 1, 2), (kit::Bytes{0x54, 0x44, 0x44, 0x4C, 0x11, 0x11, 0x11, 0x13}));
  EXPECT_EQ(MoveMaskLast(kit::Bytes{9, 9, 1, 1, 2, 2, 3, 3, 4, 4}, 2), (kit::Bytes{1, 1, 2, 2, 3, 3, 4, 4, 9, 9}));
  EXPECT_EQ(MoveMaskLast(kit::Bytes{9, 1, 2}, 1), (kit::Bytes{1, 2, 0, 0, 9}));
}

TEST(Bmp, LayoutPadsRowsToFourBytes) {
  struct Case {
    int colours;
    std::size_t width, height, stride, offset, size;
  } cases[] = {
      {16, 8, 1, 4, 118, 122},      // the smallest 16-colour picture
      {2, 200, 200, 28, 62, 5662},  // 224 pixels / 8
      {256, 5, 2, 8, 1078, 1094},
      {16, 288, 0, 144, 118, 118},
  };
  for (const auto& c : cases) {
    BmpLayout l = LayoutOfBmp(c.colours, c.width, c.height);
    EXPECT_EQ(l.stride, c.stride);
    EXPECT_EQ(l.pixelOffset, c.offset);
    EXPECT_EQ(l.fileSize, c.size);
  }
  try {
    LayoutOfBmp(4, 8, 8);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Bitmap error! Invalid bitmap type: 4 ");
  }
}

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
  std::string List() { return kit::ToString(list.bytes()); }
};

TEST(Bmp, HeaderAndPaletteAsWritten) {
  Folder f;
  BmpFile bmp = CreateBmp(f.ctx, 2, 9, 1, "T.BMP");
  bmp.Row(0)[0] = 0xAA;
  bmp.Close();
  const kit::Bytes b = ReadBytes(f.dir / "T.BMP");
  const kit::Bytes head = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0};
  ASSERT_EQ(b.size(), 66u);
  EXPECT_EQ(kit::Bytes(b.begin(), b.begin() + 32), head);
  EXPECT_EQ(kit::Bytes(b.begin() + 32, b.begin() + 54), kit::Bytes(22, 0));
  // Two colours: black and colour 15.
  EXPECT_EQ(kit::Bytes(b.begin() + 54, b.begin() + 62), (kit::Bytes{0, 0, 0, 0, 252, 252, 252, 0}));
  EXPECT_EQ(kit::Bytes(b.begin() + 62, b.end()), (kit::Bytes{0xAA, 0, 0, 0}));
}

TEST(ListLines, NumbersFieldsAndLineEnds) {
  EXPECT_EQ(ListSectionHeader("~Fonts:"), "\r\n\r\n\r\n~Fonts:");
  EXPECT_EQ(ArchiveItemLine(12, "4SPR0012.BMP"), "\r\n  12: 4SPR0012.BMP");
  EXPECT_EQ(ListNumber(12345), "12345");
  EXPECT_EQ(OriginField(0, 0), "");
  EXPECT_EQ(OriginField(16, -8), "[16,-8]");
  EXPECT_EQ(HitBoxField(-1, 0, 9, 5), "(-1,0,9,5)");
  // Two blanks, 12, a colon, a blank, the name, 19 blanks, [16,-8], 2 blanks, a blank and 4.
  EXPECT_EQ(ArchiveItemLine(12, "4SPR0012.BMP") + SpriteItemFields("", "[16,-8]", 4),
            "\r\n  12: 4SPR0012.BMP" + std::string(19, ' ') + "[16,-8]" + "  " + " 4");
  // Longer fields are cut; a negative count has its minus sign in place of the blank.
  EXPECT_EQ(SpriteItemFields("(-1000,-1000,-1000,-1000)", "[-1000,-1000]", -2),
            " (-1000,-1000,-100 [-1000,-1-2");
}

TEST(MiscChunks, KindsAreTriedInOrder) {
  auto chunk = [](std::size_t n, std::initializer_list<std::uint8_t> start) {
    kit::Bytes b(n, 'x');
    std::copy(start.begin(), start.end(), b.begin());
    return b;
  };
  struct Case {
    kit::Bytes data;
    MiscKind kind;
  } cases[] = {
      {chunk(4000, {'^', 'P'}), MiscKind::Text},  // text before DOS screen
      {chunk(10, {'^', 'p'}), MiscKind::Text},
      {chunk(3, {'\r', '\n'}), MiscKind::Text},
      {chunk(4008, {}), MiscKind::DosScreen},
      {chunk(4000, {}), MiscKind::DosScreen},
      {chunk(799, {200, 0, 1, 0, 0x94, 1}), MiscKind::Short},  // short before terminator
      {chunk(0, {}), MiscKind::Short},
      {chunk(800, {200, 0, 1, 0, 0x94, 1}), MiscKind::Terminator},
      {chunk(800, {200, 0, 1, 0, 0x95, 1}), MiscKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyMiscChunk(c.data), c.kind) << c.data.size();
}

TEST(SpriteWriter, BoxesThePictureCannotShowGoIntoTheList) {
  // 8 x 2 pixels; units of 16. Boxes: inverted, reaching the row below the picture, and one
  // that fits exactly (the last row and column).
  struct Case {
    std::int64_t left, top, right, bottom;
    const char* field;
  } cases[] = {
      {5, 0, 3, 1, "(5,0,3,1)"},
      {0, 0, 7, 2, "(0,0,7,2)"},
      {7, 1, 7, 1, ""},
  };
  for (const auto& c : cases) {
    Folder f;
    SpriteEntry e{1, 2, 0, 0, c.left * 16, c.top * 16, c.right * 16, c.bottom * 16, 1};
    ExportSprite(f.ctx, f.list, 12, kit::Bytes(10, 0), e, "A");
    EXPECT_EQ(f.List(), std::string("\r\n  12: 4SPR0012.BMP ") + (std::string(c.field) + std::string(17, ' ')).substr(0, 17) +
                            std::string(10, ' ') + " 1");
    const kit::Bytes b = ReadBytes(f.dir / "4SPR0012.BMP");
    ASSERT_EQ(b.size(), 1078u + 2 * 16);
    // Bottom row first: the top row's right half is its last 8 bytes.
    const kit::Bytes top(b.end() - 8, b.end()), bottom(b.begin() + 1078 + 8, b.begin() + 1078 + 16);
    EXPECT_EQ(top, kit::Bytes(8, 8));
    EXPECT_EQ(bottom, *c.field ? kit::Bytes(8, 8) : kit::Bytes({8, 8, 8, 8, 8, 8, 8, 12}));
  }
}

TEST(PictureWriters, SizesComeFromTheTablesAndTheTileCounts) {
  Folder f;
  // 104 8x8 tiles: 8 per row; 100 16x16 tiles: 288 x 96 with 8 blank places.
  ExportTiles8(f.ctx, f.list, 20, kit::Bytes(104 * 32, 0), false);
  kit::Bytes blue(128, 0);
  std::fill_n(blue.begin(), 32, 0xFF);
  std::vector<kit::Bytes> tiles(100, blue);
  std::vector<std::span<const std::uint8_t>> spans(tiles.begin(), tiles.end());
  ExportTiles16(f.ctx, f.list, 22, spans, false);
  // A bitmap whose chunk holds only its first row: the rest is black.
  ExportUnmaskedBitmap(f.ctx, f.list, 7, kit::Bytes{0xFF, 0, 0, 0}, PictureSize{1, 3}, "A");
  EXPECT_EQ(f.List(), "\r\n  20: 4TIL-8-UNMASKED.BMP\r\n  22: 4TIL-16-UNMASKED.BMP\r\n   7: 4BMP0007.BMP");

  auto u32 = [](const kit::Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24; };
  const kit::Bytes t8 = ReadBytes(f.dir / "4TIL-8-UNMASKED.BMP"), t16 = ReadBytes(f.dir / "4TIL-16-UNMASKED.BMP");
  EXPECT_EQ(u32(t8, 18), 64);
  EXPECT_EQ(u32(t8, 22), 104);
  EXPECT_EQ(u32(t16, 18), 288);
  EXPECT_EQ(u32(t16, 22), 96);
  // Blue everywhere but the last row's last 8 places; the bottom row comes first in the file.
  EXPECT_EQ(kit::Bytes(t16.begin() + 118, t16.begin() + 118 + 80), kit::Bytes(80, 0x11));
  EXPECT_EQ(kit::Bytes(t16.begin() + 118 + 80, t16.begin() + 118 + 144), kit::Bytes(64, 0));
  EXPECT_EQ(kit::Bytes(t16.end() - 144, t16.end()), kit::Bytes(144, 0x11));
  const kit::Bytes bmp = ReadBytes(f.dir / "4BMP0007.BMP");
  EXPECT_EQ(kit::Bytes(bmp.begin() + 118, bmp.end()), (kit::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11}));

  EXPECT_THROW(ExportMaskedBitmap(f.ctx, f.list, 8, {}, PictureSize{2000, 2000}, "A"), kit::FormatError);
}

TEST(MiscWriter, TerminatorLinesOutsideTheChunkAreRefused) {
  Folder f;
  kit::Bytes t(1000, 0);
  t[0] = 200, t[2] = 16;
  for (int k = 0; k < 200; ++k) t[4 + 2 * k] = static_cast<std::uint8_t>((404 + 2 * k) & 0xFF), t[5 + 2 * k] = static_cast<std::uint8_t>((404 + 2 * k) >> 8);
  t[4 + 2 * 199] = 0xFF, t[5 + 2 * 199] = 0x7F;  // the last line starts far past the end
  MiscExporter misc;
  EXPECT_THROW(misc.Export(f.ctx, f.list, 90, t, "A"), kit::FormatError);
}

}  // namespace
}  // namespace vexilo
