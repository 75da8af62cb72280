// The import of archive episodes end to end: a synthetic archive is exported, imported and
// exported again; the files must come back byte for byte and the chunks as they were, except
// for the chunks the import rebuilds on purpose. Also the conversion cache across imports, the
// restore of the import's DATA.BAK, pictures re-saved by ImageMagick, and damaged lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "graphics/archive/graphics_archive.h"
#include "graphics/frontend/vexilo.h"
#include "graphics/procedures/archive_import.h"
#include "shared/huffman.h"
#include "tests/graphics/archive/archive_fixture.h"
#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadBytes;
using kit::test::ReadText;
using kit::test::TempDir;
using kit::test::WriteBytes;
using kit::test::WriteText;
using test::SyntheticEpisode;

using Files = std::map<std::string, kit::Bytes>;

Files FilesIn(const fs::path& folder) {
  Files files;
  for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = ReadBytes(e.path());
  return files;
}

// A game folder GAME\ and graphics folders under one temporary folder.
struct Game {
  TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
  Game() { fs::create_directory(dir / "GAME"); }
  fs::path game() const { return dir / "GAME"; }
  void Put(const std::string& name, const kit::Bytes& data) const { WriteBytes(game() / name, data); }
  kit::Bytes Get(const std::string& name) const { return ReadBytes(game() / name); }
};

std::vector<std::string> Args(const std::string& gfx, bool import, const std::string& episode = "04") {
  std::vector<std::string> args = {"-EPISODE=" + episode, "-FILEPATH='GAME\\'", "-BMPATH='" + gfx + "'"};
  if (import) args.insert(args.begin(), "-IMPORT");
  return args;
}

// Runs Vexilo with the standard procedures; the archive import also reports how many pictures
// it converted.
test::Run Vexilo(const std::vector<std::string>& args, std::size_t* converted = nullptr) {
  Procedures p = StandardProcedures();
  p.importGraphicsArchive = [converted](Context& ctx, ImportJob& job) {
    ImportGraphicsArchive(ctx, job);
    if (converted) *converted = job.cache.conversions();
  };
  return test::RunIn(args, p);
}

void PutArchive(const Game& g, const test::BuiltArchive& a) {
  g.Put("EGAGRAPH.VN4", a.graph);
  g.Put("EGAHEAD.VN4", a.header);
  g.Put("EGADICT.VN4", a.dictionary);
}

// The decoded chunks of the archive in GAME\.
std::vector<kit::Bytes> DecodedChunks(const Game& g) {
  const kit::Bytes graph = g.Get("EGAGRAPH.VN4");
  const auto entries = HeaderEntries(g.Get("EGAHEAD.VN4"), "EGAHEAD.VN4");
  const auto dictionary = kit::HuffmanDictionary::Load(g.Get("EGADICT.VN4"), "EGADICT.VN4");
  return DecodeArchive(graph, entries, dictionary, "EGAGRAPH.VN4", "EGAHEAD.VN4", [](std::string_view) {}).chunks;
}

