// The export of archive episodes end to end: a synthetic archive with every class is exported
// and every file is checked against the pictures the archive was built from, with a BMP reader
// of the tests' own and with ImageMagick.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "graphics/frontend/vexilo.h"
#include "shared/huffman.h"
#include "tests/graphics/archive/archive_fixture.h"
#include "tests/graphics/archive/bmp_decoder.h"
#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadBytes;
using kit::test::ReadText;
using kit::test::TempDir;
using kit::test::WriteBytes;
using test::BuildArchive;
using test::BuiltArchive;
using test::DecodeBmp;
using test::DecodedBmp;
using test::SyntheticEpisode;

using Rgb3 = std::array<std::uint8_t, 3>;
// The built-in EGA colours (red, green, blue).
const std::vector<Rgb3> kEgaColours = {
    {0, 0, 0},      {0, 0, 168},    {0, 168, 0},    {0, 168, 168},  {168, 0, 0},    {168, 0, 168},
    {168, 84, 0},   {168, 168, 168}, {84, 84, 84},  {84, 84, 252},  {84, 252, 84},  {84, 252, 252},
    {252, 84, 84},  {252, 84, 252}, {252, 252, 84}, {252, 252, 252}};
const Rgb3 kTransparent = {204, 255, 204};

// Palettes of 4-bit files ask for 0 to 15 only; an 8-bit palette has 256 entries, and 16 to 255
// must all be this one colour. A negative index is not allowed, since the cast would turn it into
// a huge one.
Rgb3 ColourOf(int index) {
  if (index < 16) return kEgaColours[static_cast<std::size_t>(index)];
  return kTransparent;  // transparency switch off: every extra entry is the transparency colour
}

// An episode's game folder (GAME\) and graphics folder (GFX\) in a temporary folder.
struct Game {
  // The order of these two members matters: cd needs dir's path when it is built, and it is
  // destroyed before dir is. The relative paths in kExportArgs resolve against the folder cd
  // enters, so a Game must be alive during Export.
  TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
  fs::path game() const { return dir / "GAME"; }
  fs::path gfx() const { return dir / "GFX"; }
  // Only GAME is made here; GFX has to be created by the export itself.
  Game() { fs::create_directory(game()); }

  void Put(const std::string& name, const kit::Bytes& data) const { WriteBytes(game() / name, data); }
  kit::Bytes Gfx(const std::string& name) const { return ReadBytes(gfx() / name); }
  std::set<std::string> GfxFiles() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(gfx())) names.insert(e.path().filename().string());
    return names;
  }
};

const std::vector<std::string> kExportArgs = {"-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"};

// Runs the export in the test's own process with a captured console, so status and output can be
// compared exactly. The input lines are queued before the run, which reads its answers from them.
test::Run Export(const std::vector<std::string>& args = kExportArgs, const std::vector<std::string>& input = {}) {
  kit::CaptureConsole console;
  for (const auto& line : input) console.AddInputLine(line);
  test::Run run;
  run.status = RunVexilo(args, console, StandardProcedures());
  run.output = console.output();
  run.waits = console.readsPastEnd();
  return run;
}

void PutArchive(const Game& g, const BuiltArchive& a, const std::string& ext = "VN4") {
  g.Put("EGAGRAPH." + ext, a.graph);
  g.Put("EGAHEAD." + ext, a.header);
  g.Put("EGADICT." + ext, a.dictionary);
}

// Checks a BMP file: size, colour count, palette and every pixel.
void ExpectBmp(const kit::Bytes& file, const std::string& what, int bits, std::size_t width, std::size_t height,
               const std::function<int(std::size_t, std::size_t)>& expected) {
  // The ASSERTs leave this helper only, so the caller goes on to its next picture. Size is checked
  // before any pixel is read, since the loop below runs over the expected width and height, not
  // the decoded ones.
  SCOPED_TRACE(what);
  DecodedBmp d = DecodeBmp(file);
  ASSERT_EQ(d.error, "");
  ASSERT_EQ(d.bitsPerPixel, bits);
  ASSERT_EQ(d.width, width);
  ASSERT_EQ(d.height, height);
  ASSERT_EQ(d.palette.size(), std::size_t{1} << bits);
  if (bits == 1) {
    EXPECT_EQ(d.palette[0], kEgaColours[0]);
    EXPECT_EQ(d.palette[1], kEgaColours[15]);
  } else {
    for (std::size_t c = 0; c < d.palette.size(); ++c) EXPECT_EQ(d.palette[c], ColourOf(static_cast<int>(c))) << c;
  }
  // Counts each differing pixel but reports the first five: the count goes up only after a
  // mismatch, because && skips it otherwise. With 7 wrong pixels the log shows five of them and
  // then the total of 7.
  int wrong = 0;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (d.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) != expected(x, y) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(d.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))
                      << ", expected " << expected(x, y);
  EXPECT_EQ(wrong, 0);
}

