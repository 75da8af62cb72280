// The import of the episodes without a graphics archive, end to end: every fixture game is
// exported, imported and exported again; the pictures and LIST.TXT must come back the same,
// a second import must give the same files again, and edits must reach the game.
#include <gtest/gtest.h>

#include "graphics/images/runlength.h"
#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/graphics/procedures/own_files_support.h"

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
  // Every picture converted again: the same game files and the same DATA.BAK.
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
  // The export's empty LIST.TXT lists nothing to import: the import of its export works, the
  // game file stays as it was, and the list is left where it was.
  test::Outcome o = test::RunOn(12, "-IMPORT");
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_TRUE(std::filesystem::exists(f.gfx() / "LIST.TXT"));
  EXPECT_TRUE(std::filesystem::exists(f.gfx() / "DATA.BAK"));
  EXPECT_EQ(f.Game("EGAMOXY.MOX"), g.files["EGAMOXY.MOX"]);
  ASSERT_EQ(test::RunOn(12).status, 0);
  ExpectSameFiles(first, Exported(f));
}

}  // namespace
}  // namespace vexilo

namespace vexilo {
namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// An exported episode ready for edits in GFX\.
struct Exported1 {
  GameFolder f;
  OwnGame g;
  explicit Exported1(OwnGame game) : g(std::move(game)) {
    f.Put(g);
    EXPECT_EQ(test::RunOn(g.episode).status, 0);
  }
  std::string List() const { return ReadText(f.gfx() / "LIST.TXT"); }
  void SetList(const std::string& text) const { kit::test::WriteText(f.gfx() / "LIST.TXT", text); }
  void PutBmp(const std::string& name, const kit::Bytes& bmp) const { kit::test::WriteBytes(f.gfx() / name, bmp); }
};

TEST(OwnFilesImport, SpriteWidthsWarnAboveFiftySixPixelsAndMustBeWholeBytes) {
  struct Case {
    std::size_t bmpWidth;
    bool warns;
    int status;
  };
  for (const Case& c : {Case{112, false, 0}, Case{120, true, kExitFatal}, Case{128, true, 0}}) {
    SCOPED_TRACE(c.bmpWidth);
    Exported1 e(test::BuildLatchGame(1));
    e.PutBmp("1SPR0000.BMP", test::MakeBmp(256, c.bmpWidth, 4, [](std::size_t x, std::size_t) { return int(x % 32); }));
    test::Outcome o = test::RunOn(1, "-IMPORT -WARNINGS");
    EXPECT_EQ(o.status, c.status) << o.output;
    EXPECT_EQ(o.output.find("Sprite 1SPR0000.BMP exceeds maximum width of 56 pixels") != std::string::npos, c.warns)
        << o.output;
    if (c.status == kExitFatal) {
      EXPECT_NE(o.output.find("ERROR WITH FILE GFX\\1SPR0000.BMP\n"), std::string::npos) << o.output;
      EXPECT_NE(o.output.find("Image width not divisible by 8!"), std::string::npos) << o.output;
    }
  }
}

TEST(OwnFilesImport, AnOriginWithoutACommaIsErrorElevenNamingTheLine) {
  Exported1 e(test::BuildLatchGame(1));
  e.SetList(Replace(e.List(), "\"SPRITE1\" [3,-2]", "\"SPRITE1\" [16]"));
  test::Outcome o = test::RunOn(1, "-IMPORT");
  EXPECT_EQ(o.status, kExitFatal);
  EXPECT_NE(o.output.find("ERROR WITH FILE    1: 1SPR0001.BMP \"SPRITE1\" [16] \n" + test::Stars() +
                          "\n\nIncorrect LIST format; sprite offset entry should be [offh,offv], e.g. '[16,-8]'"),
            std::string::npos)
      << o.output;
  EXPECT_EQ(e.f.Game("EGAHEAD.VN1"), e.g.files["EGAHEAD.VN1"]);  // nothing written
}

TEST(OwnFilesImport, WarningsOfLargeFontsAndPictures) {
  Exported1 e(test::BuildLatchGame(1));
  // 16 x 17 font tiles; a fullscreen picture of noise taller than the screen packs to more
  // than 32768 bytes (a 320 x 200 one cannot).
  e.PutBmp("1FON0000.BMP", test::MakeBmp(16, 128, 136, [](std::size_t x, std::size_t y) { return int((x + y) % 16); }));
  e.PutBmp("1EXT0000.BMP", test::MakeBmp(16, 320, 240, [](std::size_t x, std::size_t y) { return int(((x * 2654435761u) ^ (y * 40503u)) >> 9 & 15); }));
  test::Outcome o = test::RunOn(1, "-IMPORT -WARNINGS");
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("Nonfatal error with file GFX\\1FON0000.BMP\n*"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("Too many 8x8 font entries!"), std::string::npos);
  EXPECT_NE(o.output.find("Nonfatal error with file GAME\\FINALE.VN1\n*"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("Image file is too complex\\large."), std::string::npos);
  const kit::Bytes header = e.f.Game("EGAHEAD.VN1");
  EXPECT_EQ(header[16] | header[17] << 8, 272);
  EXPECT_GT(e.f.Game("FINALE.VN1").size(), 32768u);
  // Without the switch the same import is silent.
  o = test::RunOn(1, "-IMPORT");
  EXPECT_EQ(o.output.find("Nonfatal"), std::string::npos) << o.output;
}

TEST(OwnFilesImport, Mx2LimitsStopTheImportBeforeAnyFileIsWritten) {
  {
    Exported1 e(test::BuildMx2Game());
    e.PutBmp("9BMP0000.BMP", test::MakeBmp(16, 640, 200, [](std::size_t x, std::size_t) { return int(x % 16); }));
    test::Outcome o = test::RunOn(9, "-IMPORT");
    EXPECT_EQ(o.status, kExitFatal);
    EXPECT_NE(o.output.find("ERROR WITH FILE EGALATCH should be 13232B\n"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("Current size is 16278 "), std::string::npos) << o.output;
    EXPECT_TRUE(GameFolder::Files(e.f.game()) == e.g.files);
  }
  {
    Exported1 e(test::BuildMx2Game());
    e.SetList(Replace(e.List(), "   9: 9SPR0009.BMP", " 250: 9SPR0009.BMP"));
    test::Outcome o = test::RunOn(9, "-IMPORT -WARNINGS");
    EXPECT_EQ(o.status, kExitFatal);
    EXPECT_NE(o.output.find("Nonfatal error with file GAME\\EGAHEAD.MX2\n"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("ERROR WITH FILE EGAHEAD should be 26192B\n"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("Current size is 32256 "), std::string::npos) << o.output;
    EXPECT_TRUE(GameFolder::Files(e.f.game()) == e.g.files);
  }
}

// One large image listed many times: the plane file stops at 16 MB, at the image that passes
// it, instead of growing with every line (8000 lines would need gigabytes).
TEST(OwnFilesImport, OneImageListedManyTimesStopsAtThePlaneFileLimit) {
  Exported1 e(test::BuildLatchGame(1));
  // 2040 x 257 pixels: 65535 bytes a plane, 262140 in all; the 65th passes 16 MB.
  e.PutBmp("1BMP0000.BMP", test::MakeBmp(16, 2040, 257, [](std::size_t x, std::size_t y) { return int((x + y) % 16); }));
  std::string lines;
  for (int i = 0; i < 80; ++i) lines += "  " + std::to_string(i) + ": 1BMP0000.BMP \"TITLE\"\r\n";
  e.SetList(Replace(e.List(), "   0: 1BMP0000.BMP \"TITLE\"\r\n", lines));
  std::size_t converted = 0;
  Procedures p = StandardProcedures();
  p.importLatchFiles = [&converted, inner = p.importLatchFiles](Context& ctx, ImportJob& job) {
    try {
      inner(ctx, job);
    } catch (...) {
      converted = job.cache.conversions();
      throw;
    }
  };
  test::Run run = test::RunIn({"-IMPORT", "-EPISODE=01", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"}, p);
  EXPECT_EQ(run.status, kExitFatal);
  EXPECT_NE(run.output.find("ERROR WITH FILE GFX\\LIST.TXT\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("more than 16 MB of planes"), std::string::npos) << run.output;
  EXPECT_LE(converted, 70u);
  EXPECT_TRUE(GameFolder::Files(e.f.game()) == e.g.files);
}

TEST(OwnFilesImport, NamesThatReachOutsideTheirFolderAreRefused) {
  struct Case {
    const char* what;
    int episode;
    std::string from, to;
  };
  const Case cases[] = {
      {"a sprite file", 9, ":S_CHUNK1.MX2", ":..\\S_CHUNK1.MX2"},
      {"a sprite picture", 1, "1SPR0001.BMP", "C:\\1SPR0001.BMP"},
      {"an image picture", 13, "1BMP0000.BMP", "../1BMP0000.BMP"},
      {"a tile set", 3, "LEVEL005: \"OTHER", "LEVEL005: \"..\\OTHER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exported1 e(c.episode == 9   ? test::BuildMx2Game()
                : c.episode == 3 ? test::BuildLatchGame(3, {.tilehead = true})
                : c.episode == 13 ? test::BuildFndGame()
                                  : test::BuildLatchGame(c.episode));
    e.SetList(Replace(e.List(), c.from, c.to));
    test::Outcome o = test::RunOn(c.episode, "-IMPORT");
    EXPECT_EQ(o.status, kExitFatal);
    EXPECT_NE(o.output.find("ERROR WITH FILE GFX\\LIST.TXT\n"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("it is refused"), std::string::npos) << o.output;
    EXPECT_TRUE(GameFolder::Files(e.f.game()) == e.g.files);
  }
}

// A refused name of LIST.TXT is shown with its control characters escaped, so that a list
// cannot send codes to the terminal.
TEST(OwnFilesImport, ARefusedNameIsShownWithItsControlCharactersEscaped) {
  Exported1 e(test::BuildLatchGame(1));
  e.SetList(Replace(e.List(), "1SPR0001.BMP", "C:\\1SPR\x1B[2J0001.BMP"));
  test::Outcome o = test::RunOn(1, "-IMPORT");
  EXPECT_EQ(o.status, kExitFatal);
  EXPECT_NE(o.output.find("1SPR\\x1B[2J0001.BMP"), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find('\x1B'), std::string::npos) << o.output;
}

TEST(OwnFilesImport, MissingPicturesLeaveEmptyEntriesAndUntouchedGameFiles) {
  Exported1 e(test::BuildLatchGame(1));
  const std::string list = e.List();
  fs::remove(e.f.gfx() / "1BMP0001.BMP");
  fs::remove(e.f.gfx() / "1SPR0002.BMP");  // its hit box is in the list
  fs::remove(e.f.gfx() / "1EXT0000.BMP");
  kit::test::WriteBytes(e.f.game() / "FINALE.VN1", kit::Bytes{1, 2, 3});
  ASSERT_EQ(test::RunOn(1, "-IMPORT").status, 0);
  EXPECT_EQ(e.f.Game("FINALE.VN1"), (kit::Bytes{1, 2, 3}));
  fs::remove(e.f.game() / "FINALE.VN1");
  ASSERT_EQ(test::RunOn(1).status, 0);
  // The image is an empty picture now, the sprite has none; the lines stay as they were.
  EXPECT_EQ(e.f.Gfx("1BMP0001.BMP").size(), 118u);
  EXPECT_FALSE(fs::exists(e.f.gfx() / "1SPR0002.BMP"));
  EXPECT_NE(e.List().find("   2: 1SPR0002.BMP \"SPRITE2\"  (1,0,28,4)\r\n"), std::string::npos) << e.List();
  EXPECT_EQ(e.List(), Replace(list, "   0: 1EXT0000.BMP \"FINALE\"\r\n", ""));
}

TEST(OwnFilesImport, EditsReachTheGameAndCommentsAndFileSwitchesMayGo) {
  Exported1 e(test::BuildLatchGame(10));
  // A new 16x16 tile sheet, a sprite with its hit box redrawn, a comment, no ":" line.
  auto sheet = [](std::size_t x, std::size_t y) { return int((x / 16 + y / 16 * 3) % 16); };
  e.PutBmp("1TIL0000.BMP", test::MakeBmp(16, 208, 48, sheet));
  auto sprite = [](std::size_t x, std::size_t y) {
    if (x < 16) return int((x + y) % 32);
    return x - 16 >= 2 && x - 16 <= 5 && y >= 1 && y <= 2 ? 12 : 8;
  };
  e.PutBmp("1SPR0000.BMP", test::MakeBmp(256, 32, 3, sprite));
  std::string list = Replace(e.List(), "\r\n:EGASPRIT.QNT\r\n", "\r\n");
  list = Replace(list, "\"KEY\"", "\"KEY\"  # the key picture");
  e.SetList(list);
  ASSERT_EQ(test::RunOn(10, "-IMPORT").status, 0);
  ASSERT_EQ(test::RunOn(10).status, 0);
  test::ExpectBmp(e.f.Gfx("1TIL0000.BMP"), "sheet", 4, 208, 48, sheet);
  test::ExpectBmp(e.f.Gfx("1SPR0000.BMP"), "sprite", 8, 32, 3, sprite);
  EXPECT_NE(e.List().find("   1: 1BMP0001.BMP \"KEY\"\r\n"), std::string::npos);
  EXPECT_NE(e.List().find("\r\n:EGASPRIT.QNT\r\n"), std::string::npos);
  const kit::Bytes header = e.f.Game("EGAHEAD.QNT");
  EXPECT_EQ(header[28] | header[29] << 8, 39);
  // Sprite 0's hit box in game units (1 per pixel).
  const std::size_t table = header[12] | header[13] << 8;
  EXPECT_EQ(header[table + 8], 2);
  EXPECT_EQ(header[table + 10], 1);
  EXPECT_EQ(header[table + 12], 5);
  EXPECT_EQ(header[table + 14], 2);
  EXPECT_EQ(header[table + 32], 3);  // record 1: one byte wider
}

// With -BACKUP the import keeps a copy of every game file it rewrites, under the file's name
// with the extension BAK; files it leaves alone (extra tile sets, the executable) get none.
TEST(OwnFilesImport, BackupKeepsACopyOfEveryGameFileItRewrites) {
  struct Case {
    const char* what;
    OwnGame game;
    std::set<std::string> rewritten;
  } cases[] = {
      {"episode 3 with extra tile sets", test::BuildLatchGame(3, {.tilehead = true}),
       {"EGAHEAD.VN3", "EGALATCH.VN3", "EGASPRIT.VN3", "FINALE.VN3", "TILEHEAD.VN3"}},
      {"episode 9", test::BuildMx2Game(),
       {"EGAHEAD.MX2", "EGALATCH.MX2", "EGATILES.MX2", "INTRO.MX2", "PROGPIC.MX2", "STARPIC.MX2", "S_CHUNK1.MX2",
        "S_CHUNK2.MX2", "S_FRANK.MX2", "S_MASTER.MX2", "S_MOXY.MX2", "TITLE2.MX2"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder f;
    f.Put(c.game);
    ASSERT_EQ(test::RunOn(c.game.episode).status, 0);
    const auto before = GameFolder::Files(f.game());
    test::Outcome o = test::RunOn(c.game.episode, "-IMPORT -BACKUP");
    ASSERT_EQ(o.status, 0) << o.output;
    auto after = GameFolder::Files(f.game());
    for (const std::string& name : c.rewritten) {
      const std::string copy = name.substr(0, name.size() - 3) + "BAK";
      ASSERT_TRUE(after.count(copy)) << copy;
      EXPECT_TRUE(after.at(copy) == before.at(name)) << copy << " is not the old " << name;
      after.erase(copy);
    }
    std::set<std::string> names;
    for (const auto& [name, bytes] : after) names.insert(name);
    std::set<std::string> beforeNames;
    for (const auto& [name, bytes] : before) beforeNames.insert(name);
    EXPECT_EQ(names, beforeNames) << "no other copies";
  }
}

}  // namespace
}  // namespace vexilo
