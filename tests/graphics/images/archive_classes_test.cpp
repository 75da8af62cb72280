// Planar conversion, the BMP layout, LIST.TXT fields and the chunk classes as pictures, without
// files.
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
  Folder() { ctx.settings.palette = BuildPalette(std::nullopt, false); }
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

TEST(ArchivePictures, ChunksBecomePicturesInMemory) {
  const Palette palette = BuildPalette(std::nullopt, false);
  // A bitmap whose chunk holds its first row only: the rows after it are black.
  BmpImage bitmap = UnmaskedBitmapPicture(kit::Bytes{0xFF, 0, 0, 0}, PictureSize{1, 2}, 7, "A", palette);
  EXPECT_EQ(bitmap.layout().fileSize, 118u + 2 * 4);
  EXPECT_EQ(kit::Bytes(bitmap.Row(0).begin(), bitmap.Row(0).end()), kit::Bytes(4, 0x11));
  EXPECT_EQ(kit::Bytes(bitmap.Row(1).begin(), bitmap.Row(1).end()), kit::Bytes(4, 0));

  // 16 units a pixel: a box of 1..2 x 0..0 inside an 8 x 1 sprite is drawn, one reaching past
  // the picture is not (LIST.TXT gets it) and comes back in pixels.
  SpriteEntry entry{1, 1, 0, 0, 16, 0, 32, 0, 1};
  SpritePicture drawn = SpriteSheetPicture(kit::Bytes(5, 0), entry, 16, 10, "A", palette);
  EXPECT_TRUE(drawn.boxDrawn);
  EXPECT_EQ(kit::Bytes(drawn.image.Row(0).begin() + 8, drawn.image.Row(0).end()),
            (kit::Bytes{8, 12, 12, 8, 8, 8, 8, 8}));
  entry.bottom = 16;
  SpritePicture listed = SpriteSheetPicture(kit::Bytes(5, 0), entry, 16, 10, "A", palette);
  EXPECT_FALSE(listed.boxDrawn);
  EXPECT_EQ((std::array<std::int64_t, 4>{listed.box.left, listed.box.top, listed.box.right, listed.box.bottom}),
            (std::array<std::int64_t, 4>{1, 0, 2, 1}));
  EXPECT_EQ(kit::Bytes(listed.image.Row(0).begin() + 8, listed.image.Row(0).end()), kit::Bytes(8, 8));

  kit::Bytes screen(4008, 7);
  EXPECT_EQ(DosScreenFileOf(screen).size(), 4000u);
  EXPECT_EQ(DosScreenFileOf(kit::Bytes(4000, 7)).size(), 4000u);
}

TEST(ArchivePictures, ASpriteRecordComesFromThePictureAndTheItem) {
  // A 16 x 2 sprite picture as ReadBmp gives it: the right half holds colour 12 at (3, 0) and
  // (5, 1); the item's own box is passed over.
  BmpPicture pic;
  pic.path = "S.BMP";
  pic.width = 32;
  pic.height = 2;
  pic.colours = 256;
  pic.rightHalf.assign(32, 8);
  pic.rightHalf[3] = 12;
  pic.rightHalf[16 + 5] = 12;
  ArchiveItem item;
  item.hitBox = std::array<std::int64_t, 4>{9, 9, 9, 9};
  item.origin = std::array<std::int64_t, 2>{-2, 1};
  item.shifts = 4;
  const SpritePictureEntry s = SpriteOfPicture(pic, item, 16);
  EXPECT_EQ(s.entry.widthBytes, 2u);
  EXPECT_EQ((std::array<std::int64_t, 4>{s.entry.left, s.entry.top, s.entry.right, s.entry.bottom}),
            (std::array<std::int64_t, 4>{48, 0, 80, 16}));
  EXPECT_EQ(s.entry.originX, -32);
  EXPECT_EQ(s.entry.shifts, 4);
  EXPECT_EQ(s.trailer, (CacheTrailer{48, 0, 0, 0, 80, 0, 16, 0}));

  pic.rightHalf.assign(32, 8);
  EXPECT_EQ(SpriteOfPicture(pic, item, 16).entry.left, 9 * 16) << "no colour 12: the item's box";
  item.origin = std::array<std::int64_t, 2>{4000, 0};
  try {
    SpriteOfPicture(pic, item, 16);
    ADD_FAILURE() << "an origin the table cannot hold";
  } catch (const VexiloError& e) {
    EXPECT_EQ(e.message(), MessageCode::SpriteValueOutOfRange);
  }
}

}  // namespace
}  // namespace vexilo