// The pictures of a synthetic episode as the export must write them.
struct Expected {
  // Held by reference, as are the pictures in the functions returned below, so the episode must
  // outlive them.
  const SyntheticEpisode& e;

  std::function<int(std::size_t, std::size_t)> Picture(const test::Picture& p) const {
    return [&p](std::size_t x, std::size_t y) { return p.at(x, y); };
  }
  // Sprite on the left; on the right the hit box in colour 12 on colour 8 when it is drawn.
  std::function<int(std::size_t, std::size_t)> Sprite(const test::FixtureSprite& s, bool drawn) const {
    // The picture is twice the sprite's width. Box edges are in sixteenths of a pixel and both
    // ends are inclusive: left 32 and right 64 colour columns 2 to 4 of the right half. The signed
    // conversion lets bx and by be compared with edges that may be negative.
    return [&s, drawn](std::size_t x, std::size_t y) {
      const std::size_t w = s.picture.width;
      if (x < w) return int(s.picture.at(x, y));
      const long bx = long(x - w), by = long(y);
      return drawn && bx >= s.left / 16 && bx <= s.right / 16 && by >= s.top / 16 && by <= s.bottom / 16 ? 12 : 8;
    };
  }
  static std::function<int(std::size_t, std::size_t)> Sheet(const std::vector<std::optional<test::Picture>>& tiles,
                                                            std::size_t perRow, std::size_t size, int emptyColour) {
    // The tile list is captured by reference, and ExpectEpisodeFiles passes a temporary from
    // Optional; that works because ExpectBmp uses the function within the same full expression, so
    // do not store the result of such a call. With 18 tiles of 16 pixels per row, pixel (20,17) is
    // in tile 1 * 18 + 1 = 19 at (4,1), and (40,17) is in place 20, past the end of a list of 20.
    return [&tiles, perRow, size, emptyColour](std::size_t x, std::size_t y) {
      const std::size_t t = (y / size) * perRow + x / size;
      if (t >= tiles.size()) return 0;  // blank places that complete the last row
      if (!tiles[t]) return emptyColour;
      return int(tiles[t]->at(x % size, y % size));
    };
  }
  std::function<int(std::size_t, std::size_t)> Terminator() const {
    // Rebuilds the line for each pixel. Runs alternate between colours 0 and 1, starting with 0:
    // runs 3, 2 give columns 0 to 2 colour 0, columns 3 and 4 colour 1, and 0 from there on.
    return [this](std::size_t x, std::size_t y) {
      std::vector<int> line;
      int colour = 0;
      for (std::uint16_t run : e.terminator[y].runs) {
        // This value adds no pixels and, being skipped before the toggle, does not change the
        // colour of the run after it.
        if (run == 0xFFFF) continue;
        line.insert(line.end(), run, colour);
        colour ^= 1;
      }
      return x < line.size() ? line[x] : 0;
    };
  }
};

std::vector<std::optional<test::Picture>> Optional(const std::vector<test::Picture>& v) {
  return {v.begin(), v.end()};
}

// Each start is the one before plus that class's count: fonts 3 + 2 = 5, bitmaps 5 + 3 = 8, masked
// bitmaps 8 + 2 = 10, sprites 10 + 3 = 13. The two 8x8 sets take one chunk each (13, 14), the 20
// unmasked 16x16 tiles 15 to 34, the 36 masked ones 35 to 70, and the 9 misc files end at 79,
// giving 80 chunks.
const char kConsoleWithMasked[] =
    "Files located in GAME\\...\n"
    "Graphics located in GFX\\...\n"
    "Exporting:\n"
    "Decompressing...Fonts start at 3 ...\n"
    "Bitmaps start at 5 ...\n"
    "Therefore masked bitmaps start at 8 ...\n"
    "Sprites start at 10 ...\n"
    "8x8 tiles start at 13 ...\n"
    "Masked 16x16 tiles start at 35 ...\n"
    "Misc files start at 71 ...\n"
    "Total number of chunks is 80 \n"
    "Exporting fonts, 2  entries...done.\n"
    "Exporting bitmaps, 3  entries...done.\n"
    "Exporting masked bitmaps, 2  entries...done.\n"
    "Exporting sprites 3  entries...done.\n"
    "Exporting unmasked 8x8 tiles...done.\n"
    "Exporting masked 8x8 tiles...done.\n"
    "Exporting unmasked 16x16 tiles 20  entries...done.\n"
    "Exporting masked 16x16 tiles 36  entries...done.\n"
    "Exporting misc files, 9  entries...done.\n";

