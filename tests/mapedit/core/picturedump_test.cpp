/*
 * Checks the picture dump from cell images to finished files by building pictures from a colour
 * formula and recomputing each pixel's colour with that same formula. CellPicture assembles the
 * planar picture, which the two encoders turn into ILBM or Apple Preferred bytes. Those bytes are
 * compared with a header written out by hand, walked row by row, or read back through netpbm and
 * the test's own Apple reader, so a layout error cannot hide behind a matching error in the
 * encoder. The last test covers the names of the dump files and needs no picture.
 */
#include "mapedit/core/picturedump.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/mapedit/core/cell_images.h"
#include "tests/mapedit/core/picture_readers.h"
#include "tests/mapedit/core/run_external.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

namespace fs = std::filesystem;
using kit::Bytes;
using test::ApplePicture;
using test::ParsePpm;
using test::Ppm;
using test::ReadApplePreferred;

// A picture of cellsWide x cellsHigh cells whose pixels follow MixedColour, assembled from
// cell images the way the dump command feeds them.
PlanarPicture CellPicture(std::uint32_t cellsWide, std::uint32_t cellsHigh, std::uint32_t pixels) {
  // The buffer lives outside the callback because the returned span points into it; a local one
  // would be gone when the callback returns. Every call overwrites it, so a span holds its cell
  // only until the next cell is asked for.
  Bytes image;
  auto picture = AssemblePicture(cellsWide, cellsHigh, pixels, [&](std::uint32_t c, std::uint32_t r) {
    image = test::CellImage(pixels, c, r, test::MixedColour);
    return std::span<const std::uint8_t>(image);
  });
  EXPECT_TRUE(picture.has_value());
  return *picture;
}

std::uint8_t ExpectedColour(std::uint32_t pixels, std::uint32_t x, std::uint32_t y) {
  return test::MixedColour(x / pixels, y / pixels, x % pixels, y % pixels);
}

// The top byte comes first: 0, 0, 0x03, 0x28 gives 3 x 256 + 40 = 808. Each byte shifted far is
// widened to unsigned first, since shifting a plain int by 24 could run into the sign bit.
std::uint32_t BE32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 | std::uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}

// Three cells by two, so that a swap of width and height or of column and row shows up.
TEST(PictureDump, CellRowsBecomePictureRowsPixelForPixel) {
  for (std::uint32_t pixels : {8u, 16u, 32u}) {
    const PlanarPicture p = CellPicture(3, 2, pixels);
    ASSERT_EQ(p.width, 3 * pixels);
    ASSERT_EQ(p.height, 2 * pixels);
    for (std::uint32_t y = 0; y < p.height; ++y)
      for (std::uint32_t x = 0; x < p.width; ++x)
        ASSERT_EQ(p.Pixel(x, y), ExpectedColour(pixels, x, y)) << pixels << " px, at " << x << "," << y;
  }
}

// A row goes in whole or not at all. The callback gives up at the last cell of the second row,
// when two cells of it are already composed, and neither the height nor the bytes may show a trace
// of them.
TEST(PictureDump, AnAbandonedRowLeavesThePictureAsItWas) {
  PlanarPicture p = StartPicture(3, 16);
  Bytes image;
  auto source = [&](std::uint32_t c, std::uint32_t r) {
    if (r == 1 && c == 2) return std::span<const std::uint8_t>();  // escape pressed
    image = test::CellImage(16, c, r, test::MixedColour);
    return std::span<const std::uint8_t>(image);
  };
  ASSERT_TRUE(AppendCellRow(p, 16, source));
  const Bytes afterFirstRow = p.rows;
  // No row number is passed, so it has to follow from the picture: 16 lines of 16-pixel cells make
  // this row 1, the one the callback abandons.
  EXPECT_FALSE(AppendCellRow(p, 16, source));
  EXPECT_EQ(p.height, 16u);
  EXPECT_EQ(p.rows, afterFirstRow);
  // The whole assembly gives nothing, not a picture holding just the finished first row.
  EXPECT_EQ(AssemblePicture(3, 2, 16, source), std::nullopt);

  // An empty span means stop, but a span of the wrong length is an error and throws. A 16 x 16
  // cell of four planes takes 128 bytes, not 100.
  auto wrongSize = [&](std::uint32_t, std::uint32_t) {
    image.assign(100, 0);
    return std::span<const std::uint8_t>(image);
  };
  EXPECT_THROW(AppendCellRow(p, 16, wrongSize), std::invalid_argument);
  EXPECT_EQ(p.rows, afterFirstRow);
}

