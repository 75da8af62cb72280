// The import's side of the pictures: pixels back to planes, reading BMP files with their
// checks, and the conversion cache in DATA.BAK.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "graphics/images/bmp.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/planar.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
using kit::test::ReadBytes;
using kit::test::TempDir;
using kit::test::WriteBytes;

// The seed fixes the sequence, so a failure can be repeated with the same bytes.
kit::Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  kit::Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(g());
  return b;
}

TEST(PixelsToPlanes, IsTheReverseOfPlanesToPixels) {
  // The planes of PlanesToPixels' own example: pixels 7 3 5 1 6 2 4 8, +16 at both ends.
  PlaneSet four = PixelsToPlanes(4, kit::Bytes{0x73, 0x51, 0x62, 0x48});
  // Plane 0 collects bit 0 of each pixel, leftmost pixel in the top bit: 7 3 5 1 are odd and 6 2 4
  // 8 even, which gives 11110000 or 0xF0. Plane 3 is set for the 8 alone, hence 0x01.
  EXPECT_EQ(four.count, 4);
  EXPECT_EQ(four.MaskLast(), (kit::Bytes{0xF0, 0xCC, 0xAA, 0x01}));
  PlaneSet five = PixelsToPlanes(5, kit::Bytes{23, 3, 5, 1, 6, 2, 4, 24});
  EXPECT_EQ(five.MaskLast(), (kit::Bytes{0xF0, 0xCC, 0xAA, 0x01, 0x81}));
  // Only the fifth plane changes place; the four colour planes keep their order.
  EXPECT_EQ(five.MaskFirst(), (kit::Bytes{0x81, 0xF0, 0xCC, 0xAA, 0x01}));

  // A short last group counts its missing pixels as 0; bits above the mask are ignored.
  EXPECT_EQ(PixelsToPlanes(4, kit::Bytes{0x7F}).MaskLast(), (kit::Bytes{0xC0, 0xC0, 0xC0, 0x40}));
  // Masked to five bits, 0xE0 is 0 and 0x3F is 31, so each plane has just its second pixel set:
  // 0x40.
  EXPECT_EQ(PixelsToPlanes(5, kit::Bytes{0xE0, 0x3F}).MaskLast(), (kit::Bytes{0x40, 0x40, 0x40, 0x40, 0x40}));
  EXPECT_EQ(PixelsToPlanes(4, kit::Bytes{}).length(), 0u);

  for (int bits : {4, 5}) {
    // Each plane is 37 bytes and the planes follow one another without gaps, so the source already
    // has the order that MaskLast returns.
    const std::size_t planes = bits == 5 ? 5 : 4, n = 37;
    const kit::Bytes source = RandomBytes(n * planes, static_cast<unsigned>(bits));
    const kit::Bytes pixels = PlanesToPixels(bits, source, n, 0, n);
    EXPECT_EQ(PixelsToPlanes(bits, pixels).MaskLast(), source) << bits;
  }
}

TEST(PixelsToPlanes, PlaneBuffersCollectPadAndJoin) {
  PlaneBuffers b;
  b.Append(PixelsToPlanes(5, kit::Bytes(8, 31)));
  b.Append(PixelsToPlanes(4, kit::Bytes{0x11, 0x11, 0x11, 0x11}));  // no mask: the fifth buffer stays
  // Eight pixels of 31 give 0xFF in all five planes. The four bytes of 0x11 are eight pixels of
  // colour 1, adding 0xFF to plane 0 and 0 to planes 1 to 3.
  EXPECT_EQ(b.plane[0], (kit::Bytes{0xFF, 0xFF}));
  EXPECT_EQ(b.plane[4], (kit::Bytes{0xFF}));
  EXPECT_EQ(b.RoundedPlaneSize(), 16u);
  // With false, only the four colour planes grow to 3 bytes, filled with zeros. The mask keeps its
  // single byte, so the joined result has 4 * 3 + 1 = 13 bytes.
  b.PadTo(3, false);
  EXPECT_EQ(b.Joined(true), (kit::Bytes{0xFF, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF}));
  b.Clear();
  EXPECT_EQ(b.Joined(true), kit::Bytes{});
}