// Each entry begins with its own line break, so the text has none after the last one. A tile set
// is one line with the number of its first chunk. Only sprite 11 shows a hit box, the one that is
// not drawn in its picture. Names such as DEMO2 and 4TERM0000 do not carry their chunk number.
const char kListWithMasked[] =
    "\r\n\r\n\r\n~Fonts:"
    "\r\n   3: 4FONT0003.000"
    "\r\n   4: 4FONT0004.000"
    "\r\n\r\n\r\n~Unmasked Bitmaps:"
    "\r\n   5: 4BMP0005.BMP"
    "\r\n   6: 4BMP0006.BMP"
    "\r\n   7: 4BMP0007.BMP"
    "\r\n\r\n\r\n~Masked Bitmaps:"
    "\r\n   8: 4MBMP0008.BMP"
    "\r\n   9: 4MBMP0009.BMP"
    "\r\n\r\n\r\n~Sprites:"
    "\r\n  10: 4SPR0010.BMP                   [16,-8]   4"
    "\r\n  11: 4SPR0011.BMP (-1,0,9,5)                  2"
    "\r\n  12: 4SPR0012.BMP                   [-3,5]    1"
    "\r\n\r\n\r\n~Unmasked 8x8 tiles:"
    "\r\n  13: 4TIL-8-UNMASKED.BMP"
    "\r\n\r\n\r\n~Masked 8x8 tiles:"
    "\r\n  14: 4TIL-8-MASKED.BMP"
    "\r\n\r\n\r\n~Unmasked 16x16 tiles:"
    "\r\n  15: 4TIL-16-UNMASKED.BMP"
    "\r\n\r\n\r\n~Masked 16x16 tiles:"
    "\r\n  35: 4TIL-16-MASKED.BMP"
    "\r\n\r\n\r\n~Misc files:"
    "\r\n  71: 4TXT0071.TXT"
    "\r\n  72: 4MSC0072.VN4"
    "\r\n  73: DOS-SCREEN0.BIN"
    "\r\n  74: DOS-SCREEN1.BIN"
    "\r\n  75: DEMO0.VN4"
    "\r\n  76: 4TERM0000.BMP"
    "\r\n  77: DEMO2.VN4"
    "\r\n  78: 4MSC0078.VN4"
    "\r\n  79: 4TXT0079.TXT";

// Every picture and raw file of the export, checked against the episode it was built from.
void ExpectEpisodeFiles(const Game& g, const SyntheticEpisode& e) {
  Expected x{e};
  // The single digit fits after three zeros because both font starts in use, 2 and 3, keep the
  // chunk number below 10.
  for (int f = 0; f < 2; ++f) {
    const int chunk = e.fontsStart + f;
    EXPECT_EQ(g.Gfx("4FONT000" + std::to_string(chunk) + ".000"), e.chunks[static_cast<std::size_t>(chunk)].data);
  }
  // Pads the chunk number to four digits: BMP and 5 give 4BMP0005.BMP. The number may have at most
  // four digits, because 4 - digits.size() is unsigned and would wrap around.
  auto name = [](const char* prefix, int chunk, const char* extension = "BMP") {
    std::string digits = std::to_string(chunk);
    return std::string("4") + prefix + std::string(4 - digits.size(), '0') + digits + "." + extension;
  };
  for (std::size_t i = 0; i < e.bitmaps.size(); ++i) {
    const auto& p = e.bitmaps[i];
    ExpectBmp(g.Gfx(name("BMP", e.bitmapsStart + int(i))), "bitmap", 4, p.width, p.height, x.Picture(p));
  }
  // Masked pictures are 8-bit because transparency is index 16, which 4 bits cannot hold.
  for (std::size_t i = 0; i < e.maskedBitmaps.size(); ++i) {
    const auto& p = e.maskedBitmaps[i];
    ExpectBmp(g.Gfx(name("MBMP", e.maskedStart + int(i))), "masked bitmap", 8, p.width, p.height, x.Picture(p));
  }
  // The second sprite's box, (-1,0,9,5) in the list, is left out of its picture, so the right half
  // must be plain colour 8.
  const bool drawn[] = {true, false, true};
  for (std::size_t i = 0; i < e.sprites.size(); ++i) {
    const auto& s = e.sprites[i];
    ExpectBmp(g.Gfx(name("SPR", e.spritesStart + int(i))), "sprite " + std::to_string(i), 8, 2 * s.picture.width,
              s.picture.height, x.Sprite(s, drawn[i]));
  }
  // 20 tiles: 4 per row; 7 tiles: 1 per row.
  ExpectBmp(g.Gfx("4TIL-8-UNMASKED.BMP"), "8x8 tiles", 4, 32, 40, Expected::Sheet(Optional(e.tiles8), 4, 8, 0));
  ExpectBmp(g.Gfx("4TIL-8-MASKED.BMP"), "masked 8x8 tiles", 8, 8, 56, Expected::Sheet(Optional(e.maskedTiles8), 1, 8, 0));
  // 20 tiles fill two bands of 18; an empty unmasked tile is black, an empty masked one transparent.
  ExpectBmp(g.Gfx("4TIL-16-UNMASKED.BMP"), "16x16 tiles", 4, 288, 32, Expected::Sheet(e.tiles16, 18, 16, 0));
  // 36 tiles in rows of 18 make 2 rows of 16 pixels, hence 288 x 32.
  ExpectBmp(g.Gfx("4TIL-16-MASKED.BMP"), "masked 16x16 tiles", 8, 288, 32, Expected::Sheet(e.maskedTiles16, 18, 16, 16));
  ExpectBmp(g.Gfx("4TERM0000.BMP"), "terminator", 1, 100, 200, x.Terminator());

  auto misc = [&](int k) { return e.chunks[static_cast<std::size_t>(e.miscStart + k)].data; };
  EXPECT_EQ(g.Gfx(name("TXT", e.miscStart, "TXT")), misc(0));
  EXPECT_EQ(g.Gfx(name("MSC", e.miscStart + 1, "VN4")), misc(1));
  const kit::Bytes screen = misc(2);
  // The first screen chunk has 7 bytes before the 4000 bytes that are exported, and they are left
  // out of the file; the second screen is written whole.
  EXPECT_EQ(g.Gfx("DOS-SCREEN0.BIN"), kit::Bytes(screen.begin() + 7, screen.begin() + 4007));
  EXPECT_EQ(g.Gfx("DOS-SCREEN1.BIN"), misc(3));
  EXPECT_EQ(g.Gfx("DEMO0.VN4"), misc(4));
  EXPECT_EQ(g.Gfx("DEMO2.VN4"), misc(6));
  EXPECT_EQ(g.Gfx(name("MSC", e.miscStart + 7, "VN4")), misc(7));
  EXPECT_EQ(g.Gfx(name("TXT", e.miscStart + 8, "TXT")), misc(8));
}