TEST(PictureDump, IlbmOfThreeByTwoCellsHasTheFixedHeaderAndAn768ByteBody) {
  const Bytes file = EncodeIlbm(CellPicture(3, 2, 16));
  // The body is 6 bytes a plane row x 4 planes x 32 lines = 768. The FORM length adds 4 for the
  // ILBM tag, 28 for the BMHD chunk and 8 for the BODY chunk's own header: 808.
  const Bytes header{'F', 'O', 'R', 'M', 0, 0, 0x03, 0x28,  // 808
                     'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D', 0, 0, 0, 20,
                     0, 48, 0, 32,  // 48 x 32 pixels
                     0, 0, 0, 0,    // at 0,0
                     4, 0, 0, 0,    // planes, masking, compression, pad
                     0, 0, 1, 1,    // transparent colour, aspect
                     0x01, 0x40, 0, 200,  // page 320 x 200
                     'B', 'O', 'D', 'Y', 0, 0, 0x03, 0x00};  // 768
  ASSERT_EQ(file.size(), 48u + 768u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 48), header);
  EXPECT_EQ(BE32(file, 4), file.size() - 8) << "the FORM length counts everything after it";
}

// ILBM stores each plane row in whole 16-bit words, so an odd row gets one extra byte. Only
// 8-pixel cells in odd number can give one.
TEST(PictureDump, IlbmPlaneRowsOfOddByteLengthArePaddedWithZero) {
  struct Case {
    std::uint32_t cellsWide, cellsHigh, pixels;
    std::uint32_t paddedRow;  // bytes per plane row in the body
  } cases[] = {
      {3, 1, 8, 4},   // 3 bytes, padded
      {5, 2, 8, 6},   // 5 bytes, padded
      {2, 1, 8, 2},   // even: no padding
      {3, 1, 16, 6},  // 16-pixel cells are always even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cellsWide);
    const PlanarPicture p = CellPicture(c.cellsWide, c.cellsHigh, c.pixels);
    const Bytes file = EncodeIlbm(p);
    const std::uint32_t body = p.height * 4 * c.paddedRow;
    ASSERT_EQ(BE32(file, 44), body);
    ASSERT_EQ(BE32(file, 4), body + 40);
    ASSERT_EQ(file.size(), 48 + body);
    const std::uint32_t rowBytes = c.cellsWide * c.pixels / 8;
    for (std::uint32_t y = 0; y < p.height; ++y)
      for (std::uint32_t plane = 0; plane < 4; ++plane) {
        const std::size_t at = 48 + (std::size_t{y} * 4 + plane) * c.paddedRow;
        for (std::uint32_t i = 0; i < rowBytes; ++i)
          ASSERT_EQ(file[at + i], p.rows[std::size_t{y} * 4 * rowBytes + plane * rowBytes + i]);
        if (c.paddedRow != rowBytes) {
          ASSERT_EQ(file[at + rowBytes], 0) << "padding byte";
        }
      }
  }
}

TEST(PictureDump, EncodersRefusePicturesTheFormatsCannotHold) {
  EXPECT_THROW(EncodeIlbm(PlanarPicture::Blank(0, 8)), std::invalid_argument);
  EXPECT_THROW(EncodeIlbm(PlanarPicture::Blank(12, 8)), std::invalid_argument);
  // The width field has 16 bits, so 65535 is the most it can hold. 65536 is a multiple of 8 and
  // fails on its size alone.
  EXPECT_THROW(EncodeApplePreferred(PlanarPicture::Blank(65536, 1)), std::invalid_argument);
  // 16 x 4 pixels need 2 x 4 x 4 = 32 bytes; with 31 left, an encoder trusting width and height
  // would read past the end.
  PlanarPicture shortRows = PlanarPicture::Blank(16, 4);
  shortRows.rows.pop_back();
  EXPECT_THROW(EncodeIlbm(shortRows), std::invalid_argument);
}