std::uint16_t U16(const kit::Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// A terminator picture's chunk as the import must encode it: the stretches of each exported
// line, black first.
kit::Bytes ReencodedTerminator(const SyntheticEpisode& e) {
  kit::ByteWriter head, runs;
  head.appendU16(200);
  head.appendU16(static_cast<std::uint32_t>(e.terminatorWidth));
  for (const auto& line : e.terminator) {
    head.appendU16(static_cast<std::uint32_t>(404 + runs.size()));
    std::vector<int> pixels;
    int colour = 0;
    for (std::uint16_t run : line.runs) {
      if (run == 0xFFFF) continue;
      pixels.insert(pixels.end(), run, colour);
      colour ^= 1;
    }
    pixels.resize(e.terminatorWidth, 0);
    std::uint32_t count = 0;
    colour = 0;
    for (int p : pixels) {
      if (p == colour) {
        ++count;
        continue;
      }
      runs.appendU16(count);
      colour ^= 1;
      count = 1;
    }
    runs.appendU16(count);
    runs.appendU16(0xFFFF);
  }
  kit::Bytes c = head.take();
  c.insert(c.end(), runs.bytes().begin(), runs.bytes().end());
  return c;
}

// The chunks of the synthetic episode as they must come back from an import.
std::vector<kit::Bytes> ExpectedChunks(const SyntheticEpisode& e, bool masked) {
  std::vector<kit::Bytes> chunks;
  for (const auto& c : e.chunks) chunks.push_back(c.data);
  const std::size_t spriteTable = masked ? 2 : 1;
  // Hit boxes that are not drawn keep their values in whole pixels: sprite 1's (-20, 0, 150, 80)
  // comes back as (-16, 0, 144, 80).
  kit::Bytes& table = chunks[spriteTable];
  const std::int16_t box[] = {-16, 0, 144, 80};
  for (std::size_t k = 0; k < 4; ++k) {
    table[18 + 8 + 2 * k] = static_cast<std::uint8_t>(box[k]);
    table[18 + 9 + 2 * k] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(box[k]) >> 8);
  }
  // The empty unmasked tile becomes a blank one, the empty masked tile after the first a
  // transparent one (the first stays empty).
  chunks[static_cast<std::size_t>(e.tile8Start + 2 + 5)] = kit::Bytes(128, 0);
  kit::Bytes transparent(160, 0);
  std::fill_n(transparent.begin(), 32, 0xFF);
  chunks[static_cast<std::size_t>(e.masked16Start + 15)] = transparent;
  // The bare DOS screen gains its header and end byte; the terminator runs are re-encoded.
  kit::Bytes& bare = chunks[static_cast<std::size_t>(e.miscStart + 3)];
  kit::Bytes screen = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
  screen.insert(screen.end(), bare.begin(), bare.end());
  screen.push_back(0x1A);
  bare = screen;
  chunks[static_cast<std::size_t>(e.miscStart + 5)] = ReencodedTerminator(e);
  return chunks;
}

const char kImportConsole[] =
    "Files located in GAME\\...\n"
    "Graphics located in GFX\\...\n"
    "Importing:\n"
    "Detected Fonts: at  3 \n"
    "Detected Unmasked Bitmaps: at  5 \n"
    "Detected Masked Bitmaps: at  8 \n"
    "Detected Sprites: at  10 \n"
    "Detected Unmasked 8x8 tiles: at  13 \n"
    "Detected Masked 8x8 tiles: at  14 \n"
    "Detected Unmasked 16x16 tiles: at  15 \n"
    "Detected Masked 16x16 tiles: at  35 \n"
    "Detected Misc files: at  71 \n"
    "Total graphics chunks: 79 \n";

// Exports the synthetic episode into GFX\ and imports it back; returns the first export.
Files ExportAndImport(const Game& g, const SyntheticEpisode& e, bool identity, test::Run* import = nullptr) {
  PutArchive(g, test::BuildArchive(e.chunks, identity));
  test::Run run = Vexilo(Args("GFX", false));
  EXPECT_EQ(run.status, 0) << run.output;
  Files exported = FilesIn(g.dir / "GFX");
  run = Vexilo(Args("GFX", true));
  EXPECT_EQ(run.status, 0) << run.output;
  if (import) *import = run;
  return exported;
}

TEST(ArchiveImport, RoundTripGivesTheSameFilesAndChunks) {
  for (bool masked : {true, false}) {
    SCOPED_TRACE(masked ? "with masked bitmaps" : "fonts at chunk 2");
    Game g;
    const SyntheticEpisode e = test::MakeSyntheticEpisode(masked);
    test::Run import;
    const Files first = ExportAndImport(g, e, /*identity=*/!masked, &import);
    if (masked) {
      EXPECT_EQ(import.output, kImportConsole);
    }
    EXPECT_EQ(g.Get("EGADICT.VN4"), kit::IdentityDictionaryBytes());

    const std::vector<kit::Bytes> chunks = DecodedChunks(g);
    const std::vector<kit::Bytes> expected = ExpectedChunks(e, masked);
    ASSERT_EQ(chunks.size(), expected.size() + 1) << "the same chunks and the length entry";
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(chunks[i], expected[i]) << "chunk " << i;

    ASSERT_EQ(Vexilo(Args("AGAIN", false)).status, 0);
    const Files second = FilesIn(g.dir / "AGAIN");
    EXPECT_EQ(FilesIn(g.dir / "GFX").count("DATA.BAK"), 1u);
    EXPECT_EQ(second.size(), first.size());
    for (const auto& [name, bytes] : first) {
      auto it = second.find(name);
      ASSERT_NE(it, second.end()) << name;
      EXPECT_EQ(it->second, bytes) << name;
    }
  }
}

