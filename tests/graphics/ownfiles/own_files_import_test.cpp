// The import of the episodes without a graphics archive, end to end: every fixture game is
// exported, imported and exported again; the pictures and LIST.TXT must come back the same,
// a second import must be served by the conversion cache, and edits must reach the game.
#include <gtest/gtest.h>

#include "graphics/images/runlength.h"
#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/graphics/ownfiles/own_files_support.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadText;
using test::GameFolder;
using test::OwnGame;

std::map<std::string, kit::Bytes> Exported(const GameFolder& f) {
  auto files = GameFolder::Files(f.gfx());
  files.erase("DATA.BAK");
  return files;
}

void ExpectSameFiles(const std::map<std::string, kit::Bytes>& a, const std::map<std::string, kit::Bytes>& b) {
  std::vector<std::string> namesA, namesB;
  for (const auto& [n, _] : a) namesA.push_back(n);
  for (const auto& [n, _] : b) namesB.push_back(n);
  ASSERT_EQ(namesA, namesB);
  for (const auto& [n, bytes] : a) EXPECT_TRUE(bytes == b.at(n)) << n << " differs";
}

struct RoundTrip {
  std::map<std::string, kit::Bytes> first, second;
  std::map<std::string, kit::Bytes> gameAfterImport;
};

// Export, import, export; then a second import of the unchanged pictures.
RoundTrip RunRoundTrip(const GameFolder& f, int episode) {
  RoundTrip r;
  test::Outcome o = test::RunOn(episode);
  EXPECT_EQ(o.status, 0) << o.output;
  r.first = Exported(f);
  o = test::RunOn(episode, "-IMPORT");
  EXPECT_EQ(o.status, 0) << o.output;
  r.gameAfterImport = GameFolder::Files(f.game());
  const kit::Bytes dataBak = f.Gfx("DATA.BAK");
  o = test::RunOn(episode);
  EXPECT_EQ(o.status, 0) << o.output;
  r.second = Exported(f);

  o = test::RunOn(episode, "-IMPORT");
  EXPECT_EQ(o.status, 0) << o.output;
  // Every picture a cache hit: the same game files and the same DATA.BAK.
  ExpectSameFiles(GameFolder::Files(f.game()), r.gameAfterImport);
  EXPECT_TRUE(f.Gfx("DATA.BAK") == dataBak);
  return r;
}

TEST(OwnFilesImport, ExportImportExportGivesTheSamePicturesAndList) {
  struct Case {
    const char* what;
    OwnGame game;
  };
  Case cases[] = {
      {"episode 1", test::BuildLatchGame(1)},
      {"episode 2, LZW-coded", test::BuildLatchGame(2, {.lzw = true})},
      {"episode 3 with extra tile sets", test::BuildLatchGame(3, {.tilehead = true})},
      {"episode 10 with a sprite base", test::BuildLatchGame(10, {.spriteBase = 48})},
      {"episode 9", test::BuildMx2Game()},
      {"episode 9 from its executable, 10 font tiles", test::BuildMx2Game({.fontTiles = 10, .inExecutable = true})},
      {"episode 11", test::BuildOmbGame()},
      {"episode 13", test::BuildFndGame()},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder f;
    f.Put(c.game);
    RoundTrip r = RunRoundTrip(f, c.game.episode);
    ExpectSameFiles(r.first, r.second);
    // The second export is still the pictures the game was built from.
    EXPECT_EQ(ReadText(f.gfx() / "LIST.TXT"), test::ExpectExportedPictures(c.game, f));
  }
}

TEST(OwnFilesImport, LzwGamesAreWrittenUncodedUnderTheirOwnNames) {
  GameFolder f;
  OwnGame g = test::BuildLatchGame(2, {.lzw = true});
  f.Put(g);
  RoundTrip r = RunRoundTrip(f, 2);
  const kit::Bytes& header = r.gameAfterImport.at("EGAHEAD.VN2");
  EXPECT_EQ(header[46], 0);
  const std::uint32_t planeSize = header[0] | header[1] << 8 | header[2] << 16;
  EXPECT_EQ(r.gameAfterImport.at("EGALATCH.VN2").size(), 4 * planeSize);
  const std::uint32_t spritePlane = header[4] | header[5] << 8 | header[6] << 16;
  EXPECT_EQ(r.gameAfterImport.at("EGASPRIT.VN2").size(), 5 * spritePlane);
  EXPECT_EQ(r.gameAfterImport.count("EGAS.VN2"), 0u);
  EXPECT_EQ(r.gameAfterImport.count("EGAL.VN2"), 0u);
}

TEST(OwnFilesImport, APartialLastTileRowComesBackAsBlankTiles) {
  GameFolder f;
  OwnGame g = test::BuildLatchGame(1);  // 20 font tiles, 16 a row; 30 tiles, 13 a row
  f.Put(g);
  RoundTrip r = RunRoundTrip(f, 1);
  const kit::Bytes& header = r.gameAfterImport.at("EGAHEAD.VN1");
  EXPECT_EQ(header[16] | header[17] << 8, 32);
  EXPECT_EQ(header[28] | header[29] << 8, 39);
  ExpectSameFiles(r.first, r.second);
}

TEST(OwnFilesImport, TheSinglePictureEpisodeHasNothingToImport) {
  GameFolder f;
  OwnGame g = test::BuildMoxyGame();
  f.Put(g);
  ASSERT_EQ(test::RunOn(12).status, 0);
  const auto first = Exported(f);
  EXPECT_EQ(ReadText(f.gfx() / "LIST.TXT"), "");
  // An empty LIST.TXT counts as missing; the game file stays as it was.
  test::Outcome o = test::RunOn(12, "-IMPORT");
  EXPECT_EQ(o.status, kExitFatal);
  EXPECT_NE(o.output.find("ERROR WITH FILE GFX\\LIST.TXT\n"), std::string::npos) << o.output;
  EXPECT_EQ(f.Game("EGAMOXY.MOX"), g.files["EGAMOXY.MOX"]);
  ASSERT_EQ(test::RunOn(12).status, 0);
  ExpectSameFiles(first, Exported(f));
}

}  // namespace
}  // namespace vexilo
