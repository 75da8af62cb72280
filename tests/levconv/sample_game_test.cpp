// The sample MOX game is a game the kit's programs take for the real one: ZUNDER3 extracts its
// levels as they were drawn, the editor's graphics files it writes locate and decode every
// drawn tile in the game's archive, and its MOXY.EXE is the game build SPLICER knows.

#include "levconv/sample/mox_game.h"

#include <gtest/gtest.h>

#include "levconv/mapdirectory.h"
#include "levconv/zunder3.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/records.h"
#include "patcher/dos/exe_loader.h"
#include "patcher/game.h"
#include "shared/chunk_header.h"
#include "shared/files.h"
#include "shared/huffman.h"
#include "tests/support/testsupport.h"

namespace zunder3::sample {
namespace {

class SampleGame : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSampleGame(folder());
    kit::CaptureConsole console;
    ASSERT_EQ(RunZunder3(Zunder3Context{console, folder()}), 0) << console.output();
    extracted = console.output();
  }
  std::string folder() const { return dir.path().string() + "/"; }
  kit::Bytes Read(const std::string& name) const { return kit::ReadFile(folder() + name); }

  kit::test::TempDir dir;
  std::string extracted;
};

TEST_F(SampleGame, ZunderExtractsTheLevelsAsTheyWereDrawn) {
  const std::vector<SampleLevel> levels = SampleLevels();
  ASSERT_FALSE(levels.empty());
  std::string lines;
  for (const SampleLevel& l : levels) lines += "Decompressing level " + std::to_string(l.slot) + " ...\n";
  EXPECT_EQ(extracted, lines);

  qor5::MapProject::Options options;
  options.folder = folder();
  qor5::MapProject project("MOX", options);
  project.Open(false);
  for (const SampleLevel& l : levels) {
    SCOPED_TRACE(l.name);
    project.LoadMap(l.slot);
    EXPECT_EQ(project.map.record.Name(), l.name);
    EXPECT_EQ(project.map.record.width, l.width);
    EXPECT_EQ(project.map.record.height, l.height);
    for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(project.map.planes[p], l.planes[p]) << "plane " << p;
  }
  // Every plane has something on it, and the levels use the icons and foreground pictures.
  for (const SampleLevel& l : levels)
    for (const auto& plane : l.planes)
      EXPECT_NE(std::count(plane.begin(), plane.end(), 0), static_cast<std::ptrdiff_t>(plane.size())) << l.name;
}

// The tile numbers GFXINFOE.MOX gives lead through EGAHEAD.MOX to chunks of EGAGRAPH.MOX that
// EGADICT.MOX decodes to exactly the drawn tiles; the tiles nothing is drawn for are empty.
TEST_F(SampleGame, TheExtractedGraphicsFilesFindEveryDrawnTile) {
  const qor5::GfxInfo gfx = qor5::GfxInfo::Parse(kit::ByteReader(Read("GFXINFOE.MOX"), "GFXINFOE.MOX"));
  const std::vector<std::uint32_t> header = kit::ReadChunkOffsets3(Read("EGAHEAD.MOX"), "EGAHEAD.MOX");
  const kit::Bytes archive = Read("EGAGRAPH.MOX");
  const kit::Bytes dictBytes = Read("EGADICT.MOX");
  const auto dict = kit::HuffmanDictionary::Load(dictBytes, "EGADICT.MOX");
  EXPECT_FALSE(dict.IsIdentity()) << "the tiles are packed with a code fitted to them";
  ASSERT_EQ(header.size(), kGraphicsChunks);

  const SampleTiles drawn = DrawnTiles();
  auto check = [&](std::uint16_t first, std::uint16_t count, const std::vector<kit::Bytes>& tiles, std::size_t bytes) {
    ASSERT_LE(tiles.size(), count);
    int present = 0;
    for (std::size_t t = 0; t < count; ++t) {
      const std::uint32_t at = header[first + t];
      const bool isDrawn = t < tiles.size() && !tiles[t].empty();
      ASSERT_EQ(at != kit::kEmptyChunkOffset, isDrawn) << "tile " << t;
      if (!isDrawn) continue;
      ASSERT_LT(at, archive.size());
      EXPECT_EQ(kit::HuffmanExpand(dict, archive, at, bytes), tiles[t]) << "tile " << t;
      ++present;
    }
    EXPECT_GT(present, 20);
  };
  check(gfx.firstTile[1], gfx.tiles[1], drawn.tiles, 128);
  check(gfx.firstMaskedTile[1], gfx.maskedTiles[1], drawn.masked, 160);
  EXPECT_EQ(drawn.masked[0], kit::Bytes{}) << "masked tile 0 stays blank";
  for (int icon = 1; icon <= kIcons; ++icon) EXPECT_EQ(drawn.masked[static_cast<std::size_t>(icon)].size(), 160u);
  EXPECT_EQ(drawn.masked[kFirstForegroundTile].size(), 160u);
}

TEST_F(SampleGame, MoxyExeIsTheGameBuildSplicerLoads) {
  const kit::Bytes exe = Read(kGameExecutable);
  const splicer::dos::MzHeader header = splicer::dos::ReadMzHeader(kit::ByteReader(exe, kGameExecutable));
  EXPECT_EQ(header.signature, splicer::dos::MzHeader::kSignature);
  const splicer::GameVersion* version = splicer::FindGameVersion(splicer::HeaderModuleSize(header));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(splicer::dos::LoadModuleSize(header, exe.size()), version->imageSize) << "the file holds the whole module";
  EXPECT_EQ(header.relocationCount, 0);
  // The title the program shows is the first text of its image, where a patch can reach it.
  const std::size_t image = std::size_t{header.headerParagraphs} * 16;
  EXPECT_EQ(std::string(exe.begin() + static_cast<std::ptrdiff_t>(image),
                        exe.begin() + static_cast<std::ptrdiff_t>(image + 20)),
            "MOXY sample game 1.0");
  EXPECT_EQ(Read("LEVEL01.MX3"), kit::ToBytes("The game's own file for level 1.\r\n"));
}

// mox_sample answers --help and -h in any case with its usage, and writes nothing.
TEST(SampleProgram, MoxSampleAnswersHelpWithItsUsage) {
  for (const char* ask : {"--help", "-h", "-H", "--HELP"}) {
    kit::test::TempDir dir;
    const auto r = kit::test::RunProgram("mox_sample", {ask}, dir.path());
    EXPECT_EQ(r.status, 0) << ask;
    EXPECT_EQ(r.output.rfind("Usage: mox_sample [FOLDER]\n", 0), 0u) << r.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << ask;
  }
}

}  // namespace
}  // namespace zunder3::sample