// A graphics folder with a context, and a cache to read against.
struct Gfx {
  // The order of these members matters, as they are built from top to bottom: the folder must
  // exist before it is made current, and the console before the Context that is built on it.
  TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
  kit::CaptureConsole console;
  Context ctx{console};
  Gfx() {
    std::filesystem::create_directory(dir / "GFX");
    ctx.settings.graphicsFolder = "GFX\\";
    ctx.settings.palette = BuildPalette(std::nullopt, false);
  }
  // A BMP as the export writes it, pixel (x, y) of colour `colour(x, y)`.
  kit::Bytes Write(const std::string& name, int colours, std::size_t width, std::size_t height,
                   const std::function<int(std::size_t, std::size_t)>& colour) {
    BmpFile bmp = CreateBmp(ctx, colours, width, height, name);
    for (std::size_t y = 0; y < height; ++y) {
      auto row = bmp.Row(y);
      for (std::size_t x = 0; x < width; ++x) {
        const auto c = static_cast<std::uint8_t>(colour(x, y));
        // One byte a pixel for 256 colours, two pixels a byte with the left one in the high half
        // for 16, and eight with the leftmost in bit 7 for 2. The narrower forms are ORed in, so
        // they count on rows that start as zeros. Colours are not cut to size: an odd pixel above
        // 15 would also set bits of its left neighbour, which is why a test that compares
        // 16-colour pixels passes Pattern % 16.
        if (colours == 256) row[x] = c;
        else if (colours == 16) row[x / 2] |= static_cast<std::uint8_t>(x % 2 ? c : c << 4);
        else row[x / 8] |= static_cast<std::uint8_t>(c << (7 - x % 8));
      }
    }
    bmp.Close();
    return ReadBytes(dir / "GFX" / name);
  }
  void Put(const std::string& name, const kit::Bytes& b) { WriteBytes(dir / "GFX" / name, b); }
};

// A width or height of 0 accepts any size, while the colour count is compared in each case.
// Without a slot the picture is converted but not stored.
BmpExpectation Expect(std::size_t width, std::size_t height, int colours, BmpRows rows = BmpRows::SplitHalves,
                      std::optional<std::size_t> slot = std::nullopt) {
  return BmpExpectation{width, height, colours, rows, slot};
}

// Gives 0 to 31, the whole range of five planes. As 7 is odd, 32 neighbouring pixels in a row all
// differ, so a shifted or swapped pixel shows. Pixel (5, 1) is (35 + 3) % 32 = 6.
int Pattern(std::size_t x, std::size_t y) { return static_cast<int>((x * 7 + y * 3) % 32); }

TEST(ReadBmp, ReadsBackWhatTheExportWrote) {
  Gfx g;
  ConversionCache cache;
  g.Write("A.BMP", 16, 16, 3, [](std::size_t x, std::size_t y) { return Pattern(x, y) % 16; });
  BmpPicture a = ReadBmp(g.ctx, cache, "A.BMP", Expect(16, 3, 16));
  EXPECT_EQ(a.path, "GFX\\A.BMP");
  EXPECT_EQ(a.width, 16u);
  EXPECT_EQ(a.height, 3u);
  // 16 pixels at two a byte are 8 bytes, times 3 rows. The padding of BMP rows is not part of the
  // pixels.
  ASSERT_EQ(a.pixels.size(), 24u);
  for (std::size_t y = 0; y < 3; ++y)
    for (std::size_t x = 0; x < 16; ++x) {
      const int v = a.pixels[y * 8 + x / 2];
      EXPECT_EQ(x % 2 ? v & 15 : v >> 4, Pattern(x, y) % 16) << x << "," << y;
    }

  g.Write("B.BMP", 256, 8, 2, Pattern);
  BmpPicture full = ReadBmp(g.ctx, cache, "B.BMP", Expect(0, 0, 256, BmpRows::FullWidth));
  // Split rows put the left 4 of the 8 columns into pixels and the other 4 into rightHalf, each
  // with a row length of 4.
  BmpPicture split = ReadBmp(g.ctx, cache, "B.BMP", Expect(0, 0, 256, BmpRows::SplitHalves));
  for (std::size_t y = 0; y < 2; ++y)
    for (std::size_t x = 0; x < 8; ++x) {
      EXPECT_EQ(full.pixels[y * 8 + x], Pattern(x, y));
      EXPECT_EQ(x < 4 ? split.pixels[y * 4 + x] : split.rightHalf[y * 4 + x - 4], Pattern(x, y));
    }
  EXPECT_TRUE(full.rightHalf.empty());
  // One for A and two for B: reading the same file again counts again, and the count goes up in
  // ReadBmp, without a call of PlanesOfPicture.
  EXPECT_EQ(cache.conversions(), 3u);

  // Two colours are left to the caller.
  const kit::Bytes term = g.Write("T.BMP", 2, 40, 200, [](std::size_t x, std::size_t) { return x > 3 ? 1 : 0; });
  BmpPicture t = ReadBmp(g.ctx, cache, "T.BMP", Expect(0, 200, 2));
  EXPECT_TRUE(t.pixels.empty());
  EXPECT_EQ(t.file, term);
}