TEST(ArchiveImport, TheRestoreOfItsDataBakGivesBackTheImportedFiles) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  const Files gfx = ExportAndImport(g, e, false);
  ASSERT_EQ(test::RunIn({"GFX\\DATA.BAK"}).status, 0);
  const Files restored = FilesIn(g.dir / "BACKUP");
  const Files expected = {
      {"LIST.TXT", gfx.at("LIST.TXT")},
      {"4BMP0000.BMP", gfx.at("4BMP0005.BMP")},
      {"4BMP0001.BMP", gfx.at("4BMP0006.BMP")},
      {"4BMP0002.BMP", gfx.at("4BMP0007.BMP")},
      {"4SPR0000.BMP", gfx.at("4SPR0010.BMP")},
      {"4SPR0001.BMP", gfx.at("4SPR0011.BMP")},
      {"4SPR0002.BMP", gfx.at("4SPR0012.BMP")},
      {"4TIL0000.BMP", gfx.at("4TIL-8-UNMASKED.BMP")},
      {"4TIL0001.BMP", gfx.at("4TIL-8-MASKED.BMP")},
      {"4TIL0002.BMP", gfx.at("4TIL-16-UNMASKED.BMP")},
      {"4TIL0003.BMP", gfx.at("4TIL-16-MASKED.BMP")},
      {"4EXT0000.BMP", gfx.at("4TERM0000.BMP")},  // the terminator picture, stored on every import
  };
  EXPECT_EQ(restored, expected);
}

TEST(ArchiveImport, AnUnchangedEpisodeImportsAlikeAndOneChangedPictureChangesItsChunkAlone) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  ExportAndImport(g, e, false);
  const kit::Bytes graph = g.Get("EGAGRAPH.VN4"), header = g.Get("EGAHEAD.VN4");
  const kit::Bytes bak = ReadBytes(g.dir / "GFX" / "DATA.BAK");

  std::size_t converted = 0;
  ASSERT_EQ(Vexilo(Args("GFX", true), &converted).status, 0);
  EXPECT_EQ(converted, 3u + 2 + 3 + 4 + 1);  // bitmaps, masked bitmaps, sprites, tile sheets, terminator
  EXPECT_EQ(g.Get("EGAGRAPH.VN4"), graph);
  EXPECT_EQ(g.Get("EGAHEAD.VN4"), header);
  EXPECT_EQ(ReadBytes(g.dir / "GFX" / "DATA.BAK"), bak);

  // One pixel of bitmap 6 changed: that chunk alone changes.
  kit::Bytes bitmap = ReadBytes(g.dir / "GFX" / "4BMP0006.BMP");
  bitmap.back() ^= 0x11;
  WriteBytes(g.dir / "GFX" / "4BMP0006.BMP", bitmap);
  ASSERT_EQ(Vexilo(Args("GFX", true), &converted).status, 0);
  EXPECT_EQ(converted, 13u);
  const std::vector<kit::Bytes> chunks = DecodedChunks(g);
  const std::vector<kit::Bytes> expected = ExpectedChunks(e, true);
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (i != 6) {
      EXPECT_EQ(chunks[i], expected[i]) << "chunk " << i;
    }
  // The file's last byte holds the last two pixels of the top row: both change in blue.
  kit::Bytes changed = expected[6];
  changed[0] ^= 0x03;
  EXPECT_EQ(chunks[6], changed);
}