TEST(ArchiveExport, EveryClassBecomesItsFilesAndListLines) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  PutArchive(g, BuildArchive(e.chunks));
  test::Run run = Export();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, kConsoleWithMasked);
  EXPECT_EQ(kit::ToString(g.Gfx("LIST.TXT")), kListWithMasked);
  ExpectEpisodeFiles(g, e);
  // The sum is fonts, bitmaps, masked bitmaps, sprites, tile sheets, misc files and the list: 24
  // files. A stray file would pass the comparisons above but not this count.
  EXPECT_EQ(g.GfxFiles().size(), 2u + 3 + 2 + 3 + 4 + 9 + 1);  // every item and LIST.TXT, nothing else
}

// With no masked bitmaps their picture table is gone too, so everything moves down: fonts from 3
// to 2, sprites from 10 to 7 (one table and two bitmaps less). Masked bitmaps then start where
// sprites start, at 7, which makes the class empty.
TEST(ArchiveExport, WithoutMaskedBitmapsTheSectionIsLeftOutAndSpritesUseChunkOne) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(false);
  PutArchive(g, BuildArchive(e.chunks, /*identity=*/true));
  test::Run run = Export();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Decompressing...Fonts start at 2 ...\nBitmaps start at 4 ...\n"
                            "Therefore masked bitmaps start at 7 ...\nSprites start at 7 ...\n"
                            "8x8 tiles start at 10 ...\nMasked 16x16 tiles start at 32 ...\n"
                            "Misc files start at 68 ...\nTotal number of chunks is 77 \n"
                            "Exporting fonts, 2  entries...done.\nExporting bitmaps, 3  entries...done.\n"
                            "Exporting sprites 3  entries...done.\n"),
            std::string::npos)
      << run.output;
  const std::string list = kit::ToString(g.Gfx("LIST.TXT"));
  // The search is case-sensitive, so the heading "~Unmasked Bitmaps:" with its small m does not
  // match.
  EXPECT_EQ(list.find("Masked Bitmaps"), std::string::npos);
  EXPECT_EQ(list.substr(0, list.find("~Unmasked 8x8")),
            "\r\n\r\n\r\n~Fonts:\r\n   2: 4FONT0002.000\r\n   3: 4FONT0003.000"
            "\r\n\r\n\r\n~Unmasked Bitmaps:\r\n   4: 4BMP0004.BMP\r\n   5: 4BMP0005.BMP\r\n   6: 4BMP0006.BMP"
            "\r\n\r\n\r\n~Sprites:"
            "\r\n   7: 4SPR0007.BMP                   [16,-8]   4"
            "\r\n   8: 4SPR0008.BMP (-1,0,9,5)                  2"
            "\r\n   9: 4SPR0009.BMP                   [-3,5]    1"
            "\r\n\r\n\r\n");
  ExpectEpisodeFiles(g, e);
}

