/*
 * Pins down, with tables of inputs and exact results, the text and byte formats around exported
 * pictures: file names, LIST.TXT and the conversion cache. The list tests go from whole text to
 * single values: line ends are repaired, a file is checked and written back, item lines are split
 * and bracketed fields are read as numbers. No state passes between tests; those that touch the
 * disk first enter their own temporary folder, because the list's folder is given as a relative
 * path.
 */
#include <gtest/gtest.h>

#include "graphics/base/error.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/list_sections.h"
#include "graphics/images/listfile.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadText;
using kit::test::TempDir;
using kit::test::WriteText;

// The name takes the first digit of the episode's decimal form, so 12 and 19 both give 1, and the
// number is cut to its last four digits: 12345 becomes 2345. Numbers 10000 apart therefore share a
// name.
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

// A carriage return is added just where a line feed lacks one; an existing pair stays single and a
// lone carriage return is kept.
TEST(ListFile, RepairTurnsBareLineFeedsIntoCrLf) {
  EXPECT_EQ(RepairLineEnds("a\nb\r\nc\n\n"), "a\r\nb\r\nc\r\n\r\n");
  EXPECT_EQ(RepairLineEnds("\nx\ry"), "\r\nx\ry");
  EXPECT_EQ(RepairLineEnds(""), "");
}

TEST(ListFile, PrepareChecksRepairsAndWritesBack) {
  TempDir dir;
  fs::create_directory(dir / "gfx");
  kit::test::ScopedChdir cd(dir.path());
  // The file is stored in lower case while the call asks for GFX\, so the lookup must ignore case,
  // and the repaired text must go back into the file that was found, not into a second LIST.TXT.
  WriteText(dir / "gfx" / "list.txt", "~Fonts:\n   1: 4FON0001.BMP\n");
  EXPECT_EQ(PrepareListFile("GFX\\"), "~Fonts:\r\n   1: 4FON0001.BMP\r\n");
  EXPECT_EQ(ReadText(dir / "gfx" / "list.txt"), "~Fonts:\r\n   1: 4FON0001.BMP\r\n");
}

TEST(ListFile, PrepareFailsOnMissingEmptyOrOldLists) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  // Returns the error's code and file name, or 0 and an empty name when the list is accepted; an
  // exception of another type escapes and fails the test.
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
  // This text lacks the section heading that the accepted list above begins with. Its bare line
  // feed is still there afterwards, which shows that a rejected list is not repaired on disk.
  WriteText(dir / "LIST.TXT", "   1: 4FON0001.BMP\n");
  EXPECT_EQ(codeOf(""), std::make_pair(17, std::string("LIST.TXT")));
  EXPECT_EQ(ReadText(dir / "LIST.TXT"), "   1: 4FON0001.BMP\n") << "an old list is left as it was";
}

// Numbers in LIST.TXT: blanks, a sign, digits; the first other character ends them.
TEST(ListSections, ValuesReadASignedNumberUpToTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"  12: X", 12}, {"-8]", -8}, {"+7", 7}, {" 3 4", 3}, {"x1", 0}, {"", 0}, {"- 5", 0},
      {"123456789012345", 999999999},  // held at a large value instead of overflowing
  };
  for (const auto& c : cases) EXPECT_EQ(ListValue(c.text), c.value) << c.text;
}

// The own-files sections' item lines: index, BMP name, quoted game name, and the fields after
// the closing quote. Without a double quote the picture counts as missing: no BMP name, the
// game name "UnNamed.", the whole rest as fields; an unclosed quote runs to the end of the line.
TEST(ListSections, PictureItemsSplitIntoIndexNamesAndFields) {
  struct Case {
    const char* line;
    std::int64_t index;
    const char *bmp, *game, *fields;
  } cases[] = {
      {"  12: 1SPR0012.BMP  \"Hero\" [16,-8] (1,2,3,4)", 12, "1SPR0012.BMP", "Hero", " [16,-8] (1,2,3,4)"},
      {"   3:   1BMP0003.BMP [1,2]", 3, "", "UnNamed.", "1BMP0003.BMP [1,2]"},
      {"5: X.BMP \"Long name", 5, "X.BMP", "Long name", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto item = ParseListPictureItem(c.line);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->index, c.index);
    EXPECT_EQ(item->bmpName, c.bmp);
    EXPECT_EQ(item->gameName, c.game);
    EXPECT_EQ(item->fields, c.fields);
  }
  EXPECT_FALSE(ParseListPictureItem("a note without a colon"));
}

// A bracketed field gives its comma-separated values in turn; when the commas run out the
// last value read is repeated, so "(5)" is the hit box 5, 5, 5, 5.
TEST(ListSections, FieldsRepeatTheirLastValueWhenTheCommasRunOut) {
  struct Case {
    const char* fields;
    char open, close;
    std::size_t count;
    std::vector<std::int64_t> values;
    bool comma;
  } cases[] = {
      {" [16,-8] (1,2,3,4)", '[', ']', 2, {16, -8}, true},
      {" [16,-8] (1,2,3,4)", '(', ')', 4, {1, 2, 3, 4}, true},
      {"(5)", '(', ')', 4, {5, 5, 5, 5}, false},
      {"(1,-2)", '(', ')', 4, {1, -2, -2, -2}, true},
      {"(9, -3 ,7)", '(', ')', 4, {9, -3, 7, 7}, true},
      {"(1,2,3,4,5)", '(', ')', 4, {1, 2, 3, 4}, true},
      {"[16]", '[', ']', 2, {16, 16}, false},
      {"()", '(', ')', 4, {0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    // Starts as the opposite of the expected answer, so a ListField that left it unset would fail.
    bool comma = !c.comma;
    auto values = ListField(c.fields, c.open, c.close, c.count, &comma);
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, c.values);
    EXPECT_EQ(comma, c.comma);
  }
  bool comma = true;
  EXPECT_FALSE(ListField(" [1,2]", '(', ')', 4, &comma));
  EXPECT_FALSE(comma);
  EXPECT_FALSE(ListField("(1,2", '(', ')', 4));
}

TEST(ConversionCache, SerializesSlotsSignatureEpisodeAndBody) {
  ConversionCache cache;
  cache.StartBody("~X\r\n");
  cache.newSlots()[985] = 8010;
  kit::Bytes file = cache.Serialize(15);
  kit::ByteReader r(file, "DATA.BAK");
  // The file is 8000 bytes of four-byte slots, 6 bytes of BM and length, and 4 bytes of body. The
  // length at 8002 covers the 6 as well: 6 + 4 = 10. Slot 985 sits at 985 * 4 = 3940, and the last
  // three places hold the body's offset 8000, the signature and the episode.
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
  // The ranges end at slot 1979. The places of slots 1997 to 1999 hold the fixed values checked in
  // the test above, so no category may reach them.
  EXPECT_FALSE(CategoryOfSlot(1980).has_value());
  EXPECT_FALSE(CategoryOfSlot(1996).has_value());
}

}  // namespace
}  // namespace vexilo
