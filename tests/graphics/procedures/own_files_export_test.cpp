// The export of the episodes without a graphics archive, end to end: fixture games of every
// such episode are exported and every picture file and LIST.TXT are checked against the
// pictures the games were built from.
#include <gtest/gtest.h>

#include "graphics/images/latch_pictures.h"
#include "graphics/images/runlength.h"
#include "graphics/images/sprite_files.h"
#include "graphics/procedures/latch_items.h"
#include "shared/huffman.h"
#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/graphics/procedures/own_files_support.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadText;
using test::GameFolder;
using test::OwnGame;

// Puts the game's files in a fresh folder, exports them and compares LIST.TXT with the list that
// ExpectExportedPictures builds while it checks the pictures. A failed ASSERT returns only from
// this helper, so a caller with several games goes on to the next one.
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

// The extra names EGAL.VN2 and EGAS.VN2 must be gone after the run, and the packed latch file must
// still hold the bytes it was given.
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

// With this option the builder leaves the latch tiles out and puts two sets of 26 tiles into files
// of their own, so the expected tiles come only from those sets.
TEST(OwnFilesExport, TileheadTakesThePlaceOfTheLatchTiles) {
  OwnGame g = test::BuildLatchGame(3, {.tilehead = true});
  ExpectExport(g);
}

// The builder puts 48 filler bytes before every sprite plane but leaves them out of the table's
// locations. A reader that ignored the base would show filler in place of the first sprites.
TEST(OwnFilesExport, SpriteBaseMovesEveryLocation) {
  ExpectExport(test::BuildLatchGame(10, {.spriteBase = 48}));
}

