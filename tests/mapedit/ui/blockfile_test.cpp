// Whole-file and block file access by DOS name.

#include "mapedit/ui/blockfile.h"

#include <gtest/gtest.h>

#include "tests/mapedit/ui/rig.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

class BlockFiles : public ::testing::Test {
 protected:
  kit::test::TempDir dir;
  // Names in the tests are relative to the current folder, so cd must follow dir, which has to
  // exist first and is destroyed last.
  kit::test::ScopedChdir cd{dir.path()};
  // Each byte equals its own offset, so a block that was read shows where it came from.
  std::vector<std::uint8_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  void SetUp() override { kit::test::WriteBytes(dir / "maptemp.ext", ten); }
};

TEST_F(BlockFiles, FileLengthFindsFilesWhateverTheirCase) {
  EXPECT_EQ(FileLength("MAPTEMP.EXT"), 10u);
  EXPECT_EQ(FileLength("MISSING.EXT"), 0u);
}

TEST_F(BlockFiles, ReadFileBlockReadsAPartOrTheWholeFileAndReturnsItsSize) {
  // Two bytes longer than the file, so that a write past the file's end would change the 0xEE
  // filling.
  std::vector<std::uint8_t> to(12, 0xEE);
  EXPECT_EQ(ReadFileBlock("MAPTEMP.EXT", to, 0, 0), 10u);  // length 0: the whole file
  EXPECT_TRUE(std::equal(ten.begin(), ten.end(), to.begin()));
  EXPECT_EQ(to[10], 0xEE);
  std::vector<std::uint8_t> part(3, 0xEE);
  // The result is the size of the whole file, not the three bytes copied.
  EXPECT_EQ(ReadFileBlock("maptemp.ext", part, 4, 3), 10u);
  EXPECT_EQ(part, (std::vector<std::uint8_t>{4, 5, 6}));
  EXPECT_EQ(ReadFileBlock("MAPTEMP.EXT", part, 8, 3), 10u);  // the file ends after two bytes
  // Only offsets 8 and 9 exist; the 6 is left from the read before.
  EXPECT_EQ(part, (std::vector<std::uint8_t>{8, 9, 6}));
  EXPECT_EQ(ReadFileBlock("MISSING.EXT", part, 0, 3), 0u);
  EXPECT_EQ(ReadFileBlock("MAPTEMP.EXT", part, 0, 4), 0u);  // more than the buffer holds
  // Length 0 asks for all ten bytes, which do not fit into three, so the result is 0 as for a
  // missing file.
  EXPECT_EQ(ReadFileBlock("MAPTEMP.EXT", part, 0, 0), 0u);
}

TEST_F(BlockFiles, WriteFileBlockCreatesAtOffsetZeroAndPatchesElsewhere) {
  std::vector<std::uint8_t> abc = {0xA, 0xB, 0xC};
  EXPECT_TRUE(WriteFileBlock("NEW.BIN", abc, 0, 3));
  EXPECT_EQ(kit::test::ReadBytes(dir / "NEW.BIN"), abc);
  EXPECT_TRUE(WriteFileBlock("MAPTEMP.EXT", abc, 0, 2));  // offset 0 replaces the file
  EXPECT_EQ(kit::test::ReadBytes(dir / "maptemp.ext"), (std::vector<std::uint8_t>{0xA, 0xB}));
  // A patch keeps the bytes before its offset and may lengthen the file: 0xA stays, and three
  // bytes from offset 1 make four.
  EXPECT_TRUE(WriteFileBlock("MAPTEMP.EXT", abc, 1, 3));
  EXPECT_EQ(kit::test::ReadBytes(dir / "maptemp.ext"), (std::vector<std::uint8_t>{0xA, 0xA, 0xB, 0xC}));
  EXPECT_TRUE(WriteFileBlock("MAPTEMP.EXT", abc, 6, 1));  // past the end: a gap of zeros
  EXPECT_EQ(kit::test::ReadBytes(dir / "maptemp.ext"), (std::vector<std::uint8_t>{0xA, 0xA, 0xB, 0xC, 0, 0, 0xA}));
  // Only a write at offset 0 creates a file; a patch needs an existing one.
  EXPECT_FALSE(WriteFileBlock("ABSENT.BIN", abc, 5, 3));
  EXPECT_FALSE(std::filesystem::exists(dir / "ABSENT.BIN"));
  EXPECT_FALSE(WriteFileBlock("NEW.BIN", abc, 0, 4));  // more than the source holds
  EXPECT_FALSE(WriteFileBlock("NOFOLDER/X.BIN", abc, 0, 3));
}

TEST_F(BlockFiles, LoadFileReadsIntoABlockOrEndsTheProgram) {
  MemoryManager memory;
  BlockOwner owner;
  LoadFile(memory, "MAPTEMP.EXT", owner);
  auto data = memory.Data(owner);
  ASSERT_EQ(data.size(), 10u);
  EXPECT_TRUE(std::equal(ten.begin(), ten.end(), data.begin()));
  BlockOwner other;
  // LoadFile returns no status: a missing file ends the program, and the message must carry the
  // name as it was given.
  EXPECT_EQ(test::QuitMessageOf([&] { LoadFile(memory, "GFXINFOE.EXT", other); }), "Error loading file GFXINFOE.EXT");
}

}  // namespace
}  // namespace qor5
