#include <gtest/gtest.h>

#include "graphics/base/error.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/listfile.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadText;
using kit::test::TempDir;
using kit::test::WriteText;

TEST(ChunkFileName, EpisodeDigitPrefixAndFourDigits) {
  struct Case {
    int episode;
    const char* prefix;
    int number;
    const char* extension;
    const char* name;
  } cases[] = {
      {4, "SPR", 12, "BMP", "4SPR0012.BMP"}, {12, "MOX", 0, "BMP", "1MOX0000.BMP"},
      {23, "BMP", 12345, "BMP", "2BMP2345.BMP"}, {9, "MSC", 9999, "BIN", "9MSC9999.BIN"},
      {19, "TIL", 3, "BMP", "1TIL0003.BMP"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChunkFileName(c.episode, c.prefix, c.number, c.extension), c.name);
}

TEST(ListFile, RepairTurnsBareLineFeedsIntoCrLf) {
  EXPECT_EQ(RepairLineEnds("a\nb\r\nc\n\n"), "a\r\nb\r\nc\r\n\r\n");
  EXPECT_EQ(RepairLineEnds("\nx\ry"), "\r\nx\ry");
  EXPECT_EQ(RepairLineEnds(""), "");
}

TEST(ListFile, PrepareChecksRepairsAndWritesBack) {
  TempDir dir;
  fs::create_directory(dir / "gfx");
  kit::test::ScopedChdir cd(dir.path());
  WriteText(dir / "gfx" / "list.txt", "~Fonts:\n   1: 4FON0001.BMP\n");
  EXPECT_EQ(PrepareListFile("GFX\\"), "~Fonts:\r\n   1: 4FON0001.BMP\r\n");
  EXPECT_EQ(ReadText(dir / "gfx" / "list.txt"), "~Fonts:\r\n   1: 4FON0001.BMP\r\n");
}

TEST(ListFile, PrepareFailsOnMissingEmptyOrOldLists) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  auto codeOf = [](const std::string& folder) {
    try {
      PrepareListFile(folder);
    } catch (const VexiloError& e) {
      return std::make_pair(e.code(), e.fileName());
    }
    return std::make_pair(0, std::string());
  };
  EXPECT_EQ(codeOf(""), std::make_pair(2, std::string("LIST.TXT")));
  WriteText(dir / "LIST.TXT", "");
  EXPECT_EQ(codeOf(""), std::make_pair(2, std::string("LIST.TXT")));
  EXPECT_TRUE(fs::exists(dir / "LIST.TXT")) << "a zero-length list counts as missing and is left alone";
  WriteText(dir / "LIST.TXT", "   1: 4FON0001.BMP\n");
  EXPECT_EQ(codeOf(""), std::make_pair(17, std::string("LIST.TXT")));
  EXPECT_EQ(ReadText(dir / "LIST.TXT"), "   1: 4FON0001.BMP\n") << "an old list is left as it was";
}

TEST(ConversionCache, SerializesSlotsSignatureEpisodeAndBody) {
  ConversionCache cache;
  cache.StartBody("~X\r\n");
  cache.newSlots()[985] = 8010;
  kit::Bytes file = cache.Serialize(15);
  kit::ByteReader r(file, "DATA.BAK");
  ASSERT_EQ(file.size(), 8000u + 6 + 4);
  EXPECT_EQ(r.u32At(0), 0u);
  EXPECT_EQ(r.u32At(985 * 4), 8010u);
  EXPECT_EQ(r.u32At(7988), 8000u);
  EXPECT_EQ(r.stringAt(7992, 4), "QNDR");
  EXPECT_EQ(r.u32At(7996), 15u);
  EXPECT_EQ(r.stringAt(8000, 2), "BM");
  EXPECT_EQ(r.u32At(8002), 10u);
  EXPECT_EQ(r.stringAt(8006, 4), "~X\r\n");
}

TEST(ConversionCache, SlotCategoriesByRange) {
  struct Case {
    std::size_t slot;
    const char* word;
    std::size_t first;
  } cases[] = {{0, "EXT", 0},     {19, "EXT", 0},    {20, "FON", 20},     {59, "TIL", 40},    {60, "MSC", 60},
               {99, "MSC", 60},   {100, "", 100},    {979, "", 100},      {980, "BMP", 980},  {1479, "BMP", 980},
               {1480, "SPR", 1480}, {1979, "SPR", 1480}};
  for (const auto& c : cases) {
    auto category = CategoryOfSlot(c.slot);
    ASSERT_TRUE(category.has_value()) << c.slot;
    EXPECT_EQ(category->word, c.word) << c.slot;
    EXPECT_EQ(category->firstSlot, c.first) << c.slot;
  }
  EXPECT_FALSE(CategoryOfSlot(1980).has_value());
  EXPECT_FALSE(CategoryOfSlot(1996).has_value());
}

}  // namespace
}  // namespace vexilo