// DATA.BAK is the backup of the imported pictures, not a source of planes: bytes changed in its
// stored records never reach the game's files, and the next DATA.BAK holds the pictures'
// planes as converted.
TEST(ArchiveImport, ChangedRecordsInDataBakNeverReachTheGameFiles) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  ExportAndImport(g, e, false);
  const kit::Bytes graph = g.Get("EGAGRAPH.VN4"), header = g.Get("EGAHEAD.VN4");
  const kit::Bytes bak = ReadBytes(g.dir / "GFX" / "DATA.BAK");
  // 64 bytes flipped in the planes stored after bitmap 5's BMP file.
  kit::ByteReader r(bak, "DATA.BAK");
  const std::size_t record = r.u32At(*ClassSlot(SlotClass::Bitmap, 0) * 4);
  const std::size_t planes = record + r.u32At(record + 2) + 4;
  kit::Bytes damaged = bak;
  for (std::size_t i = 0; i < 64 && planes + i < damaged.size(); ++i) damaged[planes + i] ^= 0xFF;
  WriteBytes(g.dir / "GFX" / "DATA.BAK", damaged);

  ASSERT_EQ(Vexilo(Args("GFX", true)).status, 0);
  EXPECT_EQ(g.Get("EGAGRAPH.VN4"), graph);
  EXPECT_EQ(g.Get("EGAHEAD.VN4"), header);
  EXPECT_EQ(ReadBytes(g.dir / "GFX" / "DATA.BAK"), bak) << "the damage is not stored again";
}

// The export finds each class of chunk by what its chunks hold, not by LIST.TXT. An import whose
// chunks the export would read otherwise (and lose pictures and misc files on the way back) is
// refused with the file at fault and what it must be, and the game's files stay as they were.
TEST(ArchiveImport, ChunksTheExportWouldNotFindAgainAreRefused) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  ExportAndImport(g, e, false);
  const Files exported = FilesIn(g.dir / "GFX");
  const kit::Bytes graph = g.Get("EGAGRAPH.VN4"), header = g.Get("EGAHEAD.VN4");
  const std::string list = ReadText(g.dir / "GFX" / "LIST.TXT");
  // The masked tile sheet: 256 colours, 18 tiles a row, rows bottom first.
  const kit::Bytes sheet = exported.at("4TIL-16-MASKED.BMP");
  const std::size_t width = 18 * 16;
  auto sheetWithTopLeft = [&](std::uint8_t colour) {
    kit::Bytes b = sheet;
    b[b.size() - width] = colour;  // the top row comes last
    return b;
  };
  auto sheetOfRows = [&](std::size_t rows) {
    const std::size_t height = rows * 16;
    kit::ByteWriter w(kit::Bytes(sheet.begin(), sheet.begin() + 54 + 1024));
    w.putU32At(2, static_cast<std::uint32_t>(54 + 1024 + width * height));
    w.putU32At(22, static_cast<std::uint32_t>(height));
    // Opaque tiles, the first one blank.
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) w.appendU8(y == height - 1 && x < 16 ? 16 : 1 + x % 7);
    return w.take();
  };
  auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    std::map<std::string, kit::Bytes> files;  // replacing the exported ones
    std::string list;
    const char* file;     // the frame names it
    const char* message;  // a piece of what it says
  } cases[] = {
      {"first masked tile not blank", {{"4TIL-16-MASKED.BMP", sheetWithTopLeft(1)}}, list, "GFX\\4TIL-16-MASKED.BMP",
       "its first tile must be blank"},
      {"masked sheet without rows", {{"4TIL-16-MASKED.BMP", sheetOfRows(0)}}, list, "GFX\\4TIL-16-MASKED.BMP",
       "at least two tiles"},
      {"masked sheet reaching into the misc files", {{"4TIL-16-MASKED.BMP", sheetOfRows(3)}}, list,
       "GFX\\4TIL-16-MASKED.BMP", "where the misc files start (chunk 71); the sheet may hold 36 tiles"},
      {"first misc file too short", {{"4TXT0071.TXT", kit::ToBytes("tiny")}}, list, "GFX\\4TXT0071.TXT",
       "9 to 63999 bytes"},
      {"a gap before the sprites", {}, replaced(list, "  10: 4SPR0010.BMP", "  11: 4SPR0010.BMP"), "GFX\\LIST.TXT",
       "the sprites must start at chunk 10"},
      {"first font unlike the games' fonts", {{"4FONT0003.000", [&] {
                                                 kit::Bytes font = exported.at("4FONT0003.000");
                                                 font[20] = 0x55;
                                                 return font;
                                               }()}},
       list, "GFX\\4FONT0003.000", "the first font must hold zero bytes from its 16th to its 31st"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : exported) WriteBytes(g.dir / "GFX" / name, bytes);
    for (const auto& [name, bytes] : c.files) WriteBytes(g.dir / "GFX" / name, bytes);
    WriteText(g.dir / "GFX" / "LIST.TXT", c.list);
    test::Run run = Vexilo(Args("GFX", true));
    EXPECT_EQ(run.status, kExitFatal) << run.output;
    EXPECT_NE(run.output.find("ERROR WITH FILE " + std::string(c.file) + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(g.Get("EGAGRAPH.VN4"), graph);
    EXPECT_EQ(g.Get("EGAHEAD.VN4"), header);
  }
}

TEST(ArchiveImport, AChangedHitBoxFieldTakesEffectOnAnUnchangedSprite) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  ExportAndImport(g, e, false);
  std::string list = ReadText(g.dir / "GFX" / "LIST.TXT");
  const std::string from = "(-1,0,9,5)", to = "(-2,1,9,5)";
  list.replace(list.find(from), from.size(), to);
  WriteText(g.dir / "GFX" / "LIST.TXT", list);
  ASSERT_EQ(Vexilo(Args("GFX", true)).status, 0);
  const kit::Bytes table = DecodedChunks(g)[2];
  EXPECT_EQ(static_cast<std::int16_t>(U16(table, 18 + 8)), -32);
  EXPECT_EQ(static_cast<std::int16_t>(U16(table, 18 + 10)), 16);
}

