// The import's reading of LIST.TXT: section headers, item fields, file names.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/base/fileops.h"
#include "graphics/images/archive_classes.h"
#include "graphics/images/bmp.h"
#include "graphics/images/listfile.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
using Box = std::array<std::int64_t, 4>;
using Origin = std::array<std::int64_t, 2>;

// A name counts wherever it stands in the line, in either case, so remarks after it do no harm.
// The order of the search matters: "Unmasked Bitmaps" contains "masked bitmaps", and trying the
// masked name first would send unmasked sections to the wrong class.
TEST(ListScan, SectionHeadersAreFoundByTheFirstNameTheyContain) {
  struct Case {
    const char* line;
    std::optional<ArchiveSection> section;
  } cases[] = {
      {"~Fonts:", ArchiveSection::Fonts},
      {"~Unmasked Bitmaps:", ArchiveSection::Bitmaps},
      {"~   masked bitmaps: the ones with holes", ArchiveSection::MaskedBitmaps},
      {"~Sprites: (edited)", ArchiveSection::Sprites},
      {"~Unmasked 8x8 tiles:", ArchiveSection::Tiles8},
      {"~MASKED 8X8 TILES:", ArchiveSection::MaskedTiles8},
      {"~Unmasked 16x16 tiles:", ArchiveSection::Tiles16},
      {"~Masked 16x16 tiles:", ArchiveSection::MaskedTiles16},
      {"~misc files:", ArchiveSection::Misc},
      {"~Pictures", std::nullopt},
      {"~EXTRA TILESETS", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FindArchiveSection(c.line), c.section) << c.line;
}

TEST(ListScan, ItemLinesGiveChunkFileNameAndSpriteFields) {
  // Round brackets give the box, square ones the origin, and the number after them the shifts.
  // Values left out repeat the last one given: (5) becomes 5,5,5,5 and ( 1, 2 ) becomes 1,2,2,2. A
  // chunk without digits is 0, and one too large stops at 1,000,000,000,000.
  struct Case {
    std::string line;
    std::int64_t chunk;
    const char* name;
    std::int64_t shifts;
    std::optional<Box> box;
    std::optional<Origin> origin;
  } cases[] = {
      {"  12: 4SPR0012.BMP" + std::string(19, ' ') + "[16,-8]   4", 12, "4SPR0012.BMP", 4, std::nullopt, Origin{16, -8}},
      {"  11: 4SPR0011.BMP (-1,0,9,5)                  2", 11, "4SPR0011.BMP", 2, Box{-1, 0, 9, 5}, std::nullopt},
      {"   7: 4SPR0007.BMP (5)", 7, "4SPR0007.BMP", 0, Box{5, 5, 5, 5}, std::nullopt},
      {"   9: X.BMP ( 1, 2 ) [3]", 9, "X.BMP", 0, Box{1, 2, 2, 2}, Origin{3, 3}},
      {"   3: 4FONT0003.000", 3, "4FONT0003.000", 0, std::nullopt, std::nullopt},
      {"  15:4TIL-16-UNMASKED.BMP", 15, "4TIL-16-UNMASKED.BMP", 0, std::nullopt, std::nullopt},
      {"\t71:  README  ", 71, "README", 0, std::nullopt, std::nullopt},
      {"  72: NAME.TXT and a remark", 72, "NAME.TXT", 0, std::nullopt, std::nullopt},
      {"  73: DEMO1.VN4 )(", 73, "DEMO1.VN4", 0, std::nullopt, std::nullopt},
      {"-5: A.BMP", -5, "A.BMP", 0, std::nullopt, std::nullopt},
      {"Note: keep", 0, "keep", 0, std::nullopt, std::nullopt},
      {"99999999999999999999999999: A", 1'000'000'000'000, "A", 0, std::nullopt, std::nullopt},
      {"x: ", 0, "", 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto item = ParseArchiveItem(c.line);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->chunk, c.chunk);
    EXPECT_EQ(item->fileName, c.name);
    EXPECT_EQ(item->shifts, c.shifts);
    EXPECT_EQ(item->hitBox, c.box);
    EXPECT_EQ(item->origin, c.origin);
  }
  // One character after the colon decides: "x: " is an item with an empty name, "x:" is no item.
  for (const char* line : {"", "ab", "x:", "no colon in this line"}) EXPECT_FALSE(ParseArchiveItem(line)) << line;
}

TEST(ListScan, LinesAndFileNames) {
  // CR LF together, a lone CR and a lone LF each end one line. A line end at the very end of the
  // text starts no further line.
  EXPECT_EQ(SplitListLines("a\r\nb\rc\nd"), (std::vector<std::string_view>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitListLines("x\r\n\r\n"), (std::vector<std::string_view>{"x", ""}));
  EXPECT_TRUE(SplitListLines("").empty());
  for (const char* ok : {"4BMP0005.BMP", "DEMO0.VN4", "TILES..BMP", "README", "a b.txt"}) EXPECT_TRUE(IsPlainFileName(ok)) << ok;
  // A name from the list must stay a single name inside the graphics folder, so separators, a
  // drive colon, the two dot names and control characters are refused. Dots within a name, as in
  // TILES..BMP, are fine.
  for (const char* bad : {"", ".", "..", "..\\X.BMP", "GFX/X.BMP", "C:X.BMP", "\\X", "A\x1F.BMP", "A\x7F"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

}  // namespace
}  // namespace vexilo
