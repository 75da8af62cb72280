// The export of the episodes without a graphics archive, end to end: fixture games of every
// such episode are exported and every picture file and LIST.TXT are checked against the
// pictures the games were built from.
#include <gtest/gtest.h>

#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/graphics/ownfiles/own_files_support.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadText;
using test::GameFolder;
using test::OwnGame;

void ExpectExport(const OwnGame& g, const std::string& extra = {}) {
  GameFolder f;
  f.Put(g);
  test::Outcome o = test::RunOn(g.episode, extra);
  ASSERT_EQ(o.status, 0) << o.output;
  const std::string list = test::ExpectExportedPictures(g, f);
  EXPECT_EQ(ReadText(f.gfx() / "LIST.TXT"), list);
}

TEST(OwnFilesExport, LatchEpisodesWriteEveryPictureAndTheirList) {
  for (int episode : {1, 2, 3, 10}) {
    SCOPED_TRACE(episode);
    ExpectExport(test::BuildLatchGame(episode));
  }
}

TEST(OwnFilesExport, LzwCodedLatchFilesAreReadFromCopiesThatAreRemovedAgain) {
  GameFolder f;
  OwnGame g = test::BuildLatchGame(2, {.lzw = true});
  f.Put(g);
  test::Outcome o = test::RunOn(2);
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("EGALATCH.VN2 is LZW compressed, decompressing...done\n"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("EGASPRIT.VN2 is LZW compressed, decompressing...done\n"), std::string::npos) << o.output;
  // The list names the game's own sprite file, the one an import writes.
  EXPECT_EQ(ReadText(f.gfx() / "LIST.TXT"), test::ExpectExportedPictures(g, f));
  EXPECT_FALSE(fs::exists(f.game() / "EGAL.VN2"));
  EXPECT_FALSE(fs::exists(f.game() / "EGAS.VN2"));
  EXPECT_EQ(f.Game("EGALATCH.VN2"), g.files["EGALATCH.VN2"]);
}

TEST(OwnFilesExport, TileheadTakesThePlaceOfTheLatchTiles) {
  OwnGame g = test::BuildLatchGame(3, {.tilehead = true});
  ExpectExport(g);
}

TEST(OwnFilesExport, SpriteBaseMovesEveryLocation) {
  ExpectExport(test::BuildLatchGame(10, {.spriteBase = 48}));
}

TEST(OwnFilesExport, Mx2FilesWithAndWithoutHeaderFiles) {
  ExpectExport(test::BuildMx2Game());
  GameFolder f;
  OwnGame g = test::BuildMx2Game({.inExecutable = true});
  f.Put(g);
  test::Outcome o = test::RunOn(9);
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("EGAHEAD.MX2 not found, extracting from executable... done.\n"
                          "EGALATCH.MX2 not found, extracting from executable... done.\n"),
            std::string::npos)
      << o.output;
  EXPECT_EQ(ReadText(f.gfx() / "LIST.TXT"), test::ExpectExportedPictures(g, f));
}

TEST(OwnFilesExport, OmbFndAndTheSinglePictureFile) {
  ExpectExport(test::BuildOmbGame());
  ExpectExport(test::BuildFndGame());
  ExpectExport(test::BuildMoxyGame());
}

}  // namespace
}  // namespace vexilo