TEST(ArchiveImport, ItemsInAnyOrderWithBareLineFeedsAndMissingPictures) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  ExportAndImport(g, e, false);
  const kit::Bytes graph = g.Get("EGAGRAPH.VN4");

  // The lines of each section reversed, LF line ends, a note without a colon.
  std::string list = ReadText(g.dir / "GFX" / "LIST.TXT");
  std::vector<std::string> lines, out;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find("\r\n", at);
    if (end == std::string::npos) end = list.size();
    lines.push_back(list.substr(at, end - at));
    at = end + 2;
  }
  std::vector<std::string> items;
  auto flush = [&] {
    out.insert(out.end(), items.rbegin(), items.rend());
    items.clear();
  };
  for (const auto& l : lines) {
    if (l.find(':') != std::string::npos && l.front() != '~') {
      items.push_back(l);
      continue;
    }
    flush();
    out.push_back(l);
  }
  flush();
  std::string shuffled = "A note without a colon\n";
  for (const auto& l : out) shuffled += l + "\n";
  WriteText(g.dir / "GFX" / "LIST.TXT", shuffled);
  ASSERT_EQ(Vexilo(Args("GFX", true)).status, 0);
  EXPECT_EQ(g.Get("EGAGRAPH.VN4"), graph);

  // Missing pictures keep their chunks as 1 x 1 entries of zero bytes.
  fs::remove(g.dir / "GFX" / "4BMP0006.BMP");
  fs::remove(g.dir / "GFX" / "4MBMP0009.BMP");
  fs::remove(g.dir / "GFX" / "4SPR0011.BMP");
  ASSERT_EQ(Vexilo(Args("GFX", true)).status, 0);
  const std::vector<kit::Bytes> chunks = DecodedChunks(g);
  EXPECT_EQ(chunks[6], kit::Bytes(4, 0));
  EXPECT_EQ(chunks[9], kit::Bytes(5, 0));
  EXPECT_EQ(chunks[11], kit::Bytes(5, 0));
  EXPECT_EQ(U16(chunks[0], 4), 1u);
  EXPECT_EQ(U16(chunks[0], 6), 1u);
  EXPECT_EQ(U16(chunks[1], 4), 1u);
  const kit::Bytes sprite1(chunks[2].begin() + 18, chunks[2].begin() + 36);
  EXPECT_EQ(sprite1, (kit::Bytes{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
}

TEST(ArchiveImport, PicturesResavedByImageMagickImportToTheSamePlanes) {
#ifdef _WIN32
  GTEST_SKIP() << "the ImageMagick round trip runs in the Linux suite: it drives Debian's ImageMagick through a shell";
#endif
  ASSERT_EQ(std::system("convert -version > /dev/null 2>&1"), 0)
      << "ImageMagick is missing: ./kit installs the Debian package imagemagick";
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  ExportAndImport(g, e, false);
  const kit::Bytes graph = g.Get("EGAGRAPH.VN4");

  const std::string gfx = (g.dir / "GFX").string();
  const Files before = FilesIn(g.dir / "GFX");
  ASSERT_EQ(std::system(("cd '" + gfx + "' && for f in *.BMP; do convert \"$f\" -compress none \"BMP3:$f\" || exit 1; done").c_str()), 0);
  for (const auto& [name, bytes] : FilesIn(g.dir / "GFX"))
    if (name.ends_with(".BMP")) {
      EXPECT_NE(bytes, before.at(name)) << name << " was not written again";
    }
  ASSERT_EQ(Vexilo(Args("GFX", true)).status, 0);
  EXPECT_EQ(g.Get("EGAGRAPH.VN4"), graph);

  // ImageMagick's own defaults: RLE for 256 colours; a true-colour file.
  struct Case {
    const char* file;
    const char* options;
    const char* message;
  } cases[] = {
      {"4MBMP0008.BMP", "", "Bitmap is compressed in some manner."},
      {"4BMP0005.BMP", "-type TrueColor BMP3:", "Image is wrong type (Wrong number of colors)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = g.dir / "GFX" / c.file;
    const kit::Bytes good = ReadBytes(path);
    ASSERT_EQ(std::system(("cd '" + gfx + "' && convert " + c.file + " " + c.options + c.file).c_str()), 0);
    test::Run run = Vexilo(Args("GFX", true));
    EXPECT_EQ(run.status, kExitFatal);
    EXPECT_NE(run.output.find("ERROR WITH FILE GFX\\" + std::string(c.file) + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    WriteBytes(path, good);
  }
  EXPECT_EQ(g.Get("EGAGRAPH.VN4"), graph) << "a failed import leaves the game's files as they were";
}

// A LIST.TXT of the archive import with the given content after a fonts section of one font.
struct ListCase {
  const char* what;
  std::string list;
  std::string file;     // the file the error names
  std::string message;  // a piece of the message
};

TEST(ArchiveImport, BadListContentEndsWithAClearErrorAndNeverCrashes) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  ExportAndImport(g, e, false);
  const kit::Bytes graph = g.Get("EGAGRAPH.VN4"), header = g.Get("EGAHEAD.VN4");
  const std::string good = ReadText(g.dir / "GFX" / "LIST.TXT");
  const std::string fonts = "~Fonts:\r\n   3: 4FONT0003.000\r\n";
  const std::string list = "GFX\\LIST.TXT";
  const std::vector<ListCase> cases = {
      {"unknown header", fonts + "~Pictures:\r\n", "LIST.TXT",
       "Unable to identify graphis section header in file: ~Pictures:"},
      {"parent folder", fonts + "~Misc files:\r\n  71: ..\\GAME\\EGAHEAD.VN4\r\n", list,
       "LIST.TXT names a file Vexilo will not use in line:   71: ..\\GAME\\EGAHEAD.VN4"},
      {"absolute path", fonts + "~Misc files:\r\n  71: /etc/passwd\r\n", list, "will not use in line:   71: /etc/passwd"},
      {"drive", fonts + "~Unmasked Bitmaps:\r\n   5: C:4BMP0005.BMP\r\n", list, "will not use in line:    5: C:4BMP0005.BMP"},
      {"the folder itself", fonts + "~Misc files:\r\n  71: ..\r\n", list, "will not use in line:   71: .."},
      {"control character, shown escaped", fonts + "~Misc files:\r\n  71: A\x01" "B.TXT\r\n", list,
       "will not use in line:   71: A\\x01B.TXT"},
      {"chunk above 8000", fonts + "~Misc files:\r\n8001: 4TXT0071.TXT\r\n", list,
       "Chunk number out of range in LIST.TXT line: 8001: 4TXT0071.TXT"},
      {"absurd chunk number", fonts + "~Misc files:\r\n99999999999999999999999: 4TXT0071.TXT\r\n", list,
       "Item chunks run from 3 to 8000 (the chunks below hold the picture tables)."},
      {"a picture table's chunk", fonts + "~Misc files:\r\n   2: 4TXT0071.TXT\r\n", list, "Chunk number out of range"},
      {"a note with a colon", fonts + "Note: edit with care\r\n", list, "Chunk number out of range"},
      {"tiles past 8000", fonts + "~Unmasked 16x16 tiles:\r\n7990: 4TIL-16-UNMASKED.BMP\r\n", list,
       "Chunk number out of range in LIST.TXT line: 7990: 4TIL-16-UNMASKED.BMP"},
      {"masked bitmaps with fonts at 2", "~Fonts:\r\n   2: 4FONT0003.000\r\n~Masked Bitmaps:\r\n   8: 4MBMP0008.BMP\r\n",
       list, "LIST.TXT lists masked bitmaps, but its fonts start at chunk 2"},
      {"origin out of range", fonts + "~Sprites:\r\n  10: 4SPR0010.BMP [4000,0] 4\r\n", "GFX\\4SPR0010.BMP",
       "Sprite origin or hit box out of range: origin x 4000"},
      {"missing font", "~Fonts:\r\n   3: NOFONT.000\r\n", "GFX\\NOFONT.000", "File not found!"},
      {"tile sheet as a sprite", fonts + "~Sprites:\r\n  10: 4TIL-8-UNMASKED.BMP\r\n", "GFX\\4TIL-8-UNMASKED.BMP",
       "Image is wrong type"},
      {"8x8 sheet of the wrong size", fonts + "~Unmasked 8x8 tiles:\r\n  13: 4BMP0007.BMP\r\n", "GFX\\4BMP0007.BMP",
       "Image is not a whole number of tiles hight or wide! Size is 24  x 2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(g.dir / "GFX" / "LIST.TXT", c.list);
    test::Run run = Vexilo(Args("GFX", true));
    EXPECT_EQ(run.status, kExitFatal);
    EXPECT_NE(run.output.find("ERROR WITH FILE " + c.file + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }

  // Binary bytes, overlong lines, lines without colons: a result or a clear error, never a
  // crash or an internal error, and on an error the game's files stay as they were.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    std::string text = good;
    const int edits = 1 + static_cast<int>(random() % 20);
    for (int k = 0; k < edits; ++k) {
      const std::size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text[at] = static_cast<char>(random()); break;
        case 1: text.erase(at, random() % 30); break;
        case 2: text.insert(at, std::string(1 + random() % 3, static_cast<char>(random()))); break;
        case 3: text.insert(at, std::string(random() % 2 ? 20000 : 3, "9:~(,)[]."[random() % 9])); break;
      }
      if (text.empty()) text = "~";
    }
    if (text.find('~') == std::string::npos) text += "~";
    WriteText(g.dir / "GFX" / "LIST.TXT", text);
    test::Run run = Vexilo(Args("GFX", true));
    EXPECT_TRUE(run.status == 0 || run.status == kExitFatal) << run.output;
    EXPECT_EQ(run.output.find("internal error"), std::string::npos) << run.output;
    if (run.status != 0) {
      EXPECT_NE(run.output.find("ERROR WITH FILE"), std::string::npos) << run.output;
      EXPECT_EQ(g.Get("EGAHEAD.VN4"), header);
    }
    PutArchive(g, {graph, header, {}, kit::IdentityDictionaryBytes()});
  }
}

// One large file listed under many chunk numbers: the archive's 16 MB limit stops the import
// at the chunk that passes it, before the rest is converted and held in memory (a LIST.TXT of
// 8000 such lines would otherwise need gigabytes). Fifteen 1 MB fonts come close to the limit,
// then the fourth large masked bitmap passes it.
TEST(ArchiveImport, OneFileUnderManyChunksStopsAtTheArchiveLimit) {
  Game g;
  PutArchive(g, test::BuildArchive(test::MakeSyntheticEpisode(true).chunks));
  fs::create_directory(g.dir / "GFX");
  const kit::Bytes graph = g.Get("EGAGRAPH.VN4"), header = g.Get("EGAHEAD.VN4");
  constexpr std::uint32_t kWidth = 2040, kHeight = 257;  // 327675 bytes of planes
  kit::ByteWriter bmp;
  bmp.appendString("BM");
  bmp.appendU32(54 + 1024 + kWidth * kHeight);
  bmp.appendU32(0);
  bmp.appendU32(54 + 1024);
  for (std::uint32_t v : {40u, kWidth, kHeight}) bmp.appendU32(v);
  bmp.appendU16(1);
  bmp.appendU16(8);
  bmp.appendZeros(54 - bmp.size() + 1024);
  for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) bmp.appendU8(i % 7 * 3 % 32);
  WriteBytes(g.dir / "GFX" / "BIG.BMP", bmp.bytes());
  WriteBytes(g.dir / "GFX" / "BIG.000", kit::Bytes(1 << 20, 0x55));
  std::string list = "~Fonts:\r\n";
  for (int chunk = 3; chunk < 18; ++chunk) list += std::to_string(chunk) + ": BIG.000\r\n";
  list += "~Masked Bitmaps:\r\n";
  for (int chunk = 30; chunk < 40; ++chunk) list += std::to_string(chunk) + ": BIG.BMP\r\n";
  WriteText(g.dir / "GFX" / "LIST.TXT", list);

  std::size_t converted = 0;
  Procedures p = StandardProcedures();
  p.importGraphicsArchive = [&converted](Context& ctx, ImportJob& job) {
    try {
      ImportGraphicsArchive(ctx, job);
    } catch (...) {
      converted = job.cache.conversions();
      throw;
    }
  };
  test::Run run = test::RunIn(Args("GFX", true), p);
  EXPECT_EQ(run.status, kExitFatal);
  EXPECT_NE(run.output.find("ERROR WITH FILE GAME\\EGAGRAPH.VN4\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the new archive would reach past 16 MB"), std::string::npos) << run.output;
  // Stored with their 4-byte lengths: 15 x 1048580 + 4 x 327679 bytes pass 16777214.
  EXPECT_EQ(converted, 4u);
  EXPECT_EQ(g.Get("EGAGRAPH.VN4"), graph);
  EXPECT_EQ(g.Get("EGAHEAD.VN4"), header);
}

TEST(ArchiveWriter, ThreeByteOffsetsEmptyChunksAndTheFourthHeaderByte) {
  // Chunk 0 of 256 bytes would make the header's fourth byte 0: it gets a byte more.
  const std::vector<kit::Bytes> chunks = {kit::Bytes(256, 1), {}, kit::Bytes{7, 7, 7}, {}};
  const ArchiveFiles files = BuildArchiveFiles(chunks, "EGAGRAPH.VN4");
  EXPECT_EQ(files.header, (kit::Bytes{0, 0, 0, 1, 1, 0, 1, 1, 0, 4, 1, 0, 4, 1, 0}));
  ASSERT_EQ(files.graph.size(), 260u);
  EXPECT_EQ(files.graph[256], 0);
  EXPECT_EQ(HeaderEntries(files.header, "EGAHEAD.VN4"), (std::vector<std::uint32_t>{0, 257, 257, 260, 260}));
  EXPECT_EQ(files.dictionary, kit::IdentityDictionaryBytes());
  EXPECT_EQ(BuildArchiveFiles({kit::Bytes(10, 0)}, "X").header, (kit::Bytes{0, 0, 0, 10, 0, 0}));

  try {
    BuildArchiveFiles({kit::Bytes(8, 0), kit::Bytes(0xFFFFFF, 0)}, "EGAGRAPH.VN4");
    ADD_FAILURE() << "an archive past 16 MB was written";
  } catch (const kit::FormatError& e) {
    EXPECT_EQ(e.fileName(), "EGAGRAPH.VN4");
  }
}

TEST(ArchiveImport, BackupsKeepTheOldHeaderOnly) {
  Game g;
  const SyntheticEpisode e = test::MakeSyntheticEpisode(true);
  ExportAndImport(g, e, false);
  const kit::Bytes header = g.Get("EGAHEAD.VN4");
  std::vector<std::string> args = Args("GFX", true);
  args.push_back("-BACKUP");
  ASSERT_EQ(Vexilo(args).status, 0);
  EXPECT_EQ(g.Get("EGAHEAD.BAK"), header);
  std::size_t backups = 0;
  for (const auto& f : fs::directory_iterator(g.game())) backups += f.path().extension() == ".BAK";
  EXPECT_EQ(backups, 1u);
}

}  // namespace
}  // namespace vexilo