// The executable holds a header (3- or 4-byte entries) and two dictionaries, of which the first
// fails the picture-table test.
TEST(ArchiveExport, DictionaryAndHeaderComeFromTheExecutableWhenTheirFilesAreMissing) {
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  const BuiltArchive a = BuildArchive(e.chunks);
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "4-byte header" : "3-byte header");
    Game g;
    g.Put("EGAGRAPH.VN4", a.graph);
    // ZeroDictionary comes first, so the search has to reject one candidate and go on; the two
    // "Found a DICT, testing..." lines below are these two tries.
    g.Put("VORN4E.EXE", test::BuildExecutable(wide ? a.header4 : a.header, {test::ZeroDictionary(), a.dictionary}));
    test::Run run = Export();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.substr(0, run.output.find("Decompressing")),
              "Files located in GAME\\...\n"
              "Graphics located in GFX\\...\n"
              "Exporting:\n"
              "EGADICT not found, reading executable for DICT...\n"
              "Found a DICT, testing...\n"
              "Found a DICT, testing...\n"
              "Extracting EGAHEAD.VN4 from executable...done.\n");
    EXPECT_EQ(run.output.substr(run.output.find("Decompressing")),
              std::string(kConsoleWithMasked).substr(std::string(kConsoleWithMasked).find("Decompressing")));
    EXPECT_EQ(kit::ToString(g.Gfx("LIST.TXT")), kListWithMasked);
  }
}

