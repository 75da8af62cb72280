// The sample game: its pictures import into an archive episode that exports them again byte
// for byte, and they are ordinary BMP files another reader takes.
#include <gtest/gtest.h>

#include "graphics/frontend/vexilo.h"
#include "graphics/sample/sample_game.h"
#include "tests/graphics/archive/bmp_decoder.h"
#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadBytes;

TEST(SampleGame, ImportsIntoAnEpisodeThatExportsTheSameFiles) {
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  sample::WriteSampleGame("SAMPLE", "SAMPLE\\ART");
  ASSERT_TRUE(fs::exists(dir / "SAMPLE" / "VORN4E.EXE"));

  // Found by its stand-in executable: no episode switch.
  test::Run run = test::RunIn({"-IMPORT", "-FILEPATH='SAMPLE'", "-BMPATH='SAMPLE\\ART'"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Total graphics chunks: 92 \n"), std::string::npos) << run.output;
  for (const char* f : {"EGAGRAPH.VN4", "EGAHEAD.VN4", "EGADICT.VN4"}) EXPECT_TRUE(fs::exists(dir / "SAMPLE" / f)) << f;

  run = test::RunIn({"-FILEPATH='SAMPLE'", "-BMPATH='EXPORT'"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Masked 16x16 tiles start at 52 ...\nMisc files start at 88 ...\nTotal number of chunks is 93 \n"),
            std::string::npos)
      << run.output;
  std::size_t files = 0;
  for (const sample::SampleFile& f : sample::SampleGraphics()) {
    ++files;
    EXPECT_EQ(ReadBytes(dir / "EXPORT" / f.name), f.bytes) << f.name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "EXPORT"), fs::directory_iterator()), static_cast<long>(files));
}

TEST(SampleGame, PicturesAreOrdinaryBmpFiles) {
  int pictures = 0;
  for (const sample::SampleFile& f : sample::SampleGraphics()) {
    if (!f.name.ends_with(".BMP")) continue;
    ++pictures;
    const test::DecodedBmp d = test::DecodeBmp(f.bytes);
    EXPECT_EQ(d.error, "") << f.name;
    if (f.name == "4SPR0010.BMP") {
      // The hero's hit box, columns 4..11 of the right half, over all 24 rows.
      ASSERT_EQ(d.width, 32u);
      EXPECT_EQ(d.at(16 + 4, 0), 12);
      EXPECT_EQ(d.at(16 + 11, 23), 12);
      EXPECT_EQ(d.at(16 + 3, 10), 8);
      EXPECT_EQ(d.at(0, 0), 16) << "transparent around the hero";
    }
    if (f.name == "4TIL-16-MASKED.BMP") {
      ASSERT_EQ(d.width, 288u);
      for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) ASSERT_EQ(d.at(x, y), 16) << "masked tile 0 is empty";
    }
  }
  EXPECT_EQ(pictures, 3 + 2 + 4 + 4 + 1);
}

// vexilo_sample answers --help and -h in any case with its usage, and writes nothing.
TEST(SampleProgram, VexiloSampleAnswersHelpWithItsUsage) {
  for (const char* ask : {"--help", "-h", "-H", "--HELP"}) {
    kit::test::TempDir dir;
    const auto r = kit::test::RunProgram("vexilo_sample", {ask}, dir.path());
    EXPECT_EQ(r.status, 0) << ask;
    EXPECT_EQ(r.output.rfind("Usage: vexilo_sample [FOLDER]\n", 0), 0u) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << ask;
  }
}

}  // namespace
}  // namespace vexilo