TEST(PictureDump, NetpbmReadsEveryIlbmPixelForPixel) {
  // A missing converter fails the test instead of skipping it, so the outside check cannot drop
  // out unnoticed.
  ASSERT_TRUE(test::OnPath("ilbmtoppm")) << "netpbm's ilbmtoppm is missing: ./kit installs the Debian package netpbm";
  struct Case {
    std::uint32_t cellsWide, cellsHigh, pixels;
  } cases[] = {{3, 2, 16}, {3, 1, 8}, {5, 3, 8}, {5, 1, 16}, {2, 2, 32}};
  kit::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cellsWide) + "x" + std::to_string(c.cellsHigh) + " cells of " +
                 std::to_string(c.pixels));
    const PlanarPicture picture = CellPicture(c.cellsWide, c.cellsHigh, c.pixels);
    kit::test::WriteBytes(dir / "DUMP.LBM", EncodeIlbm(picture));
    test::External run;
    run.argv = {"ilbmtoppm", (dir / "DUMP.LBM").string()};
    run.output = dir / "dump.ppm";
    ASSERT_EQ(test::RunExternal(run), 0) << "ilbmtoppm rejected the file";
    const Ppm ppm = ParsePpm(kit::test::ReadBytes(dir / "dump.ppm"));
    ASSERT_EQ(ppm.width, picture.width);
    ASSERT_EQ(ppm.height, picture.height);
    // Without a colour map netpbm reads the 4-plane values as grey levels 0..15.
    ASSERT_EQ(ppm.maxValue, 15u);
    // ParsePpm takes everything after the header as pixels, so this catches missing and surplus
    // bytes before the loops index into them.
    ASSERT_EQ(ppm.rgb.size(), std::size_t{3} * ppm.width * ppm.height);
    for (std::uint32_t y = 0; y < ppm.height; ++y)
      for (std::uint32_t x = 0; x < ppm.width; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(ppm.rgb[(std::size_t{y} * ppm.width + x) * 3 + k], ExpectedColour(c.pixels, x, y))
              << "pixel " << x << "," << y;
  }
}