TEST(OwnFilesExport, Mx2FilesWithAndWithoutHeaderFiles) {
  ExpectExport(test::BuildMx2Game());
  {
    // With both files present the executable is not needed (its monochrome font is then not
    // exported).
    OwnGame g = test::BuildMx2Game();
    // The expected font is dropped together with the executable, because ExpectExportedPictures
    // works from what the game object still holds.
    g.files.erase("GLOOMIN.EXE");
    g.monoFont.reset();
    ExpectExport(g);
  }
  GameFolder f;
  // Now the header and latch planes exist only inside GLOOMIN.EXE, so the export has to take both
  // from there and say so, the header first.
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

namespace vexilo {
namespace {

// Overwrites two bytes, low byte first, and does not grow the buffer: `at + 2` must lie within a
// file the builder has made. 60000 is 0xEA60 and is stored as 60 EA.
void PutU16(kit::Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(kit::Bytes& b, std::size_t at, std::uint32_t v) {
  PutU16(b, at, v & 0xFFFF);
  PutU16(b, at + 2, v >> 16);
}

// Every kind of damaged file ends the export with a frame naming the file and a fatal status.
TEST(OwnFilesExport, DamagedFilesEndWithAnErrorNamingThem) {
  // `damage` changes a complete game in memory before it is written to disk, so each case differs
  // from a working game in one respect.
  struct Case {
    const char* what;
    int episode;
    std::function<void(test::OwnGame&)> damage;
    std::string file;     // named in the frame
    std::string message;  // a line of the frame
  };
  // Captures by value, since the returned function runs long after `cut` has ended. The size must
  // be below the file's own size, because resize would otherwise lengthen it with zeros.
  auto cut = [](const std::string& name, std::size_t size) {
    return [name, size](test::OwnGame& g) { g.files[name].resize(size); };
  };
  // The numbers follow the builders' layouts. The sprite segment is at 48 for the header, 64 for
  // four images, 128 * 4 to reach sprite 4 (sprite 3 has no picture) and 6 within the entry.
  // Fourteen tiles of 128 bytes are 1792, so 1000 leaves seven whole ones. The mono font's glyphs
  // start at 770 and the first takes 18 or 36 bytes, so 800 falls inside a glyph either way.
  const Case cases[] = {
      {"a header cut inside its fixed part", 1, cut("EGAHEAD.VN1", 20), "GAME\\EGAHEAD.VN1", "File is damaged"},
      {"a latch cut short", 1, cut("EGALATCH.VN1", 900), "GAME\\EGALATCH.VN1", "lies outside the file"},
      {"an image count beyond the table", 1, [](test::OwnGame& g) { PutU16(g.files["EGAHEAD.VN1"], 34, 60000); },
       "GAME\\EGAHEAD.VN1", "the image table"},
      {"a sprite count beyond the table", 10, [](test::OwnGame& g) { PutU16(g.files["EGAHEAD.QNT"], 40, 999); },
       "GAME\\EGAHEAD.QNT", "the sprite table"},
      {"a sprite segment past its file", 10,
       [](test::OwnGame& g) { PutU16(g.files["EGAHEAD.QNT"], 48 + 64 + 128 * 4 + 6, 0x7000); },
       "GAME\\EGASPRIT.QNT", "lies outside the sprite file"},
      {"a tile start past the planes", 2, [](test::OwnGame& g) { PutU32(g.files["EGAHEAD.VN2"], 30, 0x10000000); },
       "GAME\\EGALATCH.VN2", "lies outside the file"},
      {"a fullscreen picture cut short", 3, cut("FINALE.VN3", 3000), "GAME\\FINALE.VN3", "File is damaged"},
      {"a sprite file without HUFF", 9, [](test::OwnGame& g) { g.files["S_CHUNK1.MX2"][0] = 'X'; },
       "GAME\\S_CHUNK1.MX2", "File is not Huffman compressed or is corrupted!"},
      {"a picture that decodes without PIC", 9,
       [](test::OwnGame& g) {
         // The container unpacks properly; only the fourth byte is wrong, a T where the builder
         // writes a zero. The length 8 is given because the text contains zero bytes.
         g.files["STARPIC.MX2"] = kit::MakeHuffContainer(kit::ToBytes(std::string("PICT\1\0\1\0", 8) + std::string(4, 'x')));
       },
       "GAME\\STARPIC.MX2", "Decompressed huffman data is invalid or corrupted!"},
      {"a HUFF file shorter than it says", 9, cut("S_MOXY.MX2", 1040), "GAME\\S_MOXY.MX2",
       "Decompressed huffman data is invalid or corrupted!"},
      {"a Fendo picture without PIC", 13,
       [](test::OwnGame& g) { g.files["MENUPIC.FND"] = RleFeEncode(kit::ToBytes(std::string("PIX\0\1\0\1\0xxxx", 12))); },
       "GAME\\MENUPIC.FND", "File is not a Fendo screen file: PIX"},
      {"a 0xFE packet cut short", 11,
       [](test::OwnGame& g) {
         // The first four bytes, the unpacked length, stay. Two plain bytes follow, then a packet
         // with its mark and count but without the value byte that should end it.
         kit::Bytes& f = g.files["S_THUG.OMB"];
         f.resize(4);
         f.insert(f.end(), {0x10, 0x00, 0xFE, 0x05});
       },
       "GAME\\S_THUG.OMB", "a 0xFE packet"},
      {"a tile file with fewer tiles than counted", 11, cut("EGATILES.OMB", 1000), "GAME\\EGATILES.OMB", "14 tiles"},
      {"a picture offset past the end", 12, [](test::OwnGame& g) { PutU32(g.files["EGAMOXY.MOX"], 8, 99999); },
       "GAME\\EGAMOXY.MOX", "lies outside the file"},
      {"a picture count beyond the offsets", 12, [](test::OwnGame& g) { PutU32(g.files["EGAMOXY.MOX"], 0, 70000); },
       "GAME\\EGAMOXY.MOX", "its picture offsets"},
      {"a mono font cut inside a glyph", 13, cut("EGAFONT0.FND", 800), "GAME\\EGAFONT0.FND", "glyph"},
      {"an executable of the wrong size", 9,
       [](test::OwnGame& g) {
         // The executable is read only when one of the two files is missing, so the header has to
         // go before the wrong size can be noticed.
         g.files.erase("EGAHEAD.MX2");
         g.files["GLOOMIN.EXE"].pop_back();
       },
       "GAME\\GLOOMIN.EXE", "Executable not decompressed. Please use UNP.EXE on the "},
      {"a TILEHEAD name outside the files folder", 3,
       [](test::OwnGame& g) {
         // Names take 16 bytes a level. Level 7 is one the builder leaves empty, so the sets used
         // by the other levels stay intact.
         kit::Bytes& t = g.files["TILEHEAD.VN3"];
         const std::string evil = "..\\EVIL.VN3";
         std::copy(evil.begin(), evil.end(), t.begin() + 16 * 7);
       },
       "GAME\\TILEHEAD.VN3", "it is refused"},
      {"a missing latch file", 1, [](test::OwnGame& g) { g.files.erase("EGALATCH.VN1"); }, "GAME\\EGALATCH.VN1",
       "File not found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Episode 3 is always built with TILEHEAD, which its TILEHEAD case needs; episode 13 is what
    // falls through to the last builder.
    test::OwnGame g = c.episode == 1 || c.episode == 2 || c.episode == 10 ? test::BuildLatchGame(c.episode)
                      : c.episode == 3  ? test::BuildLatchGame(3, {.tilehead = true})
                      : c.episode == 9  ? test::BuildMx2Game()
                      : c.episode == 11 ? test::BuildOmbGame()
                      : c.episode == 12 ? test::BuildMoxyGame()
                                        : test::BuildFndGame();
    c.damage(g);
    test::GameFolder f;
    f.Put(g);
    test::Outcome o = test::RunOn(c.episode);
    EXPECT_EQ(o.status, kExitFatal) << o.output;
    // The newline ends the match right after the name, so a longer name that merely begins with it
    // does not pass.
    EXPECT_NE(o.output.find("ERROR WITH FILE " + c.file + "\n"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
  }
}

}  // namespace
}  // namespace vexilo

namespace vexilo {
namespace {

// Calls ExportTileSheet directly with a tile count no fixture game has. 611 tiles at 13 a row are
// exactly 47 rows, hence 13 * 16 = 208 by 47 * 16 = 752 pixels.
TEST(OwnFilesExport, A611TileSetWithThirteenTilesARowMakesA208By752Sheet) {
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  kit::CaptureConsole console;
  Context ctx(console);
  ctx.settings.episode = 11;
  kit::Bytes header(64, 0);
  // The count is stored low byte first at offset 28, the offset the sheet parameters name: 611 is
  // 0x263, so 0x63 and then 2.
  header[28] = 611 & 0xFF;
  header[29] = 611 >> 8;
  kit::Bytes tiles(611 * 128);
  for (std::size_t i = 0; i < tiles.size(); ++i) tiles[i] = static_cast<std::uint8_t>(i * 37 / 5);
  ExportTileSheet(ctx, GameData{header, "EGAHEAD.OMB"}, PlanarSource{GameData{tiles, "EGATILES.OMB"}, 32},
                  TileSheetParams{28, tiles::kTileFile, 16, 13, "1TIL0000.BMP", "16x16 tiles"});
  EXPECT_EQ(console.output(), "Exporting 16x16 tiles, 611 entries...done.\n");
  const test::DecodedBmp bmp = test::DecodeBmp(kit::test::ReadBytes(dir / "1TIL0000.BMP"));
  ASSERT_EQ(bmp.error, "");
  EXPECT_EQ(bmp.width, 208u);
  EXPECT_EQ(bmp.height, 752u);
  // Tile 610, the last one, at the sheet's bottom right: its first pixel from the tile's
  // four plane pieces.
  int colour = 0;
  // 610 is 46 * 13 + 12, so the tile starts at x = 12 * 16 = 192 and y = 46 * 16 = 736. The top
  // bit of a plane byte is the leftmost pixel, and plane k supplies bit k of the colour.
  for (int k = 0; k < 4; ++k) colour |= ((tiles[610 * 128 + static_cast<std::size_t>(k) * 32] >> 7) & 1) << k;
  EXPECT_EQ(bmp.at(192, 736), colour);
}

}  // namespace
}  // namespace vexilo

namespace vexilo {
namespace {

TEST(OwnFilesExport, SpriteOriginFields) {
  // `x` and `y` are the raw stored values and `unit` is how many of them make one pixel.
  struct Case {
    std::int64_t x, y, unit;
    std::string field;
  };
  // 48 and -32 at 16 a pixel give 3 and -2. The blanks are judged in whole pixels: 0x2020 and
  // 0x202F both divide by 16 to 514 and count as unused, whereas at 256 a pixel 0x2120 gives 33
  // beside 32 and is a real origin.
  const Case cases[] = {
      {0, 0, 16, ""},
      {48, -32, 16, "[3,-2]"},
      {0x2020, 0x202F, 16, ""},  // two blanks: an unused field
      {0x2020, 0x2020, 256, ""},
      {0x2020, 0x2120, 256, "[32,33]"},
      {5, 3, 256, ""},  // less than a pixel
      {7, -1, 1, "[7,-1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpriteOriginField(c.x, c.y, c.unit), c.field) << c.x << "," << c.y;
}

}  // namespace
}  // namespace vexilo