TEST(ArchiveExport, AMissingExecutableIsAskedFor) {
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  const BuiltArchive a = BuildArchive(e.chunks);
  Game g;
  g.Put("EGAGRAPH.VN4", a.graph);
  g.Put("EGAHEAD.VN4", a.header);
  // The typed name gets .EXE added, and the file on disk is in lower case, so the lookup has to
  // ignore case.
  g.Put("mygame.exe", test::BuildExecutable(a.header, {a.dictionary}));
  test::Run run = Export(kExportArgs, {"mygame"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.substr(0, run.output.find("Decompressing")),
            "Files located in GAME\\...\n"
            "Graphics located in GFX\\...\n"
            "Exporting:\n"
            "Unable to find GAME\\VORN4E\n"
            "Please enter the name (Without.EXE extension) of the EXE I should use."
            "EGADICT not found, reading executable for DICT...\n"
            "Found a DICT, testing...\n");

  // No answer: the file ".EXE" is not there either.
  Game none;
  // A second Game enters its own folder, so the next Export runs there although g is still alive.
  none.Put("EGAGRAPH.VN4", a.graph);
  run = Export();
  EXPECT_EQ(run.status, kExitFatal);
  EXPECT_NE(run.output.find(test::FatalFrame("GAME\\.EXE", {"File not found!"})), std::string::npos) << run.output;
}

TEST(ArchiveExport, LumbrixArchiveAndTheEpisodeDigitAndExtension) {
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  const BuiltArchive a = BuildArchive(e.chunks);
  Game g;
  // This archive goes by its own name instead of EGAGRAPH with the episode's extension; header and
  // dictionary keep the usual names, and LBX also ends the raw misc files.
  g.Put("lumbrix.ega", a.graph);
  g.Put("EGAHEAD.LBX", a.header);
  g.Put("EGADICT.LBX", a.dictionary);
  test::Run run = Export({"-EPISODE=07", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string list = kit::ToString(g.Gfx("LIST.TXT"));
  EXPECT_NE(list.find("\r\n   3: 7FONT0003.000"), std::string::npos);
  EXPECT_NE(list.find("\r\n  72: 7MSC0072.LBX"), std::string::npos);
  EXPECT_NE(list.find("\r\n  75: DEMO0.LBX"), std::string::npos);
  EXPECT_NE(list.find("\r\n  35: 7TIL-16-MASKED.BMP"), std::string::npos);

  // Episode 14 (FN2) starts its names with the digit 1.
  Game h;
  PutArchive(h, a, "FN2");
  run = Export({"-EPISODE=14", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(kit::ToString(h.Gfx("LIST.TXT")).find("\r\n  10: 1SPR0010.BMP"), std::string::npos);
  EXPECT_TRUE(fs::exists(h.gfx() / "1TIL-8-MASKED.BMP"));
}

TEST(ArchiveExport, LastHeaderEntryNotTheArchiveLengthIsAWarningOnly) {
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  BuiltArchive a = BuildArchive(e.chunks);
  // The last header entry still gives the old length, so it is now 10 short of the file; all
  // chunks can still be read.
  a.graph.insert(a.graph.end(), 10, 0);  // bytes after the last chunk
  Game g;
  PutArchive(g, a);
  test::Run quiet = Export();
  EXPECT_EQ(quiet.status, 0) << quiet.output;
  EXPECT_EQ(quiet.output.find("Nonfatal"), std::string::npos);

  std::vector<std::string> args = kExportArgs;
  args.push_back("-WARNINGS");
  test::Run loud = Export(args);
  EXPECT_EQ(loud.status, 0) << loud.output;
  EXPECT_NE(loud.output.find(test::Stars() + "\nNonfatal error with file GAME\\EGAHEAD.VN4\n" + test::Stars() +
                             "\n\nLast pointer in header is not EGAGRAPH size!\n"),
            std::string::npos)
      << loud.output;
  EXPECT_EQ(kit::ToString(g.Gfx("LIST.TXT")), kListWithMasked);
}

// With -BACKUP an export that overwrites its pictures keeps each old file under its name with
// the extension BAK (the font "4FONT0003.000" as "4FONT0003.BAK"); LIST.TXT gets no copy.
TEST(ArchiveExport, BackupKeepsTheOverwrittenPicturesAndMiscFiles) {
  Game g;
  PutArchive(g, BuildArchive(test::MakeSyntheticEpisode(true).chunks));
  ASSERT_EQ(Export().status, 0);
  const std::set<std::string> first = g.GfxFiles();
  // Exporting the same archive twice writes equal bytes, so one old file is changed first;
  // otherwise its BAK could not be told from a copy of the new picture.
  WriteBytes(g.gfx() / "4BMP0005.BMP", kit::ToBytes("an older picture"));
  std::vector<std::string> args = kExportArgs;
  args.push_back("-BACKUP");
  test::Run run = Export(args);
  ASSERT_EQ(run.status, 0) << run.output;
  std::set<std::string> expected = first;
  for (const std::string& name : first)
    if (name != "LIST.TXT") expected.insert(name.substr(0, name.size() - 3) + "BAK");
  EXPECT_EQ(g.GfxFiles(), expected);
  EXPECT_EQ(kit::ToString(g.Gfx("4BMP0005.BAK")), "an older picture");
  EXPECT_TRUE(g.Gfx("4FONT0003.BAK") == g.Gfx("4FONT0003.000"));
  EXPECT_TRUE(expected.count("4FONT0003.BAK") && expected.count("4TIL-16-MASKED.BAK") && expected.count("4SPR0010.BAK"));
}

// Damaged files end the run with a framed error naming the file and a non-zero status.
TEST(ArchiveExport, DamagedFilesEndWithAnErrorNamingTheFile) {
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  const BuiltArchive good = BuildArchive(e.chunks);
  // Writes three bytes, lowest first, the form of a header entry; entry n sits at 3 * n. Entry 40
  // is where chunk 39 ends, so 0x7FFFF0 there shows up as 8388592 in chunk 39's message.
  auto setU24 = [](kit::Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    b[at + 2] = static_cast<std::uint8_t>(v >> 16);
  };
  // Each damage changes its own copy of the good archive. The file given is the one the error must
  // name, which need not be the damaged one: bad offsets in the header are reported against
  // EGAGRAPH.
  struct Case {
    const char* what;
    std::function<void(BuiltArchive&)> damage;
    const char* file;
    const char* message;  // a piece of the message under the frame
  } cases[] = {
      {"no archive", [](BuiltArchive& a) { a.graph.clear(); }, "GAME\\EGAGRAPH.VN4", "File not found!"},
      {"truncated archive",
       [](BuiltArchive& a) { a.graph.erase(a.graph.end() - std::min<std::ptrdiff_t>(70000, std::ssize(a.graph)), a.graph.end()); },
       "GAME\\EGAGRAPH.VN4",
       "past the end of the archive"},
      {"offset past the end", [&](BuiltArchive& a) { setU24(a.header, 3 * 40, 0x7FFFF0); }, "GAME\\EGAGRAPH.VN4",
       "chunk 39 ends at offset 8388592, past the end of the archive"},
      {"offsets out of order", [&](BuiltArchive& a) { setU24(a.header, 3 * 6, 10); }, "GAME\\EGAGRAPH.VN4",
       "out of order"},
      {"header shorter than one entry", [](BuiltArchive& a) { a.header.resize(2); }, "GAME\\EGAHEAD.VN4",
       "one header entry"},
      {"absurd stated length", [](BuiltArchive& a) { a.graph[3] = 0x7F; }, "GAME\\EGAGRAPH.VN4",
       "more than its"},
      {"truncated dictionary", [](BuiltArchive& a) { a.dictionary.resize(500); }, "GAME\\EGADICT.VN4",
       "a Huffman dictionary"},
      {"dictionary node out of the tree", [](BuiltArchive& a) { a.dictionary[10] = 0xFF; a.dictionary[11] = 0x7F; },
       "GAME\\EGADICT.VN4", "past the last node"},
      {"more than 8001 chunks", [](BuiltArchive& a) { a.header.resize(3 * 9000, 0x01); }, "GAME\\EGAHEAD.VN4",
       "more than the 8001"},
      // Every chunk of the episode with no zero byte, so none is taken for a font.
      {"no font chunk",
       [&](BuiltArchive& a) {
         std::vector<test::FixtureChunk> chunks;
         for (std::size_t i = 0; i < e.chunks.size(); ++i) chunks.push_back(test::Explicit(kit::Bytes(64, 0x11)));
         a = BuildArchive(chunks);
       },
       "GAME\\EGAGRAPH.VN4",
       "\n\nFile is damaged: no font chunk was found: this is not a graphics archive Vexilo can read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    BuiltArchive a = good;
    c.damage(a);
    PutArchive(g, a);
    test::Run run = Export();
    EXPECT_EQ(run.status, kExitFatal) << run.output;
    EXPECT_NE(run.output.find(test::Stars() + "\nERROR WITH FILE " + c.file + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

// A picture table can ask for the largest pictures from a few bytes of data: the run stops
// once its BMP files would pass its limit (lowered here to keep the test small), before the
// file that would pass it is written.
TEST(ArchiveExport, PictureTablesAskingForHugePicturesStopAtTheRunsLimit) {
  SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  // Every bitmap and masked bitmap 2040 x 257 pixels, from four bytes of data each.
  auto hugePictures = [&](std::size_t tableChunk, std::size_t count, int first) {
    // A table entry is two little-endian 16-bit numbers: 255, 0 is a width of 255 bytes, or 255 *
    // 8 = 2040 pixels, and 1, 1 is a height of 257.
    kit::Bytes table;
    for (std::size_t i = 0; i < count; ++i)
      for (std::uint8_t b : {255, 0, 1, 1}) table.push_back(b);
    e.chunks[tableChunk] = test::Explicit(table);
    for (std::size_t i = 0; i < count; ++i)
      e.chunks[static_cast<std::size_t>(first) + i] = test::Explicit({1, 2, 3, 4});
  };
  hugePictures(0, e.bitmaps.size(), e.bitmapsStart);
  hugePictures(1, e.maskedBitmaps.size(), e.maskedStart);
  Game g;
  PutArchive(g, BuildArchive(e.chunks));
  kit::CaptureConsole console;
  Context ctx(console);
  EXPECT_EQ(ctx.pictureBytesLimit, std::uint64_t{256} << 20);
  // Each 4-bit file is 118 + 1020 * 257 = 262258 bytes, and three make 786774. The first 8-bit one
  // adds 54 + 1024 + 2040 * 257 = 525358, which gives 1312132 and passes 1048576.
  ctx.pictureBytesLimit = 1 << 20;  // the three bitmaps (790 KB), not the first masked one (525 KB more)
  try {
    // RunJob lets the error out as an exception, unlike the runs through Export, which end with a
    // printed frame and a status; the failure line is reached only if nothing was thrown.
    RunJob(ctx, kExportArgs, StandardProcedures());
    ADD_FAILURE() << "no error";
  } catch (const kit::FormatError& err) {
    EXPECT_EQ(err.fileName(), "GFX\\4MBMP0008.BMP");
    EXPECT_NE(err.detail().find("would pass 1 MB"), std::string::npos) << err.detail();
  }
  // 118 is the file header of 14 bytes, the info header of 40 and 16 palette entries of 4; two
  // pixels share a byte. The last bitmap before the stop must be complete.
  EXPECT_EQ(g.Gfx("4BMP0007.BMP").size(), 118u + 2040 / 2 * 257);
  EXPECT_FALSE(fs::exists(g.gfx() / "4MBMP0008.BMP"));
}

TEST(ArchiveExport, ExecutableWithoutDictionaryOrHeaderIsErrorEighteen) {
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  const BuiltArchive a = BuildArchive(e.chunks);
  const std::vector<std::string> message18 = {
      "Could not find required data in executable. It may still be compressed, ",
      "or be the wrong version or be corrupt."};
  {
    // The dictionary file is missing and the only candidate in the executable fails the test, so
    // the search ends with nothing.
    Game g;
    g.Put("EGAGRAPH.VN4", a.graph);
    g.Put("EGAHEAD.VN4", a.header);
    g.Put("VORN4E.EXE", test::BuildExecutable(a.header, {test::ZeroDictionary()}));
    test::Run run = Export();
    EXPECT_EQ(run.status, kExitFatal);
    EXPECT_NE(run.output.find(test::FatalFrame("GAME\\VORN4E.EXE", message18)), std::string::npos) << run.output;
  }
  {
    // The other way round: the dictionary file is there, and the executable has no header to offer
    // for the missing EGAHEAD.
    Game g;
    g.Put("EGAGRAPH.VN4", a.graph);
    g.Put("EGADICT.VN4", a.dictionary);
    g.Put("VORN4E.EXE", test::BuildExecutable({}, {a.dictionary}));
    test::Run run = Export();
    EXPECT_EQ(run.status, kExitFatal);
    EXPECT_NE(run.output.find(test::FatalFrame("GAME\\VORN4E.EXE", message18)), std::string::npos) << run.output;
  }
}

// Random damage to any of the three files never crashes the export: it either completes or
// ends with a framed error.
TEST(ArchiveExport, RandomDamageEndsCleanly) {
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  const BuiltArchive good = BuildArchive(e.chunks);
  // A fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 random(4);
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    BuiltArchive a = good;
    // The file is chosen by round % 3 and truncation by round % 4 == 3, so rounds 3, 7, 11, 15, 19
    // and 23 cut graph, header and dictionary twice each. The other rounds overwrite 1 to 5 bytes.
    kit::Bytes& target = round % 3 == 0 ? a.graph : round % 3 == 1 ? a.header : a.dictionary;
    if (round % 4 == 3) {
      target.resize(random() % (target.size() + 1));
    } else {
      for (int n = 0; n < 1 + round % 5; ++n)
        if (!target.empty()) target[random() % target.size()] = static_cast<std::uint8_t>(random());
    }
    Game g;
    PutArchive(g, a);
    test::Run run = Export();
    EXPECT_TRUE(run.status == kExitSuccess || run.status == kExitFatal) << run.output;
    if (run.status != kExitSuccess) {
      EXPECT_NE(run.output.find("ERROR WITH FILE GAME\\"), std::string::npos) << run.output;
    }
  }
}

// ImageMagick, a reader that shares nothing with Vexilo, sees the size, the colours and the
// pixels of one picture of every class.
std::string Capture(const std::string& command) {
  // Returns what the command prints, or an empty string if it cannot be started, which then fails
  // the caller's comparison.
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// Debian's ImageMagick programs, called by their own names.
std::string ImageMagick(const std::string& program) {
  for (const std::string& path : {"/usr/bin/" + program + "-im6.q16", "/usr/bin/" + program})
    if (fs::exists(path)) return path;
  return {};
}

TEST(ArchiveExport, ImageMagickReadsEveryPictureClass) {
#ifdef _WIN32
  GTEST_SKIP() << "the ImageMagick cross-check runs in the Linux suite: it starts Debian's ImageMagick programs";
#endif
  const std::string identify = ImageMagick("identify"), convert = ImageMagick("convert");
  // A missing ImageMagick fails the test instead of skipping it, so the cross-check cannot drop
  // out unnoticed.
  ASSERT_TRUE(!identify.empty() && !convert.empty())
      << "ImageMagick is missing: ./kit installs the Debian package imagemagick";
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  PutArchive(g, BuildArchive(e.chunks));
  ASSERT_EQ(Export().status, 0);
  for (const char* name : {"4BMP0005.BMP", "4MBMP0008.BMP", "4SPR0010.BMP", "4TIL-8-UNMASKED.BMP",
                           "4TIL-8-MASKED.BMP", "4TIL-16-UNMASKED.BMP", "4TIL-16-MASKED.BMP", "4TERM0000.BMP"}) {
    SCOPED_TRACE(name);
    const fs::path file = g.gfx() / name;
    const DecodedBmp d = DecodeBmp(ReadBytes(file));
    ASSERT_EQ(d.error, "");
    // Collects colours, not indices: the entries from 16 up share one colour, and %k counts
    // distinct colours.
    std::set<Rgb3> used;
    std::string rgb;
    for (std::uint8_t index : d.indices) {
      const Rgb3 c = d.palette[index];
      used.insert(c);
      rgb.append(reinterpret_cast<const char*>(c.data()), 3);
    }
    // Error output is joined in, so a warning about the file makes the comparison fail.
    EXPECT_EQ(Capture(identify + " -format '%m %w %h %k' '" + file.string() + "' 2>&1"),
              "BMP3 " + std::to_string(d.width) + " " + std::to_string(d.height) + " " + std::to_string(used.size()));
    // Here error output is dropped to keep text out of the raw bytes. At depth 8 the output is
    // three bytes per pixel, row by row from the top, the same order in which rgb was built.
    EXPECT_TRUE(Capture(convert + " '" + file.string() + "' -depth 8 rgb:- 2>/dev/null") == rgb)
        << "ImageMagick sees other pixels";
  }
}

// The built program ends a damaged export with a non-zero status.
TEST(ArchiveExport, TheProgramEndsADamagedExportWithAFailureStatus) {
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  BuiltArchive a = BuildArchive(e.chunks);
  // Half the archive is gone while the header still gives the old offsets, so later chunks end
  // past the file.
  a.graph.resize(a.graph.size() / 2);
  // The files lie straight in the working directory and no -FILEPATH is given, so the error names
  // EGAGRAPH.VN4 without a folder.
  TempDir dir;
  WriteBytes(dir / "EGAGRAPH.VN4", a.graph);
  WriteBytes(dir / "EGAHEAD.VN4", a.header);
  WriteBytes(dir / "EGADICT.VN4", a.dictionary);
  auto result = kit::test::RunProgram("vexilo", {"-EPISODE=04"}, dir.path(), "\n");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("ERROR WITH FILE EGAGRAPH.VN4"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace vexilo