// Returns the message code a read ends with (0 for none, -1 for a damaged file).
int CodeOf(Gfx& g, const kit::Bytes& file, const BmpExpectation& expect) {
  g.Put("X.BMP", file);
  ConversionCache cache;
  try {
    ReadBmp(g.ctx, cache, "X.BMP", expect);
  } catch (const VexiloError& e) {
    EXPECT_EQ(e.fileName(), "GFX\\X.BMP");
    return e.code();
  } catch (const kit::FormatError& e) {
    EXPECT_EQ(e.fileName(), "GFX\\X.BMP");
    return -1;
  }
  return 0;
}

TEST(ReadBmp, ChecksSizeColoursCompressionAndShape) {
  Gfx g;
  const kit::Bytes good = g.Write("G.BMP", 16, 16, 4, Pattern);
  // Returns a copy of the good file with some bytes replaced. The offsets are those of the BMP
  // header: 18 width, 22 height, 28 bits a pixel, 30 compression, 34 image size, with numbers low
  // byte first. A height of FC FF FF FF is -4, which in a BMP means rows stored from the top, and
  // {0, 1} makes it 256 where the file has 4 rows.
  auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    kit::Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  struct Case {
    const char* what;
    kit::Bytes file;
    BmpExpectation expect;
    int code;
  } cases[] = {
      {"as written", good, Expect(16, 4, 16), 0},
      {"any size", good, Expect(0, 0, 16), 0},
      {"wrong width", good, Expect(8, 4, 16), 3},
      {"wrong height", good, Expect(16, 5, 16), 4},
      {"wrong colour count", good, Expect(16, 4, 256), 5},
      {"24 bits a pixel", with(28, {24}), Expect(16, 4, 16), 5},
      {"RLE-compressed", with(30, {2}), Expect(16, 4, 16), 20},
      {"not a BMP", with(0, {'P', 'K'}), Expect(16, 4, 16), -1},
      {"rows stored top first", with(22, {0xFC, 0xFF, 0xFF, 0xFF}), Expect(0, 0, 16), -1},
      {"taller than its rows", with(22, {0, 1}), Expect(0, 0, 16), -1},
      {"absurd width", with(18, {0xFF, 0xFF, 0xFF, 0x7F}), Expect(0, 0, 16), -1},
      {"image size beyond the file", with(34, {0xFF, 0xFF, 0, 0}), Expect(0, 0, 16), -1},
      {"header cut short", kit::Bytes(good.begin(), good.begin() + 40), Expect(0, 0, 16), -1},
      // Rows of no bytes cost nothing, however many the header states (the size check
      // that refuses them comes later).
      {"no width, two billion rows", with(18, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), Expect(0, 0, 16), 0},
      {"one pixel wide, two billion rows", with(18, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), Expect(0, 0, 16), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOf(g, c.file, c.expect), c.code) << c.what;
}

TEST(ReadBmp, TrailingBytesDeclaredByTheImageSizeAreDropped) {
  Gfx g;
  const kit::Bytes plain = g.Write("P.BMP", 256, 8, 2, Pattern);
  kit::Bytes padded = plain;
  padded[34] = 8 * 2 + 2;  // the image size says two bytes more than width * height
  padded.push_back(0xEE);
  padded.push_back(0xEE);
  g.Put("Q.BMP", padded);
  ConversionCache cache;
  BmpPicture p = ReadBmp(g.ctx, cache, "P.BMP", Expect(0, 0, 256, BmpRows::FullWidth));
  BmpPicture q = ReadBmp(g.ctx, cache, "Q.BMP", Expect(0, 0, 256, BmpRows::FullWidth));
  EXPECT_EQ(q.pixels, p.pixels);
  // The trimmed file with its size field made true is what DATA.BAK keeps.
  kit::Bytes expected = plain;
  // The image size stays at the 18 the file stated, although only 16 bytes of pixels are kept.
  expected[34] = 18;
  EXPECT_EQ(q.file, expected);

  // A wrong file-size field is corrected in the kept copy too.
  kit::Bytes wrongSize = plain;
  // The file has 1078 + 16 = 1094 bytes, which fits in the two low bytes, so clearing them makes
  // the whole field 0.
  wrongSize[2] = 0;
  wrongSize[3] = 0;
  g.Put("R.BMP", wrongSize);
  EXPECT_EQ(ReadBmp(g.ctx, cache, "R.BMP", Expect(0, 0, 256, BmpRows::FullWidth)).file, plain);
}

TEST(ReadBmp, BytesInMemoryAreCheckedAndUnpackedWithoutAFile) {
  // A 16 x 2 sprite picture: row 0 colours 0..15, row 1 all 12; the right half is its box.
  BmpImage image(256, 16, 2, BuildPalette(std::nullopt, false));
  for (std::size_t x = 0; x < 16; ++x) image.Row(0)[x] = static_cast<std::uint8_t>(x), image.Row(1)[x] = 12;
  // The name is only a label here, used in errors; the bytes come from memory. Checking and
  // unpacking are two steps, and the caller unpacks after the check has passed.
  BmpPicture pic = CheckBmp(image.bytes(), "S.BMP", BmpExpectation{.width = 16, .colours = 256, .slot = std::nullopt});
  EXPECT_EQ(pic.width, 16u);
  EXPECT_EQ(pic.height, 2u);
  EXPECT_EQ(pic.file, image.bytes());
  EXPECT_TRUE(pic.pixels.empty()) << "nothing unpacked before UnpackBmpRows";
  UnpackBmpRows(pic, BmpRows::SplitHalves, true);
  EXPECT_EQ(pic.pixels, (kit::Bytes{0, 1, 2, 3, 4, 5, 6, 7, 12, 12, 12, 12, 12, 12, 12, 12}));
  EXPECT_EQ(pic.rightHalf, (kit::Bytes{8, 9, 10, 11, 12, 13, 14, 15, 12, 12, 12, 12, 12, 12, 12, 12}));
  // The corners are the first and last pixels of colour 12 in reading order, not the smallest and
  // largest columns. In the right half the first is at (4, 0) and the last at (7, 1); row 1 also
  // has colour 12 at column 0, but left stays 4.
  EXPECT_EQ(DrawnHitBox(pic), (std::array<std::int64_t, 4>{4, 0, 7, 1}));
  try {
    CheckBmp(image.bytes(), "S.BMP", BmpExpectation{.colours = 16, .slot = std::nullopt});
    ADD_FAILURE() << "a 256-colour picture where 16 colours are expected";
  } catch (const VexiloError& e) {
    EXPECT_EQ(e.message(), MessageCode::WrongColourCount);
    EXPECT_EQ(e.fileName(), "S.BMP");
  }
}

TEST(ConversionCache, EveryPictureIsConvertedAndItsRecordHoldsTheBmpPlanesAndTrailer) {
  Gfx g;
  g.Write("S.BMP", 256, 16, 4, Pattern);
  const std::size_t slot = *ClassSlot(SlotClass::Sprite, 3);
  // Sprite slots start at 1480, so index 3 gives 1483.
  ASSERT_EQ(slot, 1483u);
  const CacheTrailer box = {1, 0, 2, 0, 3, 0, 4, 0};

  ConversionCache first;
  // The body has to be started with the list text before records are added, since they are placed
  // behind it.
  first.StartBody("~LIST\r\n");
  BmpPicture pic = ReadBmp(g.ctx, first, "S.BMP", Expect(0, 0, 256, BmpRows::SplitHalves, slot));
  EXPECT_FALSE(pic.pixels.empty());
  // The planes come from the left half alone, the box going in as the trailer. The call also adds
  // the record to the cache, because the picture carries a slot.
  const CacheRecord converted = PlanesOfPicture(first, pic, pic.pixels, box);
  EXPECT_EQ(converted.planes.count, 5);
  // The left half is 8 pixels wide and 4 rows high: 32 pixels, so 4 bytes a plane.
  EXPECT_EQ(converted.planes.length(), 4u);
  EXPECT_EQ(converted.planes.MaskLast(), PixelsToPlanes(5, pic.pixels).MaskLast());
  EXPECT_EQ(first.conversions(), 1u);
  const kit::Bytes bak = first.Serialize(4);
  // The record: the BMP, the plane length, five planes, the trailer.
  kit::ByteReader r(bak, "DATA.BAK");
  const std::uint32_t at = r.u32At(slot * 4);
  // The file opens with a table of 4-byte offsets, one for each slot: 2000 slots take 8000 bytes.
  // Then come 6 bytes and the 7 characters of the list text, and the first record starts right
  // after them.
  EXPECT_EQ(at, 8000u + 6 + 7);
  EXPECT_EQ(bak.size(), at + pic.file.size() + 4 + 5 * 4 + 8);
  EXPECT_EQ(r.u32At(at + pic.file.size()), 4u);
  EXPECT_EQ(kit::Bytes(bak.begin() + at, bak.begin() + at + static_cast<std::ptrdiff_t>(pic.file.size())), pic.file);
  EXPECT_EQ(kit::Bytes(bak.end() - 8, bak.end()), kit::Bytes(box.begin(), box.end()));
}

TEST(ConversionCache, APictureWithoutASlotIsConvertedButNotStored) {
  Gfx g;
  const kit::Bytes file = g.Write("B.BMP", 16, 8, 2, Pattern);
  ConversionCache none;
  none.StartBody("~\r\n");
  BmpPicture loose = ReadBmp(g.ctx, none, "B.BMP", Expect(0, 0, 16, BmpRows::SplitHalves, std::nullopt));
  const CacheRecord record = PlanesOfPicture(none, loose, loose.pixels);
  EXPECT_EQ(record.planes.count, 4);
  EXPECT_EQ(none.conversions(), 1u);
  // The body still has just its 6 bytes and the 3 characters of the text: without a slot no record
  // was added, though planes were returned.
  EXPECT_EQ(none.body().size(), 6u + 3);
  EXPECT_EQ(file.size(), loose.file.size());
}

// The classes lie next to each other, so an index beyond its class must give no slot and not run
// into the next one. Masked bitmap 879 is slot 979; 880 would be 980, which belongs to the first
// bitmap, and bitmap 500 would be 1480, the first sprite.
TEST(ConversionCache, ClassSlotsStayInTheirRanges) {
  struct Case {
    SlotClass cls;
    std::int64_t index;
    std::optional<std::size_t> slot;
  } cases[] = {
      {SlotClass::Fullscreen, 0, 0},       {SlotClass::Fullscreen, 19, 19},    {SlotClass::Fullscreen, 20, std::nullopt},
      {SlotClass::TileSheet, 3, 43},       {SlotClass::MiscPicture, 39, 99},   {SlotClass::MaskedBitmap, 879, 979},
      {SlotClass::MaskedBitmap, 880, std::nullopt}, {SlotClass::Bitmap, 0, 980}, {SlotClass::Bitmap, 500, std::nullopt},
      {SlotClass::Sprite, 499, 1979},      {SlotClass::Sprite, -1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassSlot(c.cls, c.index), c.slot) << c.index;
}

}  // namespace
}  // namespace vexilo