// A byte holds two pixels and each run of up to 64 bytes costs one flag byte: 17 cells of 16
// pixels are 272 pixels, 136 bytes, three runs, 139 packed.
TEST(PictureDump, ApplePreferredFileReadsBackPixelForPixel) {
  struct Case {
    std::uint32_t cellsWide, cellsHigh, pixels;
    std::uint32_t lineBytes, packedBytes;
  } cases[] = {
      {5, 1, 16, 40, 41},   // 80 pixels: one run
      {4, 1, 32, 64, 65},   // exactly one full run
      {5, 2, 32, 80, 82},   // 64 + 16
      {3, 2, 8, 12, 13},
      {17, 1, 16, 136, 139},  // 64 + 64 + 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cellsWide) + " cells of " + std::to_string(c.pixels));
    const PlanarPicture picture = CellPicture(c.cellsWide, c.cellsHigh, c.pixels);
    const Bytes file = EncodeApplePreferred(picture);
    const ApplePicture a = ReadApplePreferred(file);
    // The reader stops at the first fault and leaves the remaining fields unfilled, so nothing
    // else is worth comparing until this holds.
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.masterMode, 0);
    EXPECT_EQ(a.pixelsPerLine, picture.width);
    // Bits 0, 1 and 2 of the colour number add 0xA to blue, green and red, and bit 3 adds 5 to all
    // three. Entry 6 breaks the pattern: 0xA50 instead of 0xAA0, the brown of the standard EGA
    // palette.
    EXPECT_EQ(a.colours, (std::vector<std::uint16_t>{0x000, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xA50, 0xAAA, 0x555,
                                                     0x55F, 0x5F5, 0x5FF, 0xF55, 0xF5F, 0xFF5, 0xFFF}));
    ASSERT_EQ(a.lines.size(), picture.height);
    // 49 is 15 bytes up to the colour table, 32 for its sixteen entries and 2 for the line count.
    // Each line then adds 4 bytes of directory and its packed bytes.
    EXPECT_EQ(file.size(), 49 + 4 * picture.height + c.packedBytes * picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
      EXPECT_EQ(a.packedLengths[y], c.packedBytes);
      EXPECT_EQ(a.lineModes[y], 0);
      ASSERT_EQ(a.lines[y].size(), c.lineBytes);
      for (std::uint32_t x = 0; x < picture.width; ++x) {
        const std::uint8_t b = a.lines[y][x / 2];
        // The left pixel of each pair sits in the high four bits.
        ASSERT_EQ(x % 2 ? b & 0x0F : b >> 4, ExpectedColour(c.pixels, x, y)) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(PictureDump, ApplePreferredLinesArePackedInRunsOfAtMost64Bytes) {
  Bytes line(130);
  // Steps of 7 modulo 256 never repeat within 130 bytes, so a byte that is dropped, doubled or out
  // of order shows.
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(i * 7);
  struct Case {
    std::size_t n;
    std::vector<std::size_t> runs;
  } cases[] = {{0, {}}, {1, {1}}, {63, {63}}, {64, {64}}, {65, {64, 1}}, {130, {64, 64, 2}}};
  for (const Case& c : cases) {
    const Bytes packed = PackApplePreferredLine(std::span<const std::uint8_t>(line).first(c.n));
    Bytes expected;
    std::size_t from = 0;
    for (std::size_t run : c.runs) {
      // The flag is the count less one with the two top bits clear, which marks a run of literal
      // bytes. 64 gives 0x3F, the largest count the six low bits can hold.
      expected.push_back(static_cast<std::uint8_t>(run - 1));
      expected.insert(expected.end(), line.begin() + static_cast<std::ptrdiff_t>(from),
                      line.begin() + static_cast<std::ptrdiff_t>(from + run));
      from += run;
    }
    EXPECT_EQ(packed, expected) << c.n << " bytes";
    // The second term is the number of runs rounded up: 130 bytes give 193 / 64 = 3 flags, and an
    // empty line gives none.
    EXPECT_EQ(packed.size(), c.n + (c.n + 63) / 64);
  }
}

// The name is cut at the first dot and then to eight characters before it is judged, so a slash in
// ninth place does no harm while one in second place is refused.
TEST(PictureDump, FileNamesKeepEightCharactersBeforeTheFirstDot) {
  struct Case {
    std::string typed;
    DumpFormat format;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"maps.txt", DumpFormat::Ilbm, "maps.LBM"},
      {"maps.txt", DumpFormat::ApplePreferred, "maps.APP"},
      {"LEVEL1", DumpFormat::Ilbm, "LEVEL1.LBM"},
      {"abcdefghij", DumpFormat::Ilbm, "abcdefgh.LBM"},
      {"a.b.c", DumpFormat::ApplePreferred, "a.APP"},
      {"abcdefgh/x", DumpFormat::Ilbm, "abcdefgh.LBM"},  // only 8 characters are typed
      {"", DumpFormat::Ilbm, nullptr},
      {".txt", DumpFormat::Ilbm, nullptr},
      {"a\\b", DumpFormat::Ilbm, nullptr},
      {"../up", DumpFormat::Ilbm, nullptr},  // "" before the first dot
      {"a/b", DumpFormat::Ilbm, nullptr},
      {"c:maps", DumpFormat::ApplePreferred, nullptr},
      {std::string("a\0b", 3), DumpFormat::Ilbm, nullptr},
      // A name ending in ".PNG" asks for a PNG, whatever was chosen; the rule is the same
      // for the name before it.
      {"lake.png", DumpFormat::Ilbm, "lake.PNG"},
      {"lakedump.PNG", DumpFormat::ApplePreferred, "lakedump.PNG"},
      {"lakedumpXY.png", DumpFormat::Ilbm, "lakedump.PNG"},
      {"a.b.png", DumpFormat::Ilbm, "a.PNG"},
      {"lakedump.txt", DumpFormat::Ilbm, "lakedump.LBM"},
      {"lake.pngs", DumpFormat::Ilbm, "lake.LBM"},
      {".png", DumpFormat::Ilbm, nullptr},
      {"a/b.png", DumpFormat::ApplePreferred, nullptr},
  };
  for (const Case& c : cases) {
    // The format is settled from the full typed text, before any cutting. That is why
    // "lakedumpXY.png" still becomes a PNG although its name shrinks to "lakedump".
    const auto name = DumpFileName(c.typed, DumpFormatFor(c.typed, c.format));
    if (c.name) {
      ASSERT_TRUE(name.ok()) << c.typed;
      EXPECT_EQ(*name, c.name);
    } else {
      EXPECT_FALSE(name.ok()) << c.typed;
      EXPECT_EQ(name.refusal(), kDumpNameRefusal);
    }
  }
}

}  // namespace
}  // namespace qor5
